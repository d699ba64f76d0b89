/*
 * Reads the main window's start values from the settings and the command line and replaces
 * unusable ones with limits or defaults. Nothing is reported to the caller, who always gets a
 * value to work with.
 */
#include "editor/model/StartSettings.h"

#include <algorithm>
#include <charconv>

#include "core/DeviceLibrary.h"

namespace banvero {

namespace {
int LimitTo(int value, int low, int high) { return std::max(low, std::min(value, high)); }
}  // namespace

TWindowGeometry ReadWindowGeometry(const TSettingsSource& s, int screenWidth, int screenHeight, int minWidth,
                                   int minHeight) {
  TWindowGeometry g;
  // The upper limit is never below the lower one: a minWidth of 1100 raises it from 1024 to 1100,
  // and the width becomes 1100.
  g.width = LimitTo(s.ReadInteger("Common", "FormWidth", 570), minWidth, std::max(minWidth, kMaxFormWidth));
  g.height = LimitTo(s.ReadInteger("Common", "FormHeight", 400), minHeight, std::max(minHeight, kMaxFormHeight));
  // Needs the final height: on a screen 1080 high, a window of 400 starts at 540 - 200 = 340.
  g.top = s.ReadInteger("Common", "TopPosition", std::max(0, screenHeight / 2 - g.height / 2));
  g.left = s.ReadInteger("Common", "LeftPosition", std::max(0, screenWidth / 2 - g.width / 2));
  const int state = s.ReadInteger("Common", "FormState", 0);
  g.state = state >= 0 && state <= 2 ? state : 0;
  return g;
}

int ReadAddress(const TSettingsSource& settings, const char* key) {
  return LimitTo(settings.ReadInteger("Common", key, 0), 0, 255);
}

int CommandLineLibrary(const std::vector<std::string>& args) {
  if (args.size() < 2) return -1;
  const std::string& text = args[1];
  int value = -1;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // std::from_chars takes a minus sign but no plus, so a plus is skipped by hand. "+5" gives 5,
  // while "5x" gives -1 because the whole text must be used.
  if (begin != end && *begin == '+') ++begin;
  const auto [ptr, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || ptr != end || begin == end) return -1;
  return value;
}

int StartLibraryIndex(int commandLineLibrary, int lastLibrary) {
  const int wanted = commandLineLibrary != -1 ? commandLineLibrary : lastLibrary;
  return IsLibraryIndex(wanted) ? wanted : kLibraryCount - 1;
}

int ReadLanguage(const TSettingsSource& settings, int unsetLanguage) {
  // A stored value that is no number still counts as chosen (English), as before.
  if (settings.ReadString("Common", "Lang", "").empty()) return LimitTo(unsetLanguage, 0, 2);
  return LimitTo(settings.ReadInteger("Common", "Lang", 0), 0, 2);
}

}  // namespace banvero
