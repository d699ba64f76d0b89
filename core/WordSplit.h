#pragma once
// Word splitting: a word is a maximal run of characters not in the delimiter
// set; runs of delimiters separate words and there are no empty words.
// Word numbers and positions count from 1.
#include <cstddef>
#include <string>
#include <string_view>

namespace banvero {

std::size_t WordCount(std::string_view text, std::string_view delimiters);
// Position (1-based) of the first character of word n, or 0 when there are fewer words.
std::size_t WordPosition(std::size_t n, std::string_view text, std::string_view delimiters);
std::string ExtractWord(std::size_t n, std::string_view text, std::string_view delimiters);

}  // namespace banvero
