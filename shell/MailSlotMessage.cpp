/*
 * Turns a hand-over message into its header and text lines and back. Building puts four header
 * lines in front of the text; parsing splits the received bytes and searches the lines for that
 * header again. Both directions use the same splitter, so a lone CR or LF inside the text ends up
 * as CR LF.
 */
#include "shell/MailSlotMessage.h"

#include <cstdio>

namespace banvero {

namespace {

constexpr std::size_t kHeaderLines = 4;
constexpr const char* kLineEnd = "\r\n";

std::string JoinLines(const std::vector<std::string>& lines, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < lines.size(); ++i) {
    text += lines[i];
    text += kLineEnd;
  }
  return text;
}

}  // namespace

std::vector<std::string> SplitMailLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(bytes.substr(start));
      break;
    }
    lines.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
    // For "a\r\nb" the CR is at 1, start becomes 2, and the LF found there moves it on to 3, so
    // the pair counts as one break.
    if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
  }
  return lines;
}

std::string FormatMailTime(const std::tm& local, char dateSeparator, char timeSeparator) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02d%c%02d%c%04d %02d%c%02d%c%02d", local.tm_mday, dateSeparator,
                local.tm_mon + 1, dateSeparator, local.tm_year + 1900, local.tm_hour, timeSeparator, local.tm_min,
                timeSeparator, local.tm_sec);
  return buffer;
}

std::string BuildMailSlotMessage(std::string_view user, std::string_view computer, std::string_view time,
                                 std::string_view text) {
  // The parser finds these by position, so the three values must hold no line break.
  std::vector<std::string> lines{kMailSlotMarker, std::string(user), std::string(computer), std::string(time)};
  for (std::string& line : SplitMailLines(text)) lines.push_back(std::move(line));
  return JoinLines(lines, 0);
}

std::vector<TMailSlotEvent> ParseMailSlotMessage(std::string_view bytes) {
  const std::vector<std::string> lines = SplitMailLines(bytes);
  std::vector<TMailSlotEvent> events;
  std::size_t first = 0;  // the receive list is lines[first..]
  // At least five lines remain here, so dropping the header and one more line cannot take first
  // past the end and wrap the subtraction.
  while (lines.size() - first > kHeaderLines) {
    if (lines[first] == kMailSlotMarker) {
      TMailSlotEvent event;
      event.user = lines[first + 1];
      event.computer = lines[first + 2];
      event.time = lines[first + 3];
      first += kHeaderLines;
      event.text = JoinLines(lines, first);
      events.push_back(std::move(event));
    }
    ++first;
  }
  return events;
}

}  // namespace banvero
