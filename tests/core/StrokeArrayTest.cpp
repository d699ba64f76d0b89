/*
 * Exercises the document that holds a board program: editing commands, the modified mark, change
 * events, fonts, files and transfers to a board. An edit passes through one change step that sets
 * the mark, draws a new change marker and calls the handlers, and most tests watch that step from
 * outside. Library and font state decide how texts are translated and which commands can be
 * encoded, so tests set the library before they save or transfer. Files go to a temporary folder,
 * and board exchanges are replaced by fakes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <set>
#include <vector>

#include "core/CommandCatalogue.h"
#include "core/StrokeArray.h"
#include "support/TempDir.h"

using namespace banvero;
using namespace banvero::test;

namespace {

struct EventLog {
  int changes = 0;
  int saved = 0;
  int namesChanged = 0;
  int namesChangedNil = 0;
  int languageChanges = 0;

  // The handlers keep a pointer to this log, so it must neither move nor go away while the
  // document can still raise events.
  void Attach(TStrokeArray& document) {
    // A save reports through the same event as an edit; counting the two apart lets a test tell
    // them from each other.
    document.OnChange = [this](int kind) { (kind == kChangeSaved ? saved : changes)++; };
    document.OnCommandNamesChange = [this](TStrokeArray* sender) { (sender ? namesChanged : namesChangedNil)++; };
    document.OnLanguageChange = [this] { languageChanges++; };
  }
};

// Codes 1 and 3 select fonts 0 and 2, and code 13 is a text, so row 2 falls under font 2.
TStrokeArray& ThreeCommands(TStrokeArray& document) {
  document.SetLibrary(0);
  document.Add(1, "");
  document.Add(3, "");
  document.Add(13, "");
  return document;
}

}  // namespace

TEST(StrokeArray, StartsEmptyWithoutLibrary) {
  TStrokeArray document;
  EXPECT_EQ(document.Library(), -1);
  EXPECT_FALSE(document.Modified());
  EXPECT_EQ(document.Count(), 0);
  EXPECT_TRUE(document.CommandNames().empty());
  EXPECT_GE(document.ChangeMarker(), 1);
  EXPECT_LE(document.ChangeMarker(), 254);
}

TEST(StrokeArray, InsertNew) {
  TStrokeArray document;
  ThreeCommands(document);
  // With three commands, row 3 is just past the end. Inserting works only in front of an existing
  // row, so this does nothing; appending is left to Add.
  document.InsertNew(3);
  EXPECT_EQ(document.Count(), 3);
  document.InsertNew(0);
  ASSERT_EQ(document.Count(), 4);
  EXPECT_EQ(document.GetCode(0), 255);
  EXPECT_EQ(document.GetCode(1), 1);
}

TEST(StrokeArray, DeletingTheOnlyCommandClearsModified) {
  TStrokeArray document;
  document.Add(255, "A");
  ASSERT_TRUE(document.Modified());
  document.Delete(0);
  // A document without commands counts as unmodified however it became empty, while deleting one
  // of two leaves the mark set.
  EXPECT_FALSE(document.Modified());
  document.Add(255, "A");
  document.Add(255, "B");
  document.Delete(0);
  EXPECT_TRUE(document.Modified());
}

// The change handler decides what Save may do, so it must see the mark the
// change leaves behind, on the very first change.
TEST(StrokeArray, ChangeHandlerSeesTheMarkTheChangeLeaves) {
  struct Case {
    const char* name;
    std::function<void(TStrokeArray&)> change;
    bool modified;
  };
  const std::vector<Case> cases = {
      {"add", [](TStrokeArray& d) { d.Add(255, "C"); }, true},
      {"insert", [](TStrokeArray& d) { d.InsertNew(0); }, true},
      {"delete one of two", [](TStrokeArray& d) { d.Delete(0); }, true},
      {"move", [](TStrokeArray& d) { d.Move(0, 1); }, true},
      {"code", [](TStrokeArray& d) { d.SetCode(0, 20); }, true},
      {"text", [](TStrokeArray& d) { d.SetText(0, "Z"); }, true},
      {"stored text", [](TStrokeArray& d) { d.SetStoredText(0, "Z"); }, true},
      {"clear", [](TStrokeArray& d) { d.Clear(); }, false},
      {"delete the last", [](TStrokeArray& d) { d.Delete(1); d.Delete(0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStrokeArray document;
    document.Add(255, "A");
    document.Add(255, "B");
    // Adding the two commands set the mark; without clearing it, a change that failed to set it
    // would go unnoticed.
    document.ClearModified();
    std::vector<bool> seen;
    document.OnChange = [&](int) { seen.push_back(document.Modified()); };
    c.change(document);
    ASSERT_FALSE(seen.empty());
    // Only the last event is compared, because a case may raise several: deleting both rows
    // reports modified first and unmodified once nothing is left.
    EXPECT_EQ(seen.back(), c.modified);
    EXPECT_EQ(document.Modified(), c.modified);
  }
}

TEST(StrokeArray, SetCodeWithSameCodeIsNoChange) {
  TStrokeArray document;
  document.Add(20, "X");
  document.ClearModified();
  EventLog log;
  log.Attach(document);
  const auto marker = document.ChangeMarker();
  // The same code again must not raise an event or a new marker. A different code does both, and
  // the text of the row survives it.
  document.SetCode(0, 20);
  EXPECT_EQ(log.changes, 0);
  EXPECT_FALSE(document.Modified());
  EXPECT_EQ(document.ChangeMarker(), marker);
  document.SetCode(0, 21);
  EXPECT_EQ(log.changes, 1);
  EXPECT_TRUE(document.Modified());
  EXPECT_NE(document.ChangeMarker(), marker);
  EXPECT_EQ(document.GetStoredText(0), "X");
}

TEST(StrokeArray, MoveAndRangeChecks) {
  TStrokeArray document;
  for (int code : {10, 11, 12, 13, 14, 15}) document.Add(static_cast<std::uint8_t>(code), "");
  // The target is the row's place after it has been taken out: 10 11 12 13 14 15 becomes 10 14 11
  // 12 13 15, so 13 moves up to row 4.
  document.Move(4, 1);
  EXPECT_EQ(document.GetCode(1), 14);
  EXPECT_EQ(document.GetCode(2), 11);
  EXPECT_EQ(document.GetCode(4), 13);
  document.Move(0, 6);
  document.Move(-1, 0);
  EXPECT_EQ(document.GetCode(0), 10);
  // Reading outside the rows gives code 0 and an empty text instead of failing, and moves or
  // deletes out there are ignored.
  EXPECT_EQ(document.GetCode(6), 0);
  EXPECT_EQ(document.GetText(6), "");
  document.Delete(6);
  EXPECT_EQ(document.Count(), 6);
}

TEST(StrokeArray, FontAtAndTranslation) {
  TStrokeArray document;
  ThreeCommands(document);
  EXPECT_EQ(document.FontAt(2), 2);
  EXPECT_EQ(document.FontAt(0), 0);
  // A row beyond the end reports font 0, not the font of the last command.
  EXPECT_EQ(document.FontAt(5), 0);
  const std::string raw = "\xC0\xC4\x41";
  document.SetText(2, raw);
  EXPECT_EQ(document.GetStoredText(2), raw);  // font 2: byte for byte
  EXPECT_EQ(document.GetText(2), raw);
  // Changing a font command changes the font of the rows below it: code 4 puts row 2 under font 3,
  // whose texts are translated.
  document.SetCode(1, 4);
  EXPECT_EQ(document.FontAt(2), 3);
  document.SetText(2, "\xC0");
  // The letter at C0 in the Windows code page is stored as 80. Under font 2 the same byte was
  // kept.
  EXPECT_EQ(document.GetStoredText(2), "\x80");
  document.SetText(2, "\xC0\xC4");
  // Add takes the text as stored, without translating it; the translation shows only when GetText
  // reads it back.
  document.Add(255, "\xC4");
  EXPECT_EQ(document.GetText(3), "\x2D");  // box drawing becomes a hyphen
}

// The font in effect comes from an index the editing paths keep; after any
// mix of edits it must agree with a walk back from the row.
TEST(StrokeArray, FontAtFollowsEveryEdit) {
  TStrokeArray document;
  std::vector<std::uint8_t> codes;  // the commands as a plain list
  // The plain rule the index must match: the nearest command at or above the row with a code from
  // 1 to 4 gives the font, code minus one, and without one it is 0.
  const auto expectedFont = [&](int row) {
    for (int i = row; i >= 0; --i)
      if (codes[i] >= 1 && codes[i] <= 4) return codes[i] - 1;
    return 0;
  };
  // The fixed seed repeats the same edits on each run, so the step and row in a failure message
  // can be found again.
  std::mt19937 random(11);
  const std::uint8_t pool[] = {1, 2, 3, 4, 9, 13, 255};
  for (int step = 0; step < 3000; ++step) {
    const int count = static_cast<int>(codes.size());
    const int at = count > 0 ? static_cast<int>(random() % count) : 0;
    const std::uint8_t code = pool[random() % 7];
    // Half of the draws add or insert and a sixth delete, so the list grows to a useful length.
    // Each edit is made on the document and on the plain list alike.
    switch (random() % 12) {
      case 0: case 1: case 2: case 3:
        document.Add(code, "x");
        codes.push_back(code);
        break;
      case 4: case 5:
        // On an empty list the edit is skipped on both sides. The break leaves only the switch, so
        // the comparison below still runs.
        if (count == 0) break;
        document.InsertNew(at);
        codes.insert(codes.begin() + at, static_cast<std::uint8_t>(kRunningString));
        break;
      case 6: case 7:
        if (count == 0) break;
        document.Delete(at);
        codes.erase(codes.begin() + at);
        break;
      case 8: case 9: {
        if (count == 0) break;
        const int to = static_cast<int>(random() % count);
        document.Move(at, to);
        // Erasing first and inserting at the same number afterwards mirrors Move, whose target
        // counts in the list without the moved row.
        if (at != to) {
          const std::uint8_t moved = codes[at];
          codes.erase(codes.begin() + at);
          codes.insert(codes.begin() + to, moved);
        }
        break;
      }
      case 10:
        if (count == 0) break;
        document.SetCode(at, code);
        codes[at] = code;
        break;
      default:
        // Reached once in 240 steps on average, about a dozen times in the run; clearing more
        // often would keep the list too short to test long walks back.
        if (random() % 20 == 0) {
          document.Clear();
          codes.clear();
        }
        break;
    }
    ASSERT_EQ(document.Count(), static_cast<int>(codes.size()));
    for (int row = 0; row < document.Count(); ++row)
      ASSERT_EQ(document.FontAt(row), expectedFont(row)) << "step " << step << " row " << row;
  }
}

TEST(StrokeArray, EqualTextStillCountsAsChange) {
  TStrokeArray document;
  document.Add(255, "A");
  EventLog log;
  log.Attach(document);
  document.SetText(0, "A");
  // Unlike SetCode, setting a text does not compare it with the old one, so an equal text is
  // reported as a change.
  EXPECT_EQ(log.changes, 1);
}

namespace {
// A hook returns 0 for a byte it does not handle, and the built-in translation takes over.
std::uint8_t PluginTranslate(std::uint8_t b) { return b == 'A' ? 0x01 : 0; }
std::uint8_t PluginUnTranslate(std::uint8_t b) { return b == 0x01 ? 'A' : 0; }
}  // namespace

TEST(StrokeArray, FontPluginHooksComeFirst) {
  TStrokeArray document;
  document.TranslateHook = &PluginTranslate;
  document.UnTranslateHook = &PluginUnTranslate;
  document.Add(255, "");
  document.SetText(0, "AB\xC0");
  // A goes through the hook and becomes 01, B is declined and stays B, and C0 is declined and
  // becomes 80 by the built-in table. Reading back reverses this with the other hook.
  EXPECT_EQ(document.GetStoredText(0), "\x01" "B\x80");
  EXPECT_EQ(document.GetText(0), "AB\xC0");
}

TEST(StrokeArray, Language) {
  TStrokeArray document;
  document.SetLibrary(0);
  EventLog log;
  log.Attach(document);
  document.SetLanguage(5);
  // Values outside the range are brought to its nearest end: 5 becomes 2 and -3 becomes 0.
  EXPECT_EQ(document.Language(), 2);
  EXPECT_EQ(log.languageChanges, 1);
  // One switch raises the names event twice, once with the document as sender and once with none,
  // and the general change event twice as well.
  EXPECT_EQ(log.namesChanged, 1);
  EXPECT_EQ(log.namesChangedNil, 1);
  EXPECT_EQ(log.changes, 2);
  document.SetLanguage(2);
  EXPECT_EQ(log.languageChanges, 1);
  EXPECT_EQ(log.changes, 2);
  document.SetLanguage(-3);
  EXPECT_EQ(document.Language(), 0);
}

TEST(StrokeArray, LibrarySwitchKeepsUnsupportedCommands) {
  TStrokeArray document;
  document.SetLibrary(8);
  document.Add(6, "");
  EXPECT_EQ(document.NameOfCode(6), "Yellow Color");
  document.SetLibrary(3);
  // Switching does not delete what the new library lacks. The command stays in the list but has no
  // name and is left out when encoding, so switching back does not lose it.
  EXPECT_EQ(document.Count(), 1);
  EXPECT_EQ(document.NameOfCode(6), "");
  EXPECT_EQ(document.EncodedSize(0), 2);  // no command bytes, only the end marker
}

TEST(StrokeArray, LibraryOutsideTable) {
  TStrokeArray document;
  document.SetLibrary(13);
  // A library number the table lacks leaves two commands that can be named, while saving,
  // programming and setting the clock each report 1 and no file is created.
  ASSERT_EQ(document.CommandNames().size(), 2u);
  EXPECT_EQ(document.CommandNames()[0].code, 45);
  EXPECT_EQ(document.CommandNames()[1].code, 255);
  TempDir dir;
  EXPECT_EQ(document.SaveToFile(0, dir.File("x.$$$")), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.$$$")));
  EXPECT_EQ(document.ProgramDevice(0, false, 0, 0, 128), 1);
  EXPECT_EQ(document.SetDeviceClock(false, 0, 0), 1);
}

TEST(StrokeArray, ChangeMarkerAlwaysNewAndInRange) {
  TStrokeArray document;
  std::set<int> seen;
  for (int i = 0; i < 5000; ++i) {
    const int before = document.ChangeMarker();
    document.Add(255, "x");
    const int after = document.ChangeMarker();
    // The marker must differ from the one before, since an equal one would hide the change. It
    // never takes 0 or 255.
    ASSERT_NE(before, after);
    ASSERT_GE(after, 1);
    ASSERT_LE(after, 254);
    seen.insert(after);
  }
  EXPECT_EQ(seen.size(), 254u);
}

TEST(StrokeArray, UpdateBlockRunsChangeStepOnce) {
  TStrokeArray document;
  EventLog log;
  log.Attach(document);
  document.BeginUpdate();
  document.Add(255, "a");
  document.Add(255, "b");
  document.Delete(0);
  EXPECT_EQ(log.changes, 0);
  document.EndUpdate();
  // The three edits inside the block share one event, raised when the block ends; the mark is set
  // just as for single edits.
  EXPECT_EQ(log.changes, 1);
  EXPECT_TRUE(document.Modified());
}

TEST(StrokeArray, FilesAndModifiedMark) {
  TempDir dir;
  TStrokeArray document;
  document.SetLibrary(0);
  document.Add(20, "HELLO");
  document.Add(9, "3");
  document.Add(47, "-5");
  document.Add(255, "ABC");
  EXPECT_EQ(document.EncodedSize(0), 28);
  EventLog log;
  log.Attach(document);
  const std::string file = dir.File("a.$$$");
  ASSERT_EQ(document.SaveToFile(0, file), 0);
  EXPECT_EQ(log.saved, 1);
  EXPECT_FALSE(document.Modified());
  // The 28 encoded bytes are followed by the two-byte library marker, L and the number, which
  // EncodedSize does not count.
  EXPECT_EQ(ReadBytes(file).size(), 30u);

  TStrokeArray loaded;
  loaded.SetLibrary(3);
  EXPECT_EQ(loaded.LoadFromFile(0, file), 0);
  EXPECT_EQ(loaded.Library(), 0);  // switched to the file's library
  EXPECT_EQ(loaded.Count(), 4);
  EXPECT_FALSE(loaded.Modified());
  // Merging appends, so four commands become eight and the document counts as modified, while a
  // load replaces the commands and clears the mark.
  EXPECT_EQ(loaded.MergeFile(0, file), 0);
  EXPECT_EQ(loaded.Count(), 8);
  EXPECT_TRUE(loaded.Modified());

  // A failed load still empties the document, so a caller who wants to keep the old commands must
  // check the file first. A failed merge leaves the commands as they are.
  EXPECT_EQ(loaded.LoadFromFile(0, dir.File("missing.$$$")), 1);
  EXPECT_EQ(loaded.Count(), 0);
  EXPECT_FALSE(loaded.Modified());
  const int count = loaded.Count();
  EXPECT_EQ(loaded.MergeFile(0, dir.File("missing.$$$")), 1);
  EXPECT_EQ(loaded.Count(), count);
}

namespace {
bool RefuseSwitch(int) { return false; }
}  // namespace

TEST(StrokeArray, RefusedLibrarySwitchDecodesWithCurrentLibrary) {
  TempDir dir;
  // Library 8 file holding a colour command; loaded into library 3 (no colours).
  const std::string file = dir.Write("c.$$$", Bytes({0, 10, 0, 6, 0, 10, 0, 0, 0x4C, 8}));
  TStrokeArray document;
  document.SetLibrary(3);
  document.LibrarySwitchHook = &RefuseSwitch;
  // The bytes hold command 10, then 6, then 10 again. With the switch refused, library 3 decodes
  // them, does not know code 6 and stops there with result 2, leaving the first command.
  EXPECT_EQ(document.LoadFromFile(0, file), 2);
  EXPECT_EQ(document.Library(), 3);
  EXPECT_EQ(document.Count(), 1);  // the commands before the bad byte stay
  EXPECT_FALSE(document.Modified());
}

TEST(StrokeArray, FailedSaveKeepsModifiedMark) {
  TempDir dir;
  TStrokeArray document;
  document.SetLibrary(0);
  document.Add(255, "unsaved work");
  EventLog log;
  log.Attach(document);
  EXPECT_EQ(document.SaveToFile(0, dir.File("no/such/folder/a.$$$")), 1);
  EXPECT_TRUE(document.Modified());
  // The saved event is raised even though the save failed. A handler must look at Modified to
  // learn whether the work has reached the disk.
  EXPECT_EQ(log.saved, 1);
}

TEST(StrokeArray, AReadOnlyFileIsNotReplaced) {
  TempDir dir;
  const std::string file = dir.Write("kept.$$$", Bytes({0, 10, 'o', 'l', 'd', 0, 0x4C, 0}));
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  // The folder is open to everyone, so a new file could be renamed over the old one; the file's
  // own mode has to be what stops the save.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  // Root may write any file, so the save runs as an ordinary user in a child.
  const pid_t child = ::fork();
  if (child == 0) {
    // The group is changed first, because after giving up root the process may no longer do it.
    // Leaving by _exit skips destructors, so the child does not delete the parent's folder, and
    // the codes 10 to 12 tell which step failed.
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
    TStrokeArray document;
    document.SetLibrary(0);
    document.Add(255, "new");
    if (document.SaveToFile(0, file) != 1) ::_exit(11);
    if (!document.Modified()) ::_exit(12);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(file), Bytes({0, 10, 'o', 'l', 'd', 0, 0x4C, 0})) << "the read-only file is untouched";
}

namespace {
// The exchanges are plain functions without state of their own, so they leave what they were given
// here for the test to read.
TProgramRequest g_lastProgram;
TClockRequest g_lastClock;
int g_readAddress = -1;
int FakeProgram(TProtocol, const TProgramRequest& request) {
  g_lastProgram = request;
  return 0;
}
int FakeRead(const TReadRequest& request) {
  g_readAddress = request.address;
  // Hands a command back through the callback in the request, the way a board's answer enters the
  // document.
  request.addCommand(0, 255, "FROM BOARD");
  return 0;
}
int FakeClock(TProtocol, const TClockRequest& request) {
  g_lastClock = request;
  return 0;
}
}  // namespace

TEST(StrokeArray, BoardTransfersPassTheirValues) {
  // The registration is not tied to this document, so the test ends by registering empty
  // exchanges; otherwise later tests would reach the fakes.
  RegisterBoardExchanges({&FakeProgram, &FakeRead, &FakeClock});
  TStrokeArray document;
  document.SetLibrary(3);
  document.Add(10, "");
  ASSERT_EQ(document.ProgramDevice(0, true, 5, 0x181, 128), 0);
  // The parts are added, not masked, so a part wider than a byte carries into the next: 0x181
  // shifted by 8 is 0x18100, and with 128 in the third byte the header becomes 0x01818100 plus the
  // marker.
  EXPECT_EQ(g_lastProgram.header, (1u << 24) + (128u << 16) + (0x181u << 8) + document.ChangeMarker());
  EXPECT_EQ(g_lastProgram.service, 0x01);
  EXPECT_EQ(g_lastProgram.address, 5);
  EXPECT_EQ(g_lastProgram.count, 1);

  const int before = document.ChangeMarker();
  ASSERT_EQ(document.SetDeviceClock(false, 3, 7), 0);
  // Setting the clock draws a new marker as an edit would, and the value sent already carries the
  // new one: 3 times 256 plus the marker.
  EXPECT_NE(document.ChangeMarker(), before);
  EXPECT_EQ(g_lastClock.value, (3u << 8) + document.ChangeMarker());

  EXPECT_EQ(document.ReadDevice(1), 1);  // library 3 cannot read
  // The refused read has still removed the command added above.
  EXPECT_EQ(document.Count(), 0);
  document.SetLibrary(0);
  EXPECT_EQ(document.ReadDevice(9), 0);
  EXPECT_EQ(g_readAddress, 9);
  ASSERT_EQ(document.Count(), 1);
  EXPECT_EQ(document.GetStoredText(0), "FROM BOARD");
  // Commands read from a board exist in no file yet, so the document counts as modified, unlike
  // after loading a file.
  EXPECT_TRUE(document.Modified());
  RegisterBoardExchanges({});
}
