#pragma once
// Filling the numbered places of a translated text.
#include <initializer_list>
#include <string>
#include <string_view>

namespace banvero {

// The text with %1..%9 replaced by the values, in one pass: a value that
// itself holds "%2" stays as it is. A number without a value stays too, so a
// translation missing a value shows the gap rather than dropping text.
std::string FillIn(std::string_view text, std::initializer_list<std::string_view> values);

}  // namespace banvero
