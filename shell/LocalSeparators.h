#pragma once
// The date and time separators of the user's locale (LC_TIME), as the send
// time of a hand-over message uses them: '/' and ':' in the C locale.
namespace banvero {

char LocalDateSeparator();
char LocalTimeSeparator();

}  // namespace banvero
