// The editor's rules that need no screen: grid bands and edit checks,
// enabled states, start settings, file names, history and the save prompt.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/CommandCatalogue.h"
#include "core/DeviceLibrary.h"
#include "core/StrokeArray.h"
#include "editor/model/CommandState.h"
#include "editor/model/FileRules.h"
#include "editor/model/GridRules.h"
#include "editor/model/StartSettings.h"
#include "editor/model/TransferReport.h"
#include "shell/sIni.h"
#include "support/TempDir.h"

using namespace banvero;
using namespace banvero::test;

// ---- grid ---------------------------------------------------------------------

TEST(GridRules, RowCountHasHeaderAndAtLeastOneRow) {
  EXPECT_EQ(GridRowCount(0), 2);
  EXPECT_EQ(GridRowCount(1), 2);
  EXPECT_EQ(GridRowCount(2000), 2001);
}

TEST(GridRules, AccessibleBandIsEightPixelsPerSymbolPlusOneLimitedToTheCell) {
  // Library 0 has 12 symbols: "Fly to screen from right" takes 12, "Clear screen" none.
  EXPECT_EQ(AccessibleBandRight(100, 1000, ParamLength(13, 12)) - 100, 97);
  EXPECT_EQ(AccessibleBandRight(100, 1000, ParamLength(5, 12)) - 100, 1);
  // 252 symbols of running text go past a 300-pixel cell: the band stops at the cell.
  EXPECT_EQ(AccessibleBandRight(100, 400, kMaxRunningText), 400);
  // The filled band is not limited.
  EXPECT_EQ(FilledBandRight(100, 252), 100 + 1 + 8 * 252);
}

TEST(GridRules, ATextIsCutWhenItsLastGlyphEndsPastTheCell) {
  // A 100-pixel cell from 0 to 100 holds 12 glyphs (1 + 12 x 8 = 97), not 13 (105).
  struct Case { int length; bool cut; };
  for (const Case c : {Case{0, false}, Case{12, false}, Case{13, true}, Case{252, true}})
    EXPECT_EQ(TextCutInCell(0, 100, c.length), c.cut) << c.length;
}

