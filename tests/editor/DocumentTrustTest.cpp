// The window never loses or silently changes a program: Save after a single
// change, the unsaved-work mark in the title, parameter cells that show what
// is sent, and files of another library that are not opened against the
// user's will.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <functional>

#include "WindowFixture.h"
#include "core/CommandCatalogue.h"
#include "core/DeviceLibrary.h"
#include "core/Translation.h"
#include "editor/model/GridRules.h"

using namespace banvero;
using namespace banvero::test;

namespace {

using Commands = std::vector<std::pair<int, std::string>>;

std::string WriteStringFile(const std::string& path, int library, const Commands& commands) {
  TStrokeArray document;
  document.SetLibrary(library);
  for (const auto& [code, text] : commands) document.Add(static_cast<std::uint8_t>(code), text);
  EXPECT_EQ(document.SaveToFile(0, path), 0);
  return path;
}

// What a file keeps of a document: empty running texts are not written, and
// effect texts come back padded to the line.
Commands Kept(const TStrokeArray& document) {
  Commands kept;
  for (int i = 0; i < document.Count(); ++i) {
    std::string text = document.GetStoredText(i);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (document.GetCode(i) == kRunningString && text.empty()) continue;
    kept.emplace_back(document.GetCode(i), text);
  }
  return kept;
}

Commands Reread(const std::string& path, int library) {
  TStrokeArray document;
  document.SetLibrary(library);
  EXPECT_EQ(document.LoadFromFile(0, path), 0);
  return Kept(document);
}

// The title as the desktop shows it, with the unsaved-work mark resolved.
std::string ShownTitle(TMainForm& form) { return form.windowHandle()->title().toStdString(); }

int CommandBoxIndex(TMainForm& form, int code) {
  QComboBox* box = form.CommandBox();
  for (int i = 0; i < box->count(); ++i) {
    if (box->itemData(i).toInt() == code) return i;
  }
  return -1;
}

}  // namespace

// Every single change after New, Open or Save enables Save File, and Save
// File (as Ctrl+S runs it) then writes exactly that change.
TEST_F(WindowTest, SaveFileWorksAfterOneChange) {
  struct Change {
    const char* name;
    std::function<void(TMainForm&)> apply;
    bool onEmptyDocument;
  };
  const std::string mergeFile = WriteStringFile(dir_.File("merge.$$$"), 0, {{kRunningString, "MERGED"}});
  const std::vector<Change> changes = {
      {"add", [](TMainForm& f) { f.AddNewCommand(); }, true},
      {"insert", [](TMainForm& f) { f.Grid(0)->MoveTo(1, 1); f.NewCommandAtPosition(); }, false},
      {"delete", [](TMainForm& f) { f.Grid(0)->MoveTo(1, 1); f.DeleteCurrentCommand(); }, false},
      {"move", [](TMainForm& f) { f.Document(0).Move(0, 1); }, false},
      {"code", [](TMainForm& f) {
         ASSERT_TRUE(f.Grid(0)->MoveTo(1, 1));
         ASSERT_TRUE(f.CommandBox()->isVisible());
         emit f.CommandBox()->activated(CommandBoxIndex(f, 13));
       }, false},
      {"text", [](TMainForm& f) { f.Grid(0)->MoveTo(2, 1); f.Grid(0)->TypeText("Z"); }, false},
      {"clear", [](TMainForm& f) { f.Grid(0)->MoveTo(2, 1); f.DeleteText(); }, false},
      {"merge", [this, mergeFile](TMainForm& f) { Choose(mergeFile); f.MergeFileClick(); }, true},
      {"paste", [](TMainForm& f) {
         f.Grid(0)->MoveTo(1, 2);
         f.CopyCurrentCommand();
         f.Grid(0)->MoveTo(1, 1);
         f.PasteCommand();
       }, false},
  };
  const std::vector<std::string> starts = {"new", "open", "save"};
  for (const std::string& start : starts) {
    for (const Change& change : changes) {
      if (start == "new" && !change.onEmptyDocument) continue;
      SCOPED_TRACE(start + " then " + change.name);
      const std::string file = dir_.File(start + "-" + change.name + ".$$$");
      TMainForm& form = Start();
      if (start == "open") {
        form.OpenFile(WriteStringFile(file, 0, {{kRunningString, "ONE"}, {13, "TWO"}}));
      } else if (start == "save") {
        form.Document(0).Add(kRunningString, "ONE");
        form.Document(0).Add(13, "TWO");
        Choose(file);
        form.Action("SaveFile")->trigger();
        ASSERT_FALSE(form.Document(0).Modified());
      }
      ASSERT_FALSE(form.Action("SaveFile")->isEnabled());
      ASSERT_FALSE(form.isWindowModified());

      change.apply(form);
      EXPECT_TRUE(form.Document(0).Modified());
      EXPECT_TRUE(form.Action("SaveFile")->isEnabled());
      EXPECT_TRUE(form.isWindowModified());

      if (start == "new") Choose(file);
      form.Action("SaveFile")->trigger();
      EXPECT_FALSE(form.Document(0).Modified());
      EXPECT_FALSE(form.Action("SaveFile")->isEnabled());
      EXPECT_FALSE(form.isWindowModified());
      EXPECT_EQ(Reread(file, 0), Kept(form.Document(0)));
      form_.reset();
    }
  }
}

