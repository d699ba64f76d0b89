/*
 * Works out what a program becomes once it is written to a string file and read back, by encoding
 * the rows and decoding the bytes again. StoredFormOf gathers the rows of a document and
 * ComputeStoredForm compares them with the result. When they differ, TAttribution repeats the
 * round trip for small runs of rows, to tell which rows were joined, left out or altered and which
 * stored command each one ended in. The last two functions deal with text being edited: which
 * characters come back changed, and which part of a text is new.
 */
#include "StoredForm.h"

#include <algorithm>

#include "CodePage.h"
#include "CommandCatalogue.h"
#include "DeviceLibrary.h"

namespace banvero {

namespace {

using TCommands = std::vector<TStrokeCommand>;

// Callback for EncodeCommands: context must point to a TCommands that outlives the call, and index
// must lie within it.
void GetFromCommands(TContext context, int index, std::uint8_t& code, std::string& text) {
  const auto& commands = *reinterpret_cast<const TCommands*>(context);
  code = commands[static_cast<std::size_t>(index)].code;
  text = commands[static_cast<std::size_t>(index)].text;
}

void AddToCommands(TContext context, std::uint8_t code, const std::string& text) {
  reinterpret_cast<TCommands*>(context)->push_back({code, text});
}

// The bytes commands [first, first + count) write, without the end marker; false when too large.
bool EncodeRange(const TCommands& program, int first, int count, int library, int symbolsPerLine, TByteStream& out) {
  // Copied out so that the encoder can count its rows from 0, whatever first is.
  const TCommands part(program.begin() + first, program.begin() + first + count);
  out.clear();
  if (EncodeCommands(reinterpret_cast<TContext>(&part), library, count, symbolsPerLine, &DeviceByte, &GetFromCommands,
                     out) != kCodecOk)
    return false;
  // The end marker is two bytes long. Without it the bytes of several rows can be put one after
  // another and decoded as one stream.
  out.resize(out.size() - 2);
  return true;
}

TCommands Decode(const TByteStream& bytes, int library, int symbolsPerLine) {
  TCommands commands;
  DecodeCommandStream(reinterpret_cast<TContext>(&commands), library, bytes.data(), bytes.size(), &AddToCommands,
                      symbolsPerLine);
  return commands;
}

bool Same(const TStrokeCommand& a, const TStrokeCommand& b) { return a.code == b.code && a.text == b.text; }

bool SameCommands(const TCommands& a, const TCommands& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), Same);
}

// The text only gained blanks at its end: the width the board fills anyway.
bool OnlyFilledOut(const TStrokeCommand& before, const TStrokeCommand& after) {
  // "AB" read back as "AB  " passes. Equal texts do not, as the size must grow; Same covers those.
  return before.code == after.code && after.text.size() > before.text.size() &&
         after.text.compare(0, before.text.size(), before.text) == 0 &&
         std::all_of(after.text.begin() + static_cast<std::ptrdiff_t>(before.text.size()), after.text.end(),
                     [](char c) { return c == ' '; });
}

// Rows the file cannot keep apart: a row that starts with no command byte
// (a running string, or one writing nothing) continues the text before it,
// and a delay right after a delay adds to it.
struct TSegment {
  int first = 0;
  int last = 0;
};

// Finds the fate of each row by encoding it alone, decoding runs of rows that influence each
// other, and matching the results with the rows that wrote them. It keeps references to program
// and form, so both must outlive it, and form.commands must already hold the decoded whole program
// before Run, which checks its pieces against it.
class TAttribution {
 public:
  TAttribution(const TCommands& program, int library, int symbolsPerLine, TStoredForm& form)
      : program_(program), library_(library), width_(symbolsPerLine), form_(form) {}

  // False when a row cannot be encoded (the program is beyond any file).
  bool Run() {
    const int count = static_cast<int>(program_.size());
    bytes_.resize(program_.size());
    for (int i = 0; i < count; ++i)
      if (!EncodeRange(program_, i, 1, library_, width_, bytes_[static_cast<std::size_t>(i)])) return false;
    // -1 marks a row not yet tied to a stored command; FillLeftOutIndexes replaces those that
    // remain.
    form_.storedIndex.assign(program_.size(), -1);
    TCommands pieced;
    for (const TSegment& segment : Segments()) {
      TByteStream joined;
      for (int i = segment.first; i <= segment.last; ++i) {
        const TByteStream& row = bytes_[static_cast<std::size_t>(i)];
        joined.insert(joined.end(), row.begin(), row.end());
      }
      const TCommands decoded = Decode(joined, library_, width_);
      // The number of commands decoded so far is the index at which this segment's commands begin
      // in the whole.
      Describe(segment, decoded, static_cast<int>(pieced.size()));
      pieced.insert(pieced.end(), decoded.begin(), decoded.end());
    }
    FillLeftOutIndexes();
    // The pieces must add up to what the whole file reads back as; else the
    // rows are not named one by one.
    return SameCommands(pieced, form_.commands);
  }

