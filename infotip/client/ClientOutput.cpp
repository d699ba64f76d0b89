/*
 * Turns UTF-16 text into UTF-8 lines on stdout and counts failed checks. Tips and check results
 * both go through PrintLine, which flushes after each line so that output stays in order with
 * messages on stderr.
 */
#include "ClientOutput.h"

#include <cstdio>

namespace banvero::infotip::client {

std::string ToUtf8(const wchar_t* text) {
  if (text == nullptr || *text == L'\0') return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The length includes the terminating zero: 0 means failure and 1 an empty text. For "ab" it is
  // 3, and the final resize leaves 2 bytes.
  if (length <= 1) return {};
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(length) - 1);
  return utf8;
}

void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void PrintTipLines(const wchar_t* tip) {
  const std::string text = ToUtf8(tip);
  std::string::size_type start = 0;
  // For "a\r\nb" the passes cover 0 to 1 and 3 to 4, then start is 6 and the loop ends. A final
  // "\r\n" adds no empty line, but an empty line in the middle is kept.
  while (start < text.size()) {
    std::string::size_type end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    PrintLine(text.substr(start, end - start));
    start = end + 2;
  }
}

std::string HexResult(HRESULT result) {
  char text[16] = {};
  // The cast prints a negative HRESULT as its bit pattern, for example E_FAIL as 0x80004005. Ten
  // characters and the zero fit in the buffer.
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

void CheckList::Expect(bool passed, const std::string& name, const std::string& detail) {
  if (passed) {
    PrintLine("ok " + name);
  } else {
    ++failures_;
    PrintLine("FAIL " + name + (detail.empty() ? std::string() : ": " + detail));
  }
}

void CheckList::ExpectResult(HRESULT actual, HRESULT expected, const std::string& name) {
  Expect(actual == expected, name, "got " + HexResult(actual) + ", expected " + HexResult(expected));
}

}  // namespace banvero::infotip::client