TEST_F(WindowTest, TitleMarksUnsavedWorkOfEitherDocument) {
  Ini().WriteInteger("Common", "LastLibrary", 5);
  ASSERT_TRUE(IsDoubleBoard(5));
  // A name holding the mark's characters is shown as it is.
  const std::string file = dir_.File("odd [*] name.$$$");
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "UP");
  form.Document(1).Add(kRunningString, "DOWN");
  Choose(file);
  form.Action("SaveFile")->trigger();
  ASSERT_FALSE(form.isWindowModified());
  EXPECT_EQ(ShownTitle(form), "Banvero - " + file + " - Test");

  form.Document(1).Add(kRunningString, "MORE");
  EXPECT_TRUE(form.isWindowModified());
  EXPECT_EQ(ShownTitle(form), "Banvero - " + file + "* - Test");
  form.Action("SaveFile")->trigger();
  EXPECT_FALSE(form.isWindowModified());

  form.Document(1).Add(kRunningString, "AGAIN");
  ASSERT_TRUE(form.isWindowModified());
  form.OpenFile(file);  // reloading gives the file's program back
  EXPECT_FALSE(form.isWindowModified());
  ASSERT_EQ(form.Document(1).Count(), 1);  // the file joins running texts
  EXPECT_EQ(form.Document(1).GetStoredText(0), "DOWNMORE");

  form.Document(0).Add(kRunningString, "X");
  ASSERT_TRUE(form.isWindowModified());
  form.Document(0).ClearModified();
  form.Document(1).ClearModified();
  form.NewFileClick();
  EXPECT_FALSE(form.isWindowModified());
  EXPECT_EQ(ShownTitle(form), "Banvero - Test");
}