 private:
  bool Writes(int i) const { return !bytes_[static_cast<std::size_t>(i)].empty(); }
  // A row that writes nothing does not lead, and Writes is asked first because such a row has no
  // byte 0 to look at.
  bool Leads(int i) const { return Writes(i) && bytes_[static_cast<std::size_t>(i)][0] == 0x00; }
  bool IsDelay(int i) const { return program_[static_cast<std::size_t>(i)].code == kDelayCode; }

  std::vector<TSegment> Segments() const {
    std::vector<TSegment> segments;
    // The last row that wrote bytes, so that an empty row between two delays does not part them.
    int lastWriter = -1;
    for (int i = 0; i < static_cast<int>(program_.size()); ++i) {
      // The first row opens a segment even when it does not lead. A leading delay continues only
      // if the last writer is a delay of the same segment: for delay, empty row, delay the result
      // is one segment 0..2. The comparison with first also keeps lastWriter == -1 from being used
      // as an index.
      const bool continues = !segments.empty() &&
                             (!Leads(i) || (IsDelay(i) && lastWriter >= segments.back().first && IsDelay(lastWriter)));
      if (continues)
        segments.back().last = i;
      else
        segments.push_back({i, i});
      if (Writes(i)) lastWriter = i;
    }
    return segments;
  }

  // Writers of a segment that the decoder reads as one command.
  std::vector<std::vector<int>> Groups(const TSegment& segment) const {
    std::vector<std::vector<int>> groups;
    int previous = -1;
    for (int i = segment.first; i <= segment.last; ++i) {
      if (!Writes(i)) continue;
      // Two neighbouring writers join when neither leads, or when both are delays. A command
      // followed by "AB", an empty row and "CD" gives the groups {0} and {1, 3}: the text after
      // the command stays a command of its own.
      const bool joins = previous >= 0 && ((!Leads(i) && !Leads(previous)) || (IsDelay(i) && IsDelay(previous)));
      if (joins)
        groups.back().push_back(i);
      else
        groups.push_back({i});
      previous = i;
    }
    return groups;
  }

  // Records the changes of one segment and the stored index of its writers; base is the index of
  // its first stored command. Left-out rows of a segment that matches keep -1 here.
  void Describe(const TSegment& segment, const TCommands& decoded, int base) {
    for (int i = segment.first; i <= segment.last; ++i)
      if (!Writes(i)) form_.changes.push_back({TStoreChangeKind::LeftOut, i, i, program_[static_cast<std::size_t>(i)].code});
    const std::vector<std::vector<int>> groups = Groups(segment);
    // Group k can be tied to decoded command k only when there are equally many of both.
    if (groups.size() != decoded.size()) {
      // Read back in a way the rules above do not foresee: named as a whole.
      form_.changes.push_back({TStoreChangeKind::Altered, segment.first, segment.last, 0});
      for (int i = segment.first; i <= segment.last; ++i) form_.storedIndex[static_cast<std::size_t>(i)] = base;
      return;
    }
    for (std::size_t k = 0; k < groups.size(); ++k) {
      const std::vector<int>& group = groups[k];
      for (int i : group) form_.storedIndex[static_cast<std::size_t>(i)] = base + static_cast<int>(k);
      const TStrokeCommand& before = program_[static_cast<std::size_t>(group.front())];
      if (group.size() > 1) {
        form_.changes.push_back({TStoreChangeKind::Joined, group.front(), group.back(), decoded[k].code});
      } else if (!Same(before, decoded[k]) && !OnlyFilledOut(before, decoded[k])) {
        form_.changes.push_back({TStoreChangeKind::Altered, group.front(), group.front(), 0});
      }
    }
  }

  // Gives each left-out row the index of the nearest stored row after it, walking backwards. With
  // two stored commands, {0, -1, 1, -1} becomes {0, 1, 1, 1}: rows left out at the end take the
  // last stored command, or 0 when nothing is stored.
  void FillLeftOutIndexes() {
    const int stored = static_cast<int>(form_.commands.size());
    int next = std::max(0, stored - 1);
    for (int i = static_cast<int>(program_.size()) - 1; i >= 0; --i) {
      int& index = form_.storedIndex[static_cast<std::size_t>(i)];
      if (index < 0) index = next;
      next = index;
    }
  }

  const TCommands& program_;
  int library_;
  int width_;
  TStoredForm& form_;
  std::vector<TByteStream> bytes_;
};

