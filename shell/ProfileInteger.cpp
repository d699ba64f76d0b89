/*
 * Turns a whole text into a signed 32-bit number, or nullopt. ParseProfileInteger picks the form
 * by its prefix and applies the sign, while the two digit parsers reject empty input and foreign
 * characters, so trailing blanks fail too. They test the range after each digit, which keeps the
 * 64-bit sum from wrapping on long input.
 */
#include "shell/ProfileInteger.h"

namespace banvero {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Digits only, no sign; values beyond 32 bits are refused.
std::optional<std::uint32_t> ParseHexDigits(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<std::uint64_t> ParseDecimalDigits(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // The limit is one above the largest positive result so that "-2147483648" gets through; the
    // caller refuses 2147483648 without a minus.
    if (value > 0x80000000ull) return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::int32_t> ParseProfileInteger(std::string_view text) {
  // Tested before blanks and sign are skipped: "-0x10" goes on to the decimal parser and fails at
  // the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    const auto value = ParseHexDigits(text.substr(2));
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(*value);
  }
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!text.empty() && text.front() == '$') {
    const auto value = ParseHexDigits(text.substr(1));
    if (!value) return std::nullopt;
    // Unsigned negation wraps modulo 2^32: "-$1" becomes 0xFFFFFFFF, which reads as -1.
    const std::uint32_t pattern = negative ? 0u - *value : *value;
    return static_cast<std::int32_t>(pattern);
  }
  const auto value = ParseDecimalDigits(text);
  if (!value) return std::nullopt;
  if (negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(*value));
  if (*value > 0x7FFFFFFFull) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

}  // namespace banvero
