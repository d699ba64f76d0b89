/*
 * Finds words between delimiter characters; a run of delimiters is one gap, so no word is empty.
 */
#include "WordSplit.h"

namespace banvero {

namespace {
bool IsDelimiter(char c, std::string_view delimiters) {
  return delimiters.find(c) != std::string_view::npos;
}
}  // namespace

std::size_t WordCount(std::string_view text, std::string_view delimiters) {
  std::size_t count = 0;
  bool inWord = false;
  for (char c : text) {
    const bool delimiter = IsDelimiter(c, delimiters);
    if (!delimiter && !inWord) ++count;
    inWord = !delimiter;
  }
  return count;
}

// Words and positions count from 1, and 0 means there is no such word. In ";;ab;c" with ";", word
// 2 is at 6.
std::size_t WordPosition(std::size_t n, std::string_view text, std::string_view delimiters) {
  std::size_t count = 0;
  bool inWord = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool delimiter = IsDelimiter(text[i], delimiters);
    if (!delimiter && !inWord && ++count == n) return i + 1;
    inWord = !delimiter;
  }
  return 0;
}

std::string ExtractWord(std::size_t n, std::string_view text, std::string_view delimiters) {
  const std::size_t position = WordPosition(n, text, delimiters);
  if (position == 0) return {};
  // Back to a zero-based index; the last word may end with the text.
  std::size_t end = position - 1;
  while (end < text.size() && !IsDelimiter(text[end], delimiters)) ++end;
  return std::string(text.substr(position - 1, end - (position - 1)));
}

}  // namespace banvero
