/*
 * Copies the text character by character and puts a value in for each numbered place.
 */
#include "core/FillIn.h"

namespace banvero {

std::string FillIn(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool place = text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9';
    // values.size() stands for no place; with two values "%3" gives index 2, which fails the test
    // below and is copied as text.
    const std::size_t index = place ? static_cast<std::size_t>(text[i + 1] - '1') : values.size();
    if (index < values.size()) {
      result += *(values.begin() + index);
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

}  // namespace banvero