TEST(GridRules, GlyphTableOfARow) {
  struct Case { int code, fontAt; bool sixteen; int table; };
  const Case cases[] = {
      {255, 0, false, 0}, {255, 2, false, 2}, {kDelayCode, 2, false, 0},  // delays always table 0
      {255, 3, false, 3}, {255, 3, true, 2},                             // table 3 shown as 2 in 16-row mode
      {13, 1, true, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(GlyphTableForRow(c.code, c.fontAt, c.sixteen), c.table) << c.code << " " << c.fontAt;
}

TEST(GridRules, LimitThreeTakesOnlyDigitsAndMinus) {
  EXPECT_TRUE(AcceptEditText(3, "1"));
  EXPECT_TRUE(AcceptEditText(3, "-5"));
  EXPECT_TRUE(AcceptEditText(3, ""));
  EXPECT_FALSE(AcceptEditText(3, "1a"));
  EXPECT_FALSE(AcceptEditText(3, " 1"));
  EXPECT_TRUE(AcceptEditText(12, "1a"));
  EXPECT_TRUE(AcceptEditText(1, "x"));
}

// A number typed into a cell is refused when it could never be sent as it
// stands, and a cell left with a half-typed or out-of-range number shows the
// value the encoder writes.
TEST(GridRules, NumericParametersShowWhatIsSent) {
  struct Case {
    int code;
    const char* typed;
    bool accepted;
    const char* stored;
  };
  const Case cases[] = {
      {kDelayCode, "15", true, "15"},     {kDelayCode, "15-", false, "1"},  {kDelayCode, "-5", false, "1"},
      {kDelayCode, "0", false, "1"},      {kDelayCode, "", true, "1"},      {kDelayCode, "999", true, "999"},
      {kDelayCode, "x", false, "1"},      {47, "-127", true, "-127"},      {47, "127", true, "127"},
      {47, "128", false, "127"},          {47, "-128", false, "-127"},     {47, "-", true, "0"},
      {47, "", true, "0"},                {47, "1-", false, "0"},          {47, "-0", false, "0"},
      {47, "05", false, "5"},             {48, "0", true, "0"},            {49, "7", true, "7"},
      {49, "-", true, "0"},               {kRunningString, "15-", true, "15-"}, {13, "", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " \"" + c.typed + "\"");
    EXPECT_EQ(AcceptParameterText(c.code, c.typed), c.accepted);
    EXPECT_EQ(StoredParameterText(c.code, c.typed), c.stored);
    // What is stored stays as it is once the cell is left again.
    EXPECT_EQ(StoredParameterText(c.code, c.stored), c.stored);
  }
  EXPECT_FALSE(ParameterRule(kDelayCode).empty());
  EXPECT_FALSE(ParameterRule(47).empty());
  EXPECT_TRUE(ParameterRule(kRunningString).empty());
}

// The stored number is the one the file and the board get: saved and loaded
// again it reads back unchanged.
TEST(GridRules, StoredNumbersSurviveTheFile) {
  int library = -1;
  for (int candidate = 0; IsLibraryIndex(candidate) && library < 0; ++candidate) {
    if (DeviceByte(candidate, kDelayCode) != 0 && DeviceByte(candidate, 47) != 0) library = candidate;
  }
  ASSERT_GE(library, 0);
  TempDir dir;
  for (const auto& [code, typed] : std::vector<std::pair<int, std::string>>{
           {kDelayCode, "15-"}, {kDelayCode, "7"}, {kDelayCode, ""}, {47, "-"}, {47, "-99"}, {47, "300"}}) {
    SCOPED_TRACE(typed);
    TStrokeArray document;
    document.SetLibrary(library);
    document.Add(kRunningString, "A");
    document.Add(static_cast<std::uint8_t>(code), StoredParameterText(code, typed));
    const std::string file = dir.File("numbers.$$$");
    ASSERT_EQ(document.SaveToFile(0, file), kCodecOk);
    TStrokeArray loaded;
    loaded.SetLibrary(library);
    ASSERT_EQ(loaded.LoadFromFile(0, file), kCodecOk);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.GetCode(1), code);
    EXPECT_EQ(loaded.GetStoredText(1), document.GetStoredText(1));
  }
}

TEST(GridRules, SelectingCells) {
  // Column 1 of a command row shows the command box, and so does the empty
  // row of an empty program, where choosing a command adds it.
  TCellSelection s = SelectCell(1, 1, 3, 0);
  EXPECT_TRUE(s.allowed);
  EXPECT_TRUE(s.showCommandBox);
  EXPECT_FALSE(s.editing);
  s = SelectCell(1, 1, 0, 0);
  EXPECT_TRUE(s.allowed);
  EXPECT_TRUE(s.showCommandBox);
  EXPECT_FALSE(SelectCell(1, 2, 0, 0).showCommandBox);
  // Column 2: editing when the command has a parameter; otherwise column 1 is remembered.
  s = SelectCell(2, 2, 3, 12);
  EXPECT_TRUE(s.allowed);
  EXPECT_TRUE(s.editing);
  EXPECT_EQ(s.rememberedColumn, 2);
  s = SelectCell(2, 2, 3, 0);
  EXPECT_TRUE(s.allowed);
  EXPECT_FALSE(s.editing);
  EXPECT_EQ(s.rememberedColumn, 1);
  EXPECT_FALSE(SelectCell(2, 1, 0, 12).allowed);  // the empty row of an empty document
  EXPECT_FALSE(SelectCell(0, 1, 3, 12).allowed);
}

TEST(GridRules, DragOverAndDrop) {
  EXPECT_EQ(DragOverRow(false, 2, 6, 1), TDragOver::Refuse);
  EXPECT_EQ(DragOverRow(true, 2, 6, 1), TDragOver::Accept);
  EXPECT_EQ(DragOverRow(true, 0, 6, 1), TDragOver::Refuse);
  EXPECT_EQ(DragOverRow(true, 0, 6, 3), TDragOver::ScrollUp);
  EXPECT_EQ(DragOverRow(true, 6, 6, 1), TDragOver::Refuse);
  // Row 5 onto row 2 moves command 4 to index 1.
  EXPECT_EQ(DropMove(5, 2, 6, 5), std::make_pair(4, 1));
  EXPECT_FALSE(DropMove(5, 0, 6, 5));   // header
  EXPECT_FALSE(DropMove(5, 6, 6, 5));   // below the rows
  EXPECT_FALSE(DropMove(1, 1, 2, 0));   // empty document
}

TEST(GridRules, ColumnWidths) {
  EXPECT_EQ(OperationColumnWidth(10), 50);
  EXPECT_EQ(OperationColumnWidth(120), 126);
  EXPECT_EQ(TextColumnWidth(600, 126), 600 - 25 - 126 - 26);
  EXPECT_EQ(MinimumWindowWidth(400, 126), 476);
  EXPECT_EQ(MinimumWindowWidth(700, 126), 720);
}

// ---- enabled states -------------------------------------------------------------

TEST(CommandState, SaveNeedsCommandsAndAModifiedDocument) {
  TDocumentPairState pair;
  pair.library = 0;
  pair.modified0 = true;
  EXPECT_FALSE(ComputeCommandState(pair).save);  // modified but empty
  pair.count0 = 2;
  TCommandState state = ComputeCommandState(pair);
  EXPECT_TRUE(state.save);
  EXPECT_TRUE(state.merge);
  EXPECT_TRUE(state.program);
  EXPECT_FALSE(state.saveAs);  // no file name yet
  pair.fileNameEmpty = false;
  EXPECT_TRUE(ComputeCommandState(pair).saveAs);
}

TEST(CommandState, DoubleBoardsCountTheSecondDocumentAndNeverMerge) {
  for (int library : {4, 5, 7}) {
    TDocumentPairState pair;
    pair.library = library;
    pair.count1 = 1;
    pair.modified1 = true;
    const TCommandState state = ComputeCommandState(pair);
    EXPECT_TRUE(state.save) << library;
    EXPECT_TRUE(state.program) << library;
    EXPECT_FALSE(state.merge) << library;
  }
  // A single board ignores the second document.
  TDocumentPairState pair;
  pair.library = 0;
  pair.count1 = 1;
  pair.modified1 = true;
  EXPECT_FALSE(ComputeCommandState(pair).save);
  EXPECT_FALSE(ComputeCommandState(pair).program);
}

TEST(CommandState, TitleMarksUnsavedWorkOfEitherBoard) {
  int doubleLibrary = -1;
  int singleLibrary = -1;
  for (int library = 0; IsLibraryIndex(library); ++library) {
    (IsDoubleBoard(library) ? doubleLibrary : singleLibrary) = library;
  }
  ASSERT_GE(doubleLibrary, 0);
  ASSERT_GE(singleLibrary, 0);
  TDocumentPairState state;
  state.library = doubleLibrary;
  EXPECT_FALSE(UnsavedWork(state));
  state.modified1 = true;
  EXPECT_TRUE(UnsavedWork(state));
  state.library = singleLibrary;  // the second document is not shown
  EXPECT_FALSE(UnsavedWork(state));
  state.modified0 = true;
  EXPECT_TRUE(UnsavedWork(state));
}

TEST(CommandState, FlashModuleOnlyForFlashLibrariesWithThePlugin) {
  for (int library = 0; library < 13; ++library) {
    TDocumentPairState pair;
    pair.library = library;
    pair.flashPluginPresent = true;
    const bool expected = library == 0 || library == 3 || library == 8 || library == 9;
    EXPECT_EQ(ComputeCommandState(pair).flashModule, expected) << library;
    pair.flashPluginPresent = false;
    EXPECT_FALSE(ComputeCommandState(pair).flashModule);
  }
}

TEST(CommandState, EditStateOfACell) {
  TCellState cell;
  cell.column = 2;
  cell.row = 0;  // the header
  cell.commandCount = 3;
  cell.storedText = "";
  TEditState state = ComputeEditState(cell);
  EXPECT_FALSE(state.copyCommand);
  EXPECT_FALSE(state.deleteCommand);
  EXPECT_FALSE(state.pasteCommand);
  cell.row = 2;
  cell.storedText = "AB";
  cell.textClipboardEmpty = false;
  state = ComputeEditState(cell);
  EXPECT_TRUE(state.copyCommand);
  EXPECT_TRUE(state.deleteCommand);
  EXPECT_TRUE(state.newCommandAtPosition);
  EXPECT_TRUE(state.copyText);
  EXPECT_TRUE(state.pasteText);
  EXPECT_FALSE(state.pasteCommand);  // nothing copied yet
  EXPECT_FALSE(state.insertSymbol);  // no visible editor
  cell.commandClipboardExists = true;
  cell.hasTextEditor = true;
  cell.textEditorVisible = true;
  state = ComputeEditState(cell);
  EXPECT_TRUE(state.pasteCommand);
  EXPECT_TRUE(state.insertSymbol);
  cell.row = 4;  // below the commands
  state = ComputeEditState(cell);
  EXPECT_FALSE(state.copyCommand);
  EXPECT_TRUE(state.pasteCommand);
}

TEST(CommandState, ChangeCommandOnCommandRowsAndTheEmptyProgramsRow) {
  struct Case {
    int row;
    int count;
    bool expected;
  };
  for (const Case c : {Case{1, 3, true}, Case{3, 3, true}, Case{4, 3, false}, Case{0, 3, false},
                       Case{-1, 3, false}, Case{1, 0, true}, Case{2, 0, false}}) {
    TCellState cell;
    cell.column = 1;
    cell.row = c.row;
    cell.commandCount = c.count;
    EXPECT_EQ(ComputeEditState(cell).changeCommand, c.expected) << c.row << " of " << c.count;
  }
}

TEST(CommandState, LibraryView) {
  EXPECT_FALSE(ComputeLibraryView(3).readDevice);
  EXPECT_EQ(ComputeLibraryView(3).baudRate, 2400);
  EXPECT_EQ(ComputeLibraryView(12).baudRate, 4800);
  EXPECT_EQ(ComputeLibraryView(0).baudRate, 9600);
  EXPECT_TRUE(ComputeLibraryView(0).readDevice);
  EXPECT_TRUE(ComputeLibraryView(7).doubleBoard);
  for (int library = 0; library < 13; ++library) EXPECT_TRUE(ComputeLibraryView(library).synchronizeTime);
}

// ---- start settings ----------------------------------------------------------------

TEST(StartSettings, WindowSizeIsBroughtIntoItsLimits) {
  TempDir dir;
  TsIni ini(dir.File("Banvero.ini"));
  struct Case { int stored; int expected; };
  for (const Case c : {Case{2000, 1024}, Case{100, 510}, Case{700, 700}}) {
    ini.WriteInteger("Common", "FormWidth", c.stored);
    EXPECT_EQ(ReadWindowGeometry(ini, 1920, 1080).width, c.expected);
  }
  ini.WriteInteger("Common", "FormHeight", 5000);
  EXPECT_EQ(ReadWindowGeometry(ini, 1920, 1080).height, 768);
  ini.WriteInteger("Common", "FormState", 7);
  EXPECT_EQ(ReadWindowGeometry(ini, 1920, 1080).state, 0);
}

TEST(StartSettings, DefaultsCentreTheWindow) {
  TempDir dir;
  TsIni ini(dir.File("Banvero.ini"));
  const TWindowGeometry g = ReadWindowGeometry(ini, 1000, 800);
  EXPECT_EQ(g.width, 570);
  EXPECT_EQ(g.height, 400);
  EXPECT_EQ(g.left, 500 - 285);
  EXPECT_EQ(g.top, 400 - 200);
  // A screen smaller than the window does not give a negative position.
  EXPECT_EQ(ReadWindowGeometry(ini, 400, 300).left, 0);
}

TEST(StartSettings, AddressesAndLanguage) {
  TempDir dir;
  TsIni ini(dir.File("Banvero.ini"));
  ini.WriteInteger("Common", "Address", 300);
  ini.WriteInteger("Common", "Address2", -4);
  EXPECT_EQ(ReadAddress(ini, "Address"), 255);
  EXPECT_EQ(ReadAddress(ini, "Address2"), 0);
  // No "Lang" yet: the language the environment asks for.
  EXPECT_EQ(ReadLanguage(ini, 1), 1);
  EXPECT_EQ(ReadLanguage(ini), 0);
  ini.WriteInteger("Common", "Lang", 7);
  EXPECT_EQ(ReadLanguage(ini, 1), 2);
  // A stored choice wins over the environment, English included.
  ini.WriteInteger("Common", "Lang", 0);
  EXPECT_EQ(ReadLanguage(ini, 2), 0);
  ini.WriteString("Common", "Lang", "x");
  EXPECT_EQ(ReadLanguage(ini, 2), 0);
}

TEST(StartSettings, LibraryAtStart) {
  EXPECT_EQ(CommandLineLibrary({}), -1);
  EXPECT_EQ(CommandLineLibrary({"file.$$$"}), -1);
  EXPECT_EQ(CommandLineLibrary({"file.$$$", "2"}), 2);
  EXPECT_EQ(CommandLineLibrary({"file.$$$", "x2"}), -1);
  EXPECT_EQ(StartLibraryIndex(-1, 7), 7);
  EXPECT_EQ(StartLibraryIndex(2, 7), 2);
  EXPECT_EQ(StartLibraryIndex(-1, 20), 12);
  EXPECT_EQ(StartLibraryIndex(-1, -3), 12);
}

// ---- files -----------------------------------------------------------------------

TEST(FileRules, NamesAndCaption) {
  EXPECT_EQ(CompanionFileName("/a/b/show.$$$"), "/a/b/show.$$1");
  EXPECT_EQ(CompanionFileName("/a/b/show"), "/a/b/show.$$1");
  EXPECT_EQ(WindowCaption("", "Debian"), "Banvero[*] - Debian");
  EXPECT_EQ(WindowCaption("/x/a.$$$", "Debian"), "Banvero - /x/a.$$$[*] - Debian");
  // A name holding the mark's own characters is not taken for the mark.
  EXPECT_EQ(WindowCaption("/x/[*].$$$", ""), "Banvero - /x/[*][*].$$$[*]");
  EXPECT_EQ(HistoryItemPath("&/x/a.$$$", "/prog/"), "/x/a.$$$");
  EXPECT_EQ(HistoryItemPath("a&.$$$", "/prog/"), "/prog/a.$$$");
  // A "&" of the file name is doubled in the caption and comes back as one.
  for (const std::string name : {"/x/R&D.$$$", "/x/a&&b.$$$", "/x/&", "/x/plain.$$$"})
    EXPECT_EQ(HistoryItemPath(HistoryCaption(name), "/prog/"), name) << name;
  EXPECT_EQ(HistoryCaption("/x/R&D.$$$"), "/x/R&&D.$$$");
  EXPECT_TRUE(SameBaseName("/one/Show.$$$", "/two/show.$$$"));
  EXPECT_FALSE(SameBaseName("/one/show.$$$", "/one/other.$$$"));
}

TEST(FileRules, CompanionOnTheCommandLineOpensItsMainFile) {
  TempDir dir;
  const std::string companion = dir.Write("pair.$$1", "x");
  EXPECT_EQ(CommandLineWorkFile(companion), companion);  // no main file
  const std::string main = dir.Write("pair.$$$", "x");
  EXPECT_EQ(CommandLineWorkFile(companion), main);
  const std::string upper = dir.Write("PAIR.$$1", "x");
  EXPECT_EQ(CommandLineWorkFile(upper), upper);  // compared case-sensitively
  // Only an argument naming an existing file opens anything, its main file included.
  EXPECT_EQ(CommandLineWorkFile(dir.File("missing.$$$")), "");
  dir.Write("lone.$$$", "x");
  EXPECT_EQ(CommandLineWorkFile(dir.File("lone.$$1")), "");
}

TEST(FileRules, SizeLimitsDifferForTheTwoDocuments) {
  EXPECT_FALSE(ExceedsBoardSize(3996, 3998));
  EXPECT_TRUE(ExceedsBoardSize(3997, 0));
  EXPECT_TRUE(ExceedsBoardSize(0, 3999));
}

TEST(FileRules, HistoryKeepsFourMostRecentWithoutDuplicates) {
  TempDir dir;
  TsIni ini(dir.File("Banvero.ini"));
  for (const char* name : {"/a", "/b", "/c", "/d", "/e"}) AddToHistory(ini, name);
  EXPECT_EQ(ReadHistory(ini), (std::vector<std::string>{"/e", "/d", "/c", "/b"}));
  AddToHistory(ini, "/c");
  EXPECT_EQ(ReadHistory(ini), (std::vector<std::string>{"/c", "/e", "/d", "/b"}));
  AddToHistory(ini, "/C");  // letter case counts
  EXPECT_EQ(ReadHistory(ini), (std::vector<std::string>{"/C", "/c", "/e", "/d"}));
  // Empty keys are skipped when reading.
  ini.WriteString("History", "Item1", "");
  EXPECT_EQ(ReadHistory(ini), (std::vector<std::string>{"/C", "/e", "/d"}));
}

TEST(FileRules, SavePromptCoversBothDocuments) {
  struct Case {
    TSavePromptState state;
    std::vector<int> answers;
    bool goOn;
    int asked;
    int saves;
  };
  const Case cases[] = {
      {{false, false, false}, {}, true, 0, 0},
      {{true, false, false}, {kAnswerCancel}, false, 1, 0},
      {{true, false, false}, {kAnswerYes}, true, 1, 1},
      {{true, false, false}, {kAnswerNone}, true, 1, 0},  // quiet: goes on without saving
      {{true, true, true}, {kAnswerNo}, true, 1, 0},      // No covers both documents
      {{false, true, true}, {kAnswerCancel}, false, 1, 0},
      {{false, true, true}, {kAnswerYes}, true, 1, 1},
      {{false, false, true}, {}, true, 0, 0},             // a single board ignores the second document
  };
  for (const Case& c : cases) {
    TSavePromptState state = c.state;
    std::size_t next = 0;
    int saves = 0;
    const bool goOn = RunSavePrompt(
        [&] { return state; }, [&] { return next < c.answers.size() ? c.answers[next++] : kAnswerNone; },
        [&] {
          ++saves;
          state.mainModified = state.secondModified = false;
        });
    EXPECT_EQ(goOn, c.goOn);
    EXPECT_EQ(static_cast<int>(next), c.asked);
    EXPECT_EQ(saves, c.saves);
  }
}

TEST(FileRules, SavePromptAsksAgainWhenSavingTheSecondDocumentFailed) {
  TSavePromptState state{true, true, true};
  int asked = 0;
  RunSavePrompt([&] { return state; }, [&] { ++asked; return kAnswerYes; },
                [&] { state.mainModified = false; });  // the companion file could not be written
  EXPECT_EQ(asked, 2);
}

// ---- transfer status line ----------------------------------------------------------

TEST(TransferReport, PlaceholdersAreFilledOnceEach) {
  EXPECT_EQ(FillPlaceholders("%2 after %1", {"a", "b"}), "b after a");
  // A value holding a placeholder is not filled again.
  EXPECT_EQ(FillPlaceholders("%1 and %2", {"%2", "x"}), "%2 and x");
  EXPECT_EQ(FillPlaceholders("no marks", {"a"}), "no marks");
}

TEST(TransferReport, OneLineForEveryOutcome) {
  TTransferFacts facts;
  facts.comNumber = 2;
  facts.device = "/dev/ttyUSB0";
  facts.bytes = 120;
  facts.milliseconds = 1530;
  facts.boards = {{4, 0}};
  TStatusLine line = TransferStatusLine(facts);
  EXPECT_TRUE(line.success);
  EXPECT_EQ(line.text, "Program sent to board 4 on COM2 (/dev/ttyUSB0), 120 bytes sent in 1.5 s.");

  // The second board of a pair failed: the line says both, and it is a failure.
  facts.boards = {{4, 0}, {5, 1}};
  line = TransferStatusLine(facts);
  EXPECT_FALSE(line.success);
  EXPECT_EQ(line.text, "Program sent to board 4 on COM2 (/dev/ttyUSB0), 120 bytes sent in 1.5 s. "
                       "Board 5 does not answer on COM2 (/dev/ttyUSB0).");

  // A refusal is not silence: the line gives the device layer's words for it.
  facts.boards = {{4, 0}, {5, 5, "the board refused function 16 (write multiple registers) with exception 2 (illegal data address)"}};
  EXPECT_EQ(TransferStatusLine(facts).text,
            "Program sent to board 4 on COM2 (/dev/ttyUSB0), 120 bytes sent in 1.5 s. Board 5 on COM2 (/dev/ttyUSB0): "
            "the board refused function 16 (write multiple registers) with exception 2 (illegal data address).");

  facts.command = TReportedTransfer::Read;
  facts.boards = {{4, 0}};
  EXPECT_EQ(TransferStatusLine(facts).text, "Program read from board 4 on COM2 (/dev/ttyUSB0), 120 bytes received in 1.5 s.");

  facts.command = TReportedTransfer::Clock;
  facts.boards = {{4, 0}, {5, 0}};
  line = TransferStatusLine(facts);
  EXPECT_TRUE(line.success);
  EXPECT_EQ(line.text, "Clock set on boards 4 and 5 on COM2 (/dev/ttyUSB0), 1.5 s.");

  facts.opened = false;
  facts.device.clear();
  facts.openReason = "/dev/ttyS1: permission denied";
  line = TransferStatusLine(facts);
  EXPECT_FALSE(line.success);
  EXPECT_EQ(line.text, "COM2 could not be opened: /dev/ttyS1: permission denied");
}
