#pragma once
// The wire format of a hand-over message: the lines "SMAILSLOT", the sender's
// user name, its computer name and the send time, then the text, one line per
// line of the text, every line ending in CR LF. No terminating zero.
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace banvero {

inline constexpr const char* kMailSlotMarker = "SMAILSLOT";

struct TMailSlotEvent {
  std::string computer;
  std::string user;
  std::string time;
  std::string text;  // every line followed by CR LF
  bool operator==(const TMailSlotEvent&) const = default;
};

// Lines split at CR, LF or CR LF; a final line break adds no empty line, and
// everything from a zero byte on is ignored.
std::vector<std::string> SplitMailLines(std::string_view bytes);

// "dd/mm/yyyy hh:nn:ss" with the given date and time separators.
std::string FormatMailTime(const std::tm& local, char dateSeparator, char timeSeparator);

std::string BuildMailSlotMessage(std::string_view user, std::string_view computer, std::string_view time,
                                 std::string_view text);

// The receiver's loop over the lines of one message: a marker line with at
// least four lines after it raises one event whose text is all the lines
// after the header; then the first line is dropped and the search goes on,
// so lines in front of a marker are skipped and a message of four lines or
// fewer raises nothing.
std::vector<TMailSlotEvent> ParseMailSlotMessage(std::string_view bytes);

}  // namespace banvero
