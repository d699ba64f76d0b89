/*
 * Works out what to open for a port name. A name of the form COMn is looked up in the settings'
 * Ports section, whose entry is split into a device and trailing options; if it names no device,
 * the list of present ports supplies one. Other names pass through unchanged as a path or URL.
 * ResolvePortEntry explains a failure in its error, while ComDevicePath serves display and returns
 * an empty string.
 */
#include "device/lines/PortList.h"

#include <algorithm>
#include <cctype>

#include "device/lines/TcpLine.h"
#include "core/SettingsSource.h"

namespace banvero {

namespace {

// Longest "Ports" entry read: a URL and its options, far beyond any real one.
constexpr std::size_t kMaxEntryLength = 1000;

bool AnswerValue(const std::string& text, int& out) {
  // At most six digits keeps stoi within an int; 999999 gets through here and is refused by the
  // range check.
  if (text.empty() || text.size() > 6 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
    return false;
  const int value = std::stoi(text);
  if (value < kMinAnswerMilliseconds || value > kMaxAnswerMilliseconds) return false;
  out = value;
  return true;
}

std::string RawMapping(int number, const TSettingsSource* settings) {
  return settings == nullptr ? std::string() : settings->ReadString("Ports", "COM" + std::to_string(number), "");
}

// "name=value" with a name of lower-case letters: an option, never part of a path.
bool IsOption(const std::string& word) {
  // "answer=90" is an option, but "/dev/x=1" is not, because the slash is no lower-case letter.
  const std::size_t equals = word.find('=');
  return equals != std::string::npos && equals > 0 &&
         std::all_of(word.begin(), word.begin() + static_cast<long>(equals),
                     [](unsigned char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool ParsePortEntry(const std::string& text, TPortEntry& entry, std::string& why) {
  entry = {};
  if (text.size() > kMaxEntryLength) {
    why = "the entry is longer than " + std::to_string(kMaxEntryLength) + " characters";
    return false;
  }
  // Options are the trailing words; what comes before them is the device, spaces and all.
  std::string rest = text;
  std::vector<std::string> options;
  // Takes one word off the end in each round. "/dev/ttyS0 answer=90" yields the option first; then
  // the last word reaches back to the start of the text and the loop ends with the device in rest.
  for (;;) {
    while (!rest.empty() && IsSpace(rest.back())) rest.pop_back();
    std::size_t start = rest.size();
    while (start > 0 && !IsSpace(rest[start - 1])) --start;
    if (start == 0 || !IsOption(rest.substr(start))) break;
    options.push_back(rest.substr(start));
    rest.erase(start);
  }
  const std::size_t first = rest.find_first_not_of(" \t");
  entry.device = first == std::string::npos ? std::string() : rest.substr(first);
  // The options were collected from right to left, so if answer is given twice the leftmost value
  // is set last and stays.
  for (const std::string& option : options) {
    if (option.rfind("answer=", 0) != 0) {
      why = "unknown option \"" + option + "\" (only answer=MS is known)";
      return false;
    }
    // 7 is the length of "answer=".
    if (!AnswerValue(option.substr(7), entry.answerMs)) {
      why = "\"" + option + "\": the answer wait must be a whole number of milliseconds " +
            std::to_string(kMinAnswerMilliseconds) + ".." + std::to_string(kMaxAnswerMilliseconds);
      return false;
    }
  }
  return true;
}

// Three results lead to three paths in ResolvePortEntry: a number is mapped, -1 is an error, and 0
// means the text is taken as a path or URL.
int ComNumberOf(const std::string& name) {
  // Up to three digits are accepted, so the sum below cannot overflow. "COM12" gives -1, while
  // "COM1234" gives 0.
  if (name.size() < 4 || name.size() > 6) return 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
  }
  int number = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    number = number * 10 + (name[i] - '0');
  }
  return number >= 1 && number <= kMaxComNumber ? number : -1;
}

std::string ComDevicePath(int number, const TSettingsSource* settings, const std::vector<std::string>& present) {
  if (number < 1 || number > kMaxComNumber) return {};
  TPortEntry entry;
  std::string ignored;
  // The result is ignored on purpose: the device is filled in before the options are checked, so
  // an entry with a bad option can still be shown.
  ParsePortEntry(RawMapping(number, settings), entry, ignored);
  if (!entry.device.empty()) return entry.device;
  const std::size_t index = static_cast<std::size_t>(number - 1);
  return index < present.size() ? present[index] : std::string();
}

// Drops the entry's answer wait; callers that need it use ResolvePortEntry.
std::string ResolvePortName(const std::string& name, const TSettingsSource* settings,
                            const std::vector<std::string>& present, TPortError& error) {
  return ResolvePortEntry(name, settings, present, error).device;
}

TPortEntry ResolvePortEntry(const std::string& name, const TSettingsSource* settings,
                            const std::vector<std::string>& present, TPortError& error) {
  error = {};
  if (name.empty()) {
    error = MakePortError(TPortErrorKind::BadName, name, "no port given");
    return {};
  }
  const int number = ComNumberOf(name);
  if (number < 0) {
    error = MakePortError(TPortErrorKind::BadName, name, name + ": COM numbers go from 1 to 8");
    return {};
  }
  if (number > 0) {
    TPortEntry entry;
    std::string why;
    if (!ParsePortEntry(RawMapping(number, settings), entry, why)) {
      const std::string key = "COM" + std::to_string(number);
      error = MakePortError(TPortErrorKind::BadName, name, name + ": [Ports] " + key + ": " + why);
      return {};
    }
    // Without a mapping the number selects from the present list: COM2 takes present[1]. An answer
    // wait already parsed is kept.
    if (entry.device.empty()) entry.device = ComDevicePath(number, settings, present);
    if (entry.device.empty()) {
      error = MakePortError(TPortErrorKind::Missing, name,
                            name + ": no serial port with that number (map it in section [Ports] of the settings)");
    }
    // After the error above, the entry goes back with an empty device, which marks the failure.
    return entry;
  }
  // Anything else is a device path or a tcp:// URL; opening it tells whether it is one.
  return {name, 0};
}

}  // namespace banvero