// A delay cell takes only what is sent, and a cell left half typed shows the value sent.
TEST_F(WindowTest, ParameterCellsShowWhatIsStoredAndSent) {
  TMainForm& form = Start();
  TStrokeArray& document = form.Document(0);
  document.Add(kDelayCode, "");
  document.Add(47, "5");
  document.Add(kRunningString, "HELLO");
  TsDrawGrid& grid = *form.Grid(0);
  QApplication::setActiveWindow(&form);

  ASSERT_TRUE(grid.MoveTo(2, 1));
  grid.TypeText("15-");
  EXPECT_EQ(document.GetStoredText(0), "15");
  EXPECT_EQ(grid.InplaceEditor()->text(), QStringLiteral("15"));
  EXPECT_TRUE(form.StatusMessageShown());
  EXPECT_EQ(form.StatusMessage().toStdString(), ParameterRule(kDelayCode));
  // Emptied and left, the delay shows the one second the board gets.
  QTest::keyClick(grid.InplaceEditor(), Qt::Key_Backspace);
  QTest::keyClick(grid.InplaceEditor(), Qt::Key_Backspace);
  ASSERT_EQ(document.GetStoredText(0), "");
  QTest::keyClick(grid.InplaceEditor(), Qt::Key_Return);
  EXPECT_FALSE(grid.EditorVisible());
  EXPECT_EQ(document.GetStoredText(0), "1");

  // A signed byte beyond 127 is refused; a lone minus left behind is 0.
  ASSERT_TRUE(grid.MoveTo(2, 2));
  ASSERT_TRUE(grid.ShowEditor());
  QTest::keyClick(grid.InplaceEditor(), Qt::Key_Backspace);
  grid.TypeText("128");
  EXPECT_EQ(document.GetStoredText(1), "12");
  QTest::keyClick(grid.InplaceEditor(), Qt::Key_Backspace);
  QTest::keyClick(grid.InplaceEditor(), Qt::Key_Backspace);
  grid.TypeText("-");
  grid.HideEditor();
  EXPECT_EQ(document.GetStoredText(1), "0");

  // A text command turned into a delay shows the delay it sends.
  ASSERT_TRUE(grid.MoveTo(1, 3));
  emit form.CommandBox()->activated(CommandBoxIndex(form, kDelayCode));
  EXPECT_EQ(document.GetCode(2), kDelayCode);
  EXPECT_EQ(document.GetStoredText(2), "1");
}

TEST_F(WindowTest, DecliningTheLibraryLeavesTheOpenDocumentAsItWas) {
  const std::string mine = WriteStringFile(dir_.File("mine.$$$"), 0, {{kRunningString, "MINE"}});
  const std::string other = WriteStringFile(dir_.File("other.$$$"), 2, {{kRunningString, std::string(40, 'W')}});
  TMainForm& form = Start();
  form.OpenFile(mine);
  form.Document(0).Add(13, "UNSAVED");
  presenter_.Answer(kMessageCancel);
  form.OpenFile(other);
  EXPECT_TRUE(Shown(16, LibraryName(2)));
  EXPECT_EQ(form.Library(), 0);
  EXPECT_EQ(form.FileName(), mine);
  EXPECT_EQ(Kept(form.Document(0)), (Commands{{kRunningString, "MINE"}, {13, "UNSAVED"}}));
  EXPECT_TRUE(form.Document(0).Modified());
  EXPECT_NE(form.StatusMessage().toStdString().find(LibraryName(2)), std::string::npos)
      << form.StatusMessage().toStdString();
  // Saving now writes the user's program under its own library, not the other file's.
  form.Action("SaveFile")->trigger();
  EXPECT_EQ(Reread(mine, 0), Kept(form.Document(0)));
  EXPECT_EQ(Reread(other, 2), (Commands{{kRunningString, std::string(40, 'W')}}));
}

TEST_F(WindowTest, OpenErrorsNameTheFile) {
  TMainForm& form = Start();
  const std::string missing = dir_.File("gone.$$$");
  form.OpenFile(missing);
  EXPECT_TRUE(Shown(3));
  EXPECT_NE(form.StatusMessage().toStdString().find(missing), std::string::npos) << form.StatusMessage().toStdString();

  // A double board's missing companion file is named too.
  Ini().WriteInteger("Common", "LastLibrary", 5);
  form_.reset();
  TMainForm& second = Start();
  const std::string pair = WriteStringFile(dir_.File("pair.$$$"), 5, {{kRunningString, "UP"}});
  presenter_.Forget();
  second.OpenFile(pair);
  EXPECT_TRUE(Shown(3));
  EXPECT_NE(second.StatusMessage().toStdString().find("pair.$$1"), std::string::npos)
      << second.StatusMessage().toStdString();
}
