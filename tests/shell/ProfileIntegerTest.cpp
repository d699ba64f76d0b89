/*
 * Runs ParseProfileInteger over a table of texts and compares each result with the expected 32-bit
 * value, or with nullopt where the whole text must be refused.
 */
#include "shell/ProfileInteger.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace banvero {
namespace {

struct IntegerCase {
  std::string text;
  std::optional<std::int32_t> expected;
};

TEST(ProfileIntegerTest, ReadsTheForms) {
  // Decimal text must fit the signed range, but hex may fill all 32 bits and wraps, so 0xFFFFFFFF
  // gives -1. Leading blanks are accepted, trailing ones are not.
  const IntegerCase cases[] = {
      {"31", 31},
      {"-31", -31},
      {"+31", 31},
      {"  42", 42},
      {"0x1F", 31},
      {"0X1f", 31},
      {"$1F", 31},
      {"$1f", 31},
      {"-$10", -16},
      {"0x", std::nullopt},
      {"$", std::nullopt},
      {"0xG1", std::nullopt},
      {"0x-5", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"12abc", std::nullopt},
      {"12 ", std::nullopt},
      {"1.5", std::nullopt},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483648", INT32_MIN},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"0xFFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"0x100000000", std::nullopt},
      {"0x00008080", 0x8080},
      {"007", 7},
  };
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(ParseProfileInteger(c.text), c.expected) << "text \"" << c.text << "\"";
  }
}

}  // namespace
}  // namespace banvero