// Reads the length of a UTF-8 character from its first byte: 0xD0 gives 2, 0xE2 gives 3. A stray
// continuation byte counts as 1, so a loop over broken text still moves on.
std::size_t CharacterLength(unsigned char lead) {
  return lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

TStoredForm ComputeStoredForm(const std::vector<TStrokeCommand>& program, int library, int symbolsPerLine) {
  TStoredForm form;
  // Until the round trip has succeeded the program stands for itself, each row at its own index;
  // the early returns below hand out this state.
  form.commands = program;
  form.storedIndex.resize(program.size());
  for (std::size_t i = 0; i < program.size(); ++i) form.storedIndex[i] = static_cast<int>(i);
  if (!IsLibraryIndex(library) || program.empty()) return form;
  TByteStream all;
  // A program beyond any file is not saved at all; the save says so.
  if (!EncodeRange(program, 0, static_cast<int>(program.size()), library, symbolsPerLine, all)) return form;
  // Has to be set before TAttribution runs, since Run compares its pieces with these commands.
  form.commands = Decode(all, library, symbolsPerLine);
  form.differs = !SameCommands(form.commands, program);
  if (!form.differs) return form;
  TAttribution attribution(program, library, symbolsPerLine, form);
  if (!attribution.Run()) {
    // One change over all rows replaces whatever Run had recorded. The indexes are forced into the
    // stored range: if Run stopped while encoding, five rows with three stored commands give 0, 1,
    // 2, 2, 2.
    form.changes = {{TStoreChangeKind::Altered, 0, static_cast<int>(program.size()) - 1, 0}};
    for (int& index : form.storedIndex) index = std::clamp(index, 0, std::max(0, static_cast<int>(form.commands.size()) - 1));
  }
  // Describe records left-out rows before the joined ones around them, so row 2 can come before a
  // join of rows 1 to 3. Sorting by first row puts the join in front; equal rows keep their order.
  std::stable_sort(form.changes.begin(), form.changes.end(),
                   [](const TStoreChange& a, const TStoreChange& b) { return a.first < b.first; });
  return form;
}

TStoredForm StoredFormOf(const TStrokeArray& document) {
  std::vector<TStrokeCommand> program;
  program.reserve(static_cast<std::size_t>(document.Count()));
  for (int i = 0; i < document.Count(); ++i) program.push_back({document.GetCode(i), document.GetStoredText(i)});
  return ComputeStoredForm(program, document.Library(), document.SymbolsPerLine());
}

std::string StoredCommandsText(const TStrokeArray& document) {
  const std::size_t count = StoredFormOf(document).commands.size();
  return std::to_string(count) + (count == 1 ? " command" : " commands");
}

// Sends each typed character through the conversions and lists those that come back different,
// once each, in order of first appearance.
std::vector<TCharacterChange> CharactersNotKept(const TStrokeArray& document, int index, std::string_view utf8) {
  std::vector<TCharacterChange> changes;
  const bool translated = document.FontAt(index) != 2;
  for (std::size_t pos = 0; pos < utf8.size();) {
    // The minimum keeps a character cut off at the end of the text from reaching past it.
    const std::size_t length = std::min(CharacterLength(static_cast<unsigned char>(utf8[pos])), utf8.size() - pos);
    const std::string typed(utf8.substr(pos, length));
    pos += length;
    // What the cell shows of the stored byte(s) once the editor reopens.
    std::string kept = Utf8ToWin1251(typed);
    if (translated)
      for (char& c : kept) c = static_cast<char>(document.ToWindows(document.ToBoard(static_cast<std::uint8_t>(c))));
    std::string stored = Win1251ToUtf8(kept);
    if (stored == typed) continue;
    const bool named = std::any_of(changes.begin(), changes.end(), [&](const TCharacterChange& c) { return c.typed == typed; });
    if (!named) changes.push_back({typed, std::move(stored)});
  }
  return changes;
}

// Strips what both texts share at the start and the end; what is left of after is the new part,
// empty after a mere deletion. Both ends are moved back to whole UTF-8 characters: D0 91 changed
// to D0 92 shares the byte D0, yet both bytes of the new character are returned.
std::string_view InsertedText(std::string_view before, std::string_view after) {
  std::size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
  while (prefix > 0 && prefix < after.size() && IsContinuation(after[prefix])) --prefix;
  std::size_t suffix = 0;
  // Keeps the shared end from overlapping the shared start: from "aa" to "aaa" the start takes 2,
  // room is 0, and the result is the one added "a".
  const std::size_t room = std::min(before.size(), after.size()) - prefix;
  while (suffix < room && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) ++suffix;
  while (suffix > 0 && IsContinuation(after[after.size() - suffix])) --suffix;
  return after.substr(prefix, after.size() - suffix - prefix);
}

}  // namespace banvero
