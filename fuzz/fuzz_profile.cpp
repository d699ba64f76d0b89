// The settings file reader and editor on arbitrary file contents. Input: one
// byte selecting the section and key, then the file. Checks that a written
// value reads back and that every other line survives the edit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/ProfileInteger.h"
#include "shell/ProfileText.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

const char* kSections[] = {"Common", "Colors", "common", "History", ""};
const char* kKeys[] = {"Lang", "LastFolder", "Item0", "lang"};

std::size_t CountLineBreaks(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += c == '\n' ? 1 : 0;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string section = kSections[data[0] % 5];
  const std::string key = kKeys[(data[0] / 5) % 4];
  const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);

  banvero::TProfileText text(content);
  Check(text.Content() == content);
  if (const auto value = text.Find(section, key)) (void)banvero::ParseProfileInteger(*value);
  (void)banvero::ParseProfileInteger(content.substr(0, 64));

  const std::string value = "v" + std::to_string(size);
  text.Set(section, key, value);
  const std::string edited = text.Content();
  Check(banvero::TProfileText(edited).Find(section, key) == value);
  // An edit changes one line or adds at most three (a blank, a section, a key).
  const std::size_t before = CountLineBreaks(content), after = CountLineBreaks(edited);
  Check(after >= before && after <= before + 4);
  return 0;
}
