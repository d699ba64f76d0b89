/*
 * Classifies one message by trying its forms in a fixed order: the busy window first, then the @
 * commands, and last a file name with an optional library number. RemoteAddress and RemoteText
 * return nullopt for a message that isn't theirs, which lets DecideHandOver go on to the next
 * form. FileHandOver takes whatever is left, so it has to stay last. The only look outside the
 * arguments is the file test, which state.fileExists replaces when set.
 */
#include "shell/HandOver.h"

#include <sys/stat.h>

#include <optional>

#include "core/CodePage.h"
#include "core/StrokeArray.h"
#include "core/WordSplit.h"
#include "shell/ProfileInteger.h"

namespace banvero {

namespace {

constexpr std::string_view kBacktick = "`";
constexpr std::string_view kBlank = " ";

// The casts matter where char is signed: UTF-8 bytes from 0x80 up would be negative there and be
// trimmed as controls.
std::string_view TrimControls(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

// An integer as the hand-over reads it, or -1 when the text is no number.
int IntegerOr(std::string_view text, int fallback) {
  const std::optional<std::int32_t> value = ParseProfileInteger(text);
  return value ? *value : fallback;
}

std::string_view FirstLine(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

bool Exists(const THandOverState& state, const std::string& file) {
  return state.fileExists ? state.fileExists(file) : RegularFileExists(file);
}

// The other fields keep their defaults, so library stays -1 unless a caller sets it.
THandOverDecision Decide(THandOverAction action) {
  THandOverDecision decision;
  decision.action = action;
  return decision;
}

std::optional<THandOverDecision> RemoteAddress(std::string_view text) {
  if (ExtractWord(1, text, kBacktick) != "@addr1") return std::nullopt;
  const std::string word = ExtractWord(2, text, kBacktick);
  // Once the first word is @addr1 the message is used up: a missing, non-numeric or negative
  // address gives Nothing and is not tried as a file name. Trimming removes the line end that
  // follows the number.
  const int address = word.empty() ? -1 : IntegerOr(TrimControls(word), -1);
  if (address < 0) return Decide(THandOverAction::Nothing);
  THandOverDecision decision = Decide(THandOverAction::SelectAddress);
  decision.address = address;
  return decision;
}

std::optional<THandOverDecision> RemoteText(std::string_view text) {
  if (WordCount(text, kBacktick) < 3 || ExtractWord(1, text, kBacktick) != "@text1") return std::nullopt;
  // Only -1 is turned away, as it also stands for "no number"; the message then goes on to the
  // file forms. Other values are cut to their low byte: 300 becomes 44 and -2 becomes 254.
  const int code = IntegerOr(ExtractWord(2, text, kBacktick), -1);
  if (code == -1) return std::nullopt;
  THandOverDecision decision = Decide(THandOverAction::ReplaceAndSend);
  decision.code = static_cast<std::uint8_t>(code & 0xFF);
  decision.text = std::string(FirstLine(ExtractWord(3, text, kBacktick)));
  return decision;
}

THandOverDecision FileHandOver(std::string_view trimmed, const THandOverState& state) {
  // "a.lib 2" asks for file a.lib with library 2. A missing file brings the window forward here,
  // while the single-word form below does nothing.
  if (WordCount(trimmed, kBlank) > 1) {
    const std::string file = ExtractWord(1, trimmed, kBlank);
    if (!Exists(state, file)) return Decide(THandOverAction::BringToFront);
    THandOverDecision decision = Decide(THandOverAction::OpenFileWithPrompt);
    decision.file = file;
    decision.library = IntegerOr(ExtractWord(2, trimmed, kBlank), -1);
    return decision;
  }
  const std::string file(trimmed);
  if (!Exists(state, file)) return Decide(THandOverAction::Nothing);
  THandOverDecision decision = Decide(THandOverAction::OpenFile);
  decision.file = file;
  return decision;
}

}  // namespace

bool THandOverDecision::Quiet() const {
  // A new action that must run quietly has to be added to this list.
  return action == THandOverAction::Send || action == THandOverAction::Clear ||
         action == THandOverAction::SelectAddress || action == THandOverAction::ReplaceAndSend;
}

THandOverDecision DecideHandOver(const std::string& text, const THandOverState& state) {
  // Tested before the text is looked at, so while busy even @send or an empty message only brings
  // the window forward.
  if (state.busy) return Decide(THandOverAction::BringToFront);
  const std::string_view trimmed = TrimControls(text);
  if (trimmed == "@send") return Decide(THandOverAction::Send);
  if (text.empty()) return Decide(THandOverAction::Nothing);
  if (trimmed == "@clear") return Decide(THandOverAction::Clear);
  if (const auto address = RemoteAddress(text)) return *address;
  if (const auto replace = RemoteText(text)) return *replace;
  // Catches what the earlier empty test lets through: a bare CR LF is not empty but trims to
  // nothing.
  if (trimmed.empty()) return Decide(THandOverAction::Nothing);
  return FileHandOver(trimmed, state);
}

std::string HandOverTextForBoard(const TStrokeArray& document, std::string_view utf8Text) {
  // The conversion comes first because ToBoard maps one byte at a time and needs one byte per
  // character.
  std::string bytes = Utf8ToWin1251(utf8Text);
  for (char& c : bytes) c = static_cast<char>(document.ToBoard(static_cast<std::uint8_t>(c)));
  return bytes;
}

bool RegularFileExists(const std::string& file) {
  struct stat info {};
  return !file.empty() && ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace banvero
