// The Flash Sender's logic without a screen: lock, list, free-size line,
// commands with their questions and messages, progress and deferred close.
#include <gtest/gtest.h>

#include <cmath>
#include <chrono>
#include <filesystem>
#include <functional>

#include "FlashFixture.h"
#include "ScriptedDialogs.h"
#include "flash/ChainCheck.h"
#include "flash/FlashListing.h"
#include "support/TempDir.h"

using namespace banvero;
using namespace banvero::test;

namespace {

// Stands in for the screen. It counts the callbacks from the controller, so a test can tell how
// often the window was told to redraw or to close, and it can run test code in the middle of a
// command through onEvents.
class RecordingView : public TFlashView {
 public:
  int lists = 0, states = 0, progressChanges = 0, closes = 0, maxProgress = 0;
  std::vector<int> progress;
  std::function<void()> onEvents;
  // Stays null until Window has built the controller, so ProgressChanged checks it before reading
  // from it.
  TFlashController* controller = nullptr;

  void ListChanged() override { ++lists; }
  void StateChanged() override { ++states; }
  void ProgressChanged() override {
    ++progressChanges;
    // Keeps the highest step seen. The controller sets progress back to 0 when a command ends, so
    // the peak has to be caught while the command runs.
    if (controller != nullptr) maxProgress = std::max(maxProgress, controller->Progress());
  }
  void ProcessEvents() override {
    // The controller calls this while a command is working, so whatever the hook does here
    // re-enters the controller in mid-command, as a click or a close request would.
    if (onEvents) onEvents();
  }
  void CloseNow() override { ++closes; }
};

// One flash window without a screen, with its own temporary folder and module image. The member
// order matters: image is made from dir, and the controller comes last so that it is destroyed
// first, while the dialogs, the view and the folder it works with still exist.
struct Window {
  TempDir dir;
  std::string image = dir.File("module.img");
  ScriptedDialogs dialogs;
  RecordingView view;
  std::vector<std::string> savedFolders;
  std::unique_ptr<TFlashController> controller;

  // An empty moduleSpec means a simulated module on this window's own image. The module is opened
  // inside the constructor, so no scripted answer can be queued for a question asked at opening; a
  // test that needs one starts with "none" and calls Open again itself.
  explicit Window(int language = 0, bool hosted = false, std::string moduleSpec = "") {
    TFlashSetup setup;
    setup.Language = language;
    setup.Hosted = hosted;
    setup.LastFolder = dir.Path().string();
    // The lambda holds this, so a Window must stay where it was built.
    setup.SaveLastFolder = [this](const std::string& folder) { savedFolders.push_back(folder); };
    controller = std::make_unique<TFlashController>(setup, dialogs, view);
    view.controller = controller.get();
    TModuleSpec spec;
    std::string error;
    // EXPECT and not ASSERT, because the ASSERT macros return from the function and cannot be used
    // in a constructor.
    EXPECT_TRUE(ParseModuleSpec(moduleSpec.empty() ? "sim:" + image + ",busy=0" : moduleSpec, spec, error)) << error;
    controller->Open(OpenFlashModule(spec, false, TFatOpening::ReadOnly));  // as the window opens it
  }
  // Writes size copies of fill into the temporary folder and returns the path, ready for Store.
  // Using a name again replaces the earlier file on disk, not the one on the module.
  std::string File(const std::string& name, std::size_t size, char fill = 'x') {
    return dir.Write(name, std::string(size, fill));
  }
  // The path must be queued before StoreFile runs, because the scripted dialog hands it out during
  // that call. Questions that the store raises take their answers from dialogs.answers, which the
  // test fills beforehand.
  void Store(const std::string& path) {
    dialogs.files.push_back(path);
    controller->StoreFile();
  }
  // The names as the window lists them, in table order, so a comparison checks the order of the
  // files as well as which ones are there.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TListedFile& file : controller->Files()) names.push_back(ListedName(file.Entry));
    return names;
  }
};

}  // namespace

TEST(FlashWindowLogic, WithoutAModuleTheWindowStaysLocked) {
  TempDir dir;
  // The port is a path in the empty temporary folder, so opening the driver fails. The window is
  // hosted, so the buttons checked below are off because of the lock and not because it stands
  // alone.
  Window w(0, true, "ppdev:" + dir.File("parport7"));
  ASSERT_EQ(w.dialogs.messages.size(), 1u);
  // With start position 0, rfind can match only at the very beginning, so this checks the prefix
  // and leaves the rest of the message free.
  EXPECT_EQ(w.dialogs.messages[0].text.rfind("Can`t Initialize Driver", 0), 0u);
  EXPECT_EQ(w.dialogs.messages[0].caption, "Error");
  EXPECT_TRUE(w.controller->Locked());
  for (int b = 1; b <= 7; ++b) EXPECT_FALSE(w.controller->ButtonEnabled(static_cast<TFlashButton>(b))) << b;
  EXPECT_EQ(w.controller->FreeSizeLine(), "Flash-Module Free Size: 0 Bytes.");
  // The heading row and one empty row: the grid keeps a row below its heading even when there is
  // nothing to list.
  EXPECT_EQ(w.controller->RowCount(), 2);
  // A path is waiting, so a store that got past the lock would have a file to work with.
  w.dialogs.files.push_back(w.File("a.txt", 10));
  w.controller->StoreFile();
  w.controller->PackSpace();
  EXPECT_EQ(w.dialogs.folders.size(), 0u);  // no dialog opened
  EXPECT_EQ(w.dialogs.messages.size(), 1u);
}

// A build without a parallel-port driver (Windows) says so and how to use a
// simulated module, instead of reporting a driver fault.
TEST(FlashWindowLogic, WithoutAPortDriverTheWindowSaysItWorksWithSimulatedModules) {
  struct TCase {
    int language;
    const char* says;
  };
  for (const TCase& c : {TCase{0, "has no parallel-port driver"}, TCase{kRussian, "нет драйвера параллельного порта"}}) {
    ScriptedDialogs dialogs;
    RecordingView view;
    TFlashSetup setup;
    setup.Language = c.language;
    // Built by hand and not through Window, whose constructor would open the module before
    // NoPortDriver could be set.
    TFlashController controller(setup, dialogs, view);
    TModuleSpec spec;
    std::string error;
    ASSERT_TRUE(ParseModuleSpec("none", spec, error));
    TOpenedModule module = OpenFlashModule(spec, false);
    // Setting the flag here lets the test run on every platform, whether or not it has a port
    // driver.
    module.NoPortDriver = true;  // as the Windows build reports a real port
    controller.Open(std::move(module));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const ShownMessage& shown = dialogs.messages[0];
    EXPECT_NE(shown.text.find(c.says), std::string::npos) << shown.text;
    EXPECT_NE(shown.text.find("Module=sim:"), std::string::npos) << shown.text;
    EXPECT_EQ(shown.text.find("Initialize Driver"), std::string::npos) << shown.text;
    EXPECT_EQ(shown.icon, TFlashIcon::Information);
    EXPECT_TRUE(controller.Locked());
  }
}

TEST(FlashWindowLogic, OpensUnlockedWithTheFreeSizeAndCaption) {
  Window w;
  EXPECT_TRUE(w.dialogs.messages.empty());
  EXPECT_FALSE(w.controller->Locked());
  EXPECT_EQ(w.controller->Caption(), "Flash Sender (LPT1 0x378)");
  // The chip holds 264 * 1024 = 270336 bytes and an empty table takes the first 9, which leaves
  // 270327.
  EXPECT_EQ(w.controller->FreeSizeLine(), "Flash-Module Free Size: 270327 Bytes.");
  EXPECT_TRUE(w.controller->ButtonEnabled(TFlashButton::Store));
  EXPECT_FALSE(w.controller->ButtonEnabled(TFlashButton::ToFlash));  // stand-alone
  EXPECT_EQ(w.controller->CellText(0, 1), "FileName:");
  EXPECT_EQ(w.controller->CellText(0, 4), "CRC-16");
  // Row 0 holds the headings. Row 1 of an empty module is numbered but has no name.
  EXPECT_EQ(w.controller->CellText(1, 0), "1");
  EXPECT_EQ(w.controller->CellText(1, 1), "");
}

TEST(FlashWindowLogic, StoreAsksFromThe3997thByteOn) {
  struct Case {
    std::size_t size;
    bool asks;
    TFlashAnswer answer;
    bool stored;
  };
  // One size just below the limit, the first size that asks with both answers, and one size beyond
  // it. A new Window per case keeps the counts apart.
  const Case cases[] = {{3996, false, TFlashAnswer::Ok, true},
                        {3997, true, TFlashAnswer::Ok, true},
                        {3997, true, TFlashAnswer::Cancel, false},
                        {4001, true, TFlashAnswer::Ok, true}};
  for (const Case& c : cases) {
    Window w(0, true);
    // Queued for the case that should not ask as well; there the message count shows that no
    // question came up.
    w.dialogs.answers.push_back(c.answer);
    w.Store(w.File("big.$$$", c.size));
    EXPECT_EQ(w.dialogs.messages.size(), c.asks ? 1u : 0u) << c.size;
    if (c.asks) {
      EXPECT_EQ(w.dialogs.messages[0].caption, "Warning");
      EXPECT_EQ(w.dialogs.messages[0].buttons, TFlashButtons::OkCancel);
    }
    EXPECT_EQ(w.controller->Files().size(), c.stored ? 1u : 0u) << c.size;
    // Hosted: the folder is kept even when the warning was cancelled.
    EXPECT_EQ(w.savedFolders, std::vector<std::string>{w.dir.Path().string()}) << c.size;
    // Cancelling has to release the lock and reset the progress just as a finished store does, or
    // the window would stay unusable.
    EXPECT_FALSE(w.controller->Locked());
    EXPECT_EQ(w.controller->Progress(), 0);
  }
}

TEST(FlashWindowLogic, StandAloneWindowDoesNotWriteTheLastFolder) {
  Window w;
  w.Store(w.File("one.txt", 10));
  EXPECT_EQ(w.controller->Files().size(), 1u);
  EXPECT_TRUE(w.savedFolders.empty());
  w.dialogs.files.push_back("");  // cancelled dialog
  w.controller->StoreFile();
  EXPECT_EQ(w.controller->Files().size(), 1u);
}

TEST(FlashWindowLogic, AlreadyStoredNameIsRefusedAndLetterCaseCounts) {
  Window w;
  w.Store(w.File("test.txt", 10));
  const std::string before = ReadBytes(w.image);
  // The second file has another size and other content, so it is the name alone that gets it
  // refused. The image is compared byte for byte to show that the refusal wrote nothing.
  w.Store(w.File("test.txt", 20, 'y'));
  ASSERT_EQ(w.dialogs.messages.size(), 1u);
  EXPECT_EQ(w.dialogs.messages[0].text, "File already exists in FLASH. Rename file and try again.");
  EXPECT_EQ(w.dialogs.messages[0].caption, "Flash-Module Error");
  EXPECT_EQ(ReadBytes(w.image), before);
  w.Store(w.File("TEST.TXT", 5));
  EXPECT_EQ(w.Names(), (std::vector<std::string>{"test.txt", "TEST.TXT"}));
}

TEST(FlashWindowLogic, DeleteAsksThenPacks) {
  Window w;
  w.Store(w.File("a.txt", 100));
  w.Store(w.File("b.txt", 200));
  w.Store(w.File("c.txt", 300));
  // Rows count from 1, as in the grid, so this asks about b.txt. With no answer queued the
  // scripted dialog does not confirm, and the list stays as it is.
  w.controller->DeleteFile(2);  // no answer: No
  ASSERT_EQ(w.dialogs.messages.size(), 1u);
  EXPECT_EQ(w.dialogs.messages[0].text, "Delete File \"b.txt\" from FLASH-Module?");
  EXPECT_EQ(w.dialogs.messages[0].caption, "Confirmation");
  EXPECT_EQ(w.dialogs.messages[0].buttons, TFlashButtons::YesNo);
  EXPECT_EQ(w.controller->Files().size(), 3u);

  w.dialogs.answers.push_back(TFlashAnswer::Yes);
  // Removing the first file leaves a gap at the start, which the pack that follows closes: b.txt
  // moves down to address 9, right behind the table's first 9 bytes.
  w.controller->DeleteFile(1);
  EXPECT_EQ(w.Names(), (std::vector<std::string>{"b.txt", "c.txt"}));
  EXPECT_EQ(w.controller->Files()[0].Address, 9);  // packed
  // A stored file takes 34 bytes on top of its content, so 200 and 300 bytes become 234 and 334.
  // Free space is then 270336 - 9 - 234 - 334 = 269759.
  EXPECT_EQ(w.controller->FreeSizeLine(),
            "Flash-Module Free Size: " + std::to_string(264 * 1024 - 9 - 234 - 334) + " Bytes.");
  // Two files are left, so row 3 lies past the end. The message count stays at 2, which shows that
  // the row is checked before the question is asked.
  w.controller->DeleteFile(3);  // no such row: nothing
  EXPECT_EQ(w.dialogs.messages.size(), 2u);
}

TEST(FlashWindowLogic, UnpackRestoresAndTellsAboutDamagedData) {
  Window w(0, true);
  const std::string source = w.File("data.bin", 600, 'q');
  w.Store(source);
  // Storing has already noted the folder once; clearing the list makes the check below count only
  // what UnpackFile saves.
  w.savedFolders.clear();
  const std::string target = w.dir.File("restored.bin");
  w.dialogs.files.push_back(target);
  w.controller->UnpackFile(1);
  EXPECT_EQ(w.dialogs.offeredNames, std::vector<std::string>{"data.bin"});
  EXPECT_EQ(ReadBytes(target), std::string(600, 'q'));
  EXPECT_TRUE(w.dialogs.messages.empty());
  EXPECT_EQ(w.savedFolders, std::vector<std::string>{w.dir.Path().string()});

  // Changes one content byte behind the table's back, so the stored CRC no longer fits. The
  // content starts at 9 + 34 = 43, which makes address 100 byte 57 of the file.
  ASSERT_TRUE(w.controller->Table()->Mem().WriteData(std::vector<std::uint8_t>{'!'}, 0, 100));
  w.dialogs.files.push_back(w.dir.File("again.bin"));
  w.controller->UnpackFile(1);
  ASSERT_EQ(w.dialogs.messages.size(), 1u);
  EXPECT_NE(w.dialogs.messages[0].text.find("does not match the CRC"), std::string::npos);
  // The damaged file is still written out, wrong byte included; the message warns but does not
  // hold the data back.
  EXPECT_EQ(ReadBytes(w.dir.File("again.bin"))[100 - 43], '!');

  // The folder does not exist, so the file cannot be created. The stored data is still damaged,
  // yet just one message is added, and it is about the write.
  w.dialogs.files.push_back(w.dir.File("missing-folder/x.bin"));
  w.controller->UnpackFile(1);
  ASSERT_EQ(w.dialogs.messages.size(), 2u);
  EXPECT_NE(w.dialogs.messages[1].text.find("Cannot write"), std::string::npos);
  EXPECT_FALSE(w.controller->Locked());
}

TEST(FlashWindowLogic, FullModuleStaysUsable) {
  Window w(0, false, "");
  w.Store(w.File("first", 100));
  w.dialogs.answers.push_back(TFlashAnswer::Ok);  // the size question
  // Fills the module to the last byte: 9 for the table, 134 for the first file, 34 for this entry
  // and 270159 of content add up to 270336.
  w.Store(w.File("rest", 264 * 1024 - 9 - 134 - 34));
  ASSERT_EQ(w.controller->Files().size(), 2u);
  EXPECT_EQ(w.controller->FreeSizeLine(), "Flash-Module Free Size: 0 Bytes.");
  w.Store(w.File("more", 1));
  // The first message is the size question for "rest"; the second is the refusal of the one-byte
  // file.
  ASSERT_EQ(w.dialogs.messages.size(), 2u);
  EXPECT_EQ(w.dialogs.messages[1].text.rfind("Not enought space in FLASH.", 0), 0u);
  // The image counts as busy while a module holds it, so the first controller must go before the
  // second window opens it. The variable w itself has to stay, because its temporary folder
  // contains the image.
  w.controller.reset();
  Window again(0, false, "sim:" + w.image + ",busy=0");
  EXPECT_FALSE(again.controller->Locked());
  again.dialogs.answers.push_back(TFlashAnswer::Yes);
  // Deleting also packs, so this shows that a module without a free byte can be opened again and
  // made smaller.
  again.controller->DeleteFile(1);
  EXPECT_EQ(again.controller->Files().size(), 1u);
}

TEST(FlashWindowLogic, DroppedFilesAreStoredWithoutTheSizeQuestion) {
  Window w;
  const std::string big = w.File("big.$$$", 5000);
  const std::string small = w.File("small.$$$", 10);
  // The second small.$$$ is refused as already stored and gone.$$$ cannot be read. Each gets its
  // own message, so the first failure does not end the run. A size question for the 5000-byte file
  // would show up as a third message.
  w.controller->DropFiles({big, small, small, w.dir.File("gone.$$$")});
  EXPECT_EQ(w.Names(), (std::vector<std::string>{"big.$$$", "small.$$$"}));
  ASSERT_EQ(w.dialogs.messages.size(), 2u);
  EXPECT_EQ(w.dialogs.messages[0].text, "File already exists in FLASH. Rename file and try again.");
  EXPECT_NE(w.dialogs.messages[1].text.find("gone.$$$"), std::string::npos);
}

TEST(FlashWindowLogic, ClearAllAsksAndFormats) {
  Window w;
  w.Store(w.File("a", 10));
  // No answer is queued, so this first call must leave the file in place; the second one is
  // confirmed.
  w.controller->ClearAll();
  EXPECT_EQ(w.dialogs.messages.back().caption, "Confifmation");
  EXPECT_EQ(w.controller->Files().size(), 1u);
  w.dialogs.answers.push_back(TFlashAnswer::Yes);
  w.controller->ClearAll();
  EXPECT_TRUE(w.controller->Files().empty());
  EXPECT_EQ(w.controller->FreeSizeLine(), "Flash-Module Free Size: 270327 Bytes.");
}

TEST(FlashWindowLogic, CloseWhileTheClearAllQuestionIsUpWaitsForTheAnswer) {
  // A close request (StopFlash) may arrive while the question is shown; the
  // window closes as it would, and the table is gone only once it may be.
  for (const TFlashAnswer answer : {TFlashAnswer::Yes, TFlashAnswer::No}) {
    Window w;
    w.Store(w.File("a", 10));
    // Starts as true so that the test fails if the hook never runs.
    bool closedAtOnce = true;
    w.dialogs.onMessage = [&] {
      // False means that the close has been put off. Close may be called by the requester only
      // after true, because the command on the stack still uses the table.
      closedAtOnce = w.controller->RequestClose();
      if (closedAtOnce) w.controller->Close();
    };
    w.dialogs.answers.push_back(answer);
    w.controller->ClearAll();
    EXPECT_FALSE(closedAtOnce);
    ASSERT_NE(w.controller->Table(), nullptr);
    EXPECT_EQ(w.controller->Files().size(), answer == TFlashAnswer::Yes ? 0u : 1u);
    // The controller remembers the request and calls CloseNow once when the command is over,
    // whichever answer was given. With nothing running, RequestClose then agrees at once.
    EXPECT_EQ(w.view.closes, 1);
    EXPECT_TRUE(w.controller->RequestClose());
  }
}

TEST(FlashWindowLogic, EditorTransferOnlyWhenHosted) {
  Window standAlone;
  // Stand-alone there is no editor to exchange with, so the command does nothing and shows
  // nothing.
  standAlone.controller->EditorTransfer();
  EXPECT_TRUE(standAlone.dialogs.messages.empty());
  Window hosted(0, true);
  EXPECT_TRUE(hosted.controller->ButtonEnabled(TFlashButton::FromFlash));
  hosted.controller->EditorTransfer();
  ASSERT_EQ(hosted.dialogs.messages.size(), 1u);
  EXPECT_EQ(hosted.dialogs.messages[0].text, "Function under Construction yet. Sorry.");
  EXPECT_EQ(hosted.dialogs.messages[0].caption, "Information");
  EXPECT_EQ(hosted.dialogs.messages[0].icon, TFlashIcon::Information);
}

TEST(FlashWindowLogic, RussianTexts) {
  Window w(kRussian);
  EXPECT_EQ(w.controller->CellText(0, 1), "Имя файла:");
  EXPECT_EQ(w.controller->CellText(0, 2), "Размер:");
  EXPECT_EQ(w.controller->CellText(0, 3), "Дата:");
  EXPECT_EQ(w.controller->FreeSizeLine(), "Свободное место на Flash-Модуле: 270327 Байт.");
  w.Store(w.File("Прайс.$$$", 10));
  EXPECT_EQ(w.Names(), std::vector<std::string>{"Прайс.$$$"});
  w.controller->DeleteFile(1);
  EXPECT_EQ(w.dialogs.messages.back().text, "Удалить файл \"Прайс.$$$\" из модуля?");
  EXPECT_EQ(w.dialogs.messages.back().caption, "Подтверждение");
  // The delete question above was not confirmed, so the file is still there and the same name is
  // refused. That brings up the error caption.
  w.Store(w.File("Прайс.$$$", 10));
  EXPECT_EQ(w.dialogs.messages.back().caption, "Ошибка Flash-Модуля");
}

TEST(FlashWindowLogic, GridCells) {
  Window w;
  // Stored through the table and not through StoreFile, so the test can pass NaN as the stamp, a
  // value that holds no date. The controller's list shows the entry all the same.
  ASSERT_EQ(w.controller->Table()->StoreNamed(std::vector<std::uint8_t>(3, 1), "CRC.BIN", std::nan("")), kFatDone);
  ASSERT_EQ(w.controller->Files().size(), 1u);
  EXPECT_EQ(w.controller->CellText(1, 0), "1");
  EXPECT_EQ(w.controller->CellText(1, 1), "CRC.BIN");
  EXPECT_EQ(w.controller->CellText(1, 2), "3");
  EXPECT_FALSE(w.controller->CellText(1, 3).empty());  // no date in the stamp: the current time
  // The CRC is shown as four upper-case hex digits with leading zeros, followed by H.
  EXPECT_EQ(CrcText(0x00AB), "00ABH");
  EXPECT_EQ(CrcText(0x4B37), "4B37H");
  // The same count as for an empty module, since the first file takes over the empty row.
  EXPECT_EQ(w.controller->RowCount(), 2);
}

TEST(FlashWindowLogic, ProgressStepsWrapAndCloseWaitsForTheCommand) {
  Window w;
  int requests = 0;
  w.view.onEvents = [&] {
    // The counter goes up only while a command runs, so the close is requested exactly once, at
    // the first event pass inside the store. The answer must be false, as the store is not
    // finished.
    if (w.controller->CommandRunning() && requests++ == 0) {
      EXPECT_FALSE(w.controller->RequestClose());
    }
    w.controller->StoreFile();  // locked meanwhile: ignored
  };
  w.dialogs.answers.push_back(TFlashAnswer::Ok);  // the size question
  w.Store(w.File("long.bin", 264 * 60));
  EXPECT_EQ(w.controller->Files().size(), 1u);
  EXPECT_EQ(w.view.maxProgress, kProgressSteps - 1);  // 60 pages: wrapped once
  EXPECT_EQ(w.controller->Progress(), 0);
  EXPECT_EQ(w.view.closes, 1);
  // Just the first StoreFile opened a dialog. The calls made from the event hook stopped at the
  // lock; otherwise each would have asked for a file in the middle of the write.
  EXPECT_EQ(w.dialogs.folders.size(), 1u);
  EXPECT_TRUE(w.controller->RequestClose());
}

// An unreadable first entry is named; nothing is written until Repair is
// chosen, which keeps the file behind it.
TEST(FlashWindowLogic, GarbageFirstEntryIsNamedAndDroppedOnlyByRepair) {
  for (const bool repair : {false, true}) {
    TempDir dir;
    const std::string image = dir.File("m.img");
    {
      // The inner block releases the table and the module before the image is altered and opened
      // by the window.
      auto module = MakeModule(0x90, image);
      auto fat = MakeFat(*module);
      // A takes 5 + 34 = 39 bytes from address 9, so B starts at 48 and takes 7 + 34 = 41. The
      // addresses and the free size checked below rest on these numbers.
      ASSERT_EQ(fat->StoreNamed(Pattern(5, 1), "A", 1.0), kFatDone);
      ASSERT_EQ(fat->StoreNamed(Pattern(7, 2), "B", 2.0), kFatDone);
    }
    // More than the chip holds; its data position and link are still plausible.
    AlterFirstEntry(image, 0x90, [](TFileEntry& entry) { entry.Size = 300000; });
    const std::string before = ReadBytes(image);
    Window w(0, false, "none");  // the answer must be there before the damaged module opens
    // Drops what the opening with "none" may have shown, so that message 0 is the one about the
    // damaged entry.
    w.dialogs.messages.clear();
    if (repair) w.dialogs.answers.push_back(TFlashAnswer::Repair);
    TModuleSpec spec;
    std::string error;
    ASSERT_TRUE(ParseModuleSpec("sim:" + image + ",busy=0", spec, error)) << error;
    w.controller->Open(OpenFlashModule(spec, false, TFatOpening::ReadOnly));
    ASSERT_GE(w.dialogs.messages.size(), 1u);
    EXPECT_NE(w.dialogs.messages[0].text.find("entry 1: its size is 300000"), std::string::npos)
        << w.dialogs.messages[0].text;
    if (!repair) {
      // Without Repair the window gives the module up and asks to be closed. The image is compared
      // after Close, so a write while closing would be noticed too.
      EXPECT_EQ(w.view.closes, 1);
      EXPECT_FALSE(w.controller->HasModule());
      EXPECT_TRUE(w.controller->Locked());
      w.controller->Close();
      EXPECT_EQ(ReadBytes(image), before);
      continue;
    }
    EXPECT_EQ(w.view.closes, 0);
    EXPECT_EQ(w.Names(), std::vector<std::string>{"B"});  // the file behind it stays
    // B was reached only through A's entry: the repair found it on the module.
    ASSERT_EQ(w.dialogs.messages.size(), 3u);
    EXPECT_NE(w.dialogs.messages[1].text.find("found them on the module and lists them again: B"), std::string::npos)
        << w.dialogs.messages[1].text;
    EXPECT_NE(w.dialogs.messages[2].text.find("could not keep these files: A (its entry is damaged: its size is 300000"),
              std::string::npos)
        << w.dialogs.messages[2].text;
    // The 39 bytes of A still count as used, because the repair unlinks the entry but does not
    // pack: 270336 - 89 = 270247. B therefore keeps its address 48 and becomes the first entry.
    EXPECT_EQ(w.controller->FreeSizeLine(),
              "Flash-Module Free Size: " + std::to_string(270336 - (9 + 39 + 41)) + " Bytes.");
    EXPECT_EQ(w.controller->Table()->FirstEntryAddress(), 9 + 39);
  }
}

// A list that loops is named at opening; the repair ends it and the
// commands work again.
TEST(FlashWindowLogic, LoopingTableIsNamedAtOpenAndRepairEndsIt) {
  TempDir dir;
  const std::string image = dir.File("m.img");
  {
    auto module = MakeModule(0x90, image);
    auto fat = MakeFat(*module);
    ASSERT_EQ(fat->StoreNamed(Pattern(5, 1), "A", 1.0), kFatDone);
  }
  // Address 9 is where the first entry itself lies, so its link points back to it and a walk along
  // the list would never end.
  AlterFirstEntry(image, 0x90, [](TFileEntry& entry) { entry.NextOffset = 9; });
  Window w(0, false, "none");
  w.dialogs.messages.clear();
  w.dialogs.answers.push_back(TFlashAnswer::Repair);
  TModuleSpec spec;
  std::string error;
  ASSERT_TRUE(ParseModuleSpec("sim:" + image + ",busy=0", spec, error)) << error;
  w.controller->Open(OpenFlashModule(spec, false, TFatOpening::ReadOnly));
  // One message, the question itself: A is intact apart from its link, so the repair has no lost
  // or recovered files to report.
  ASSERT_EQ(w.dialogs.messages.size(), 1u);
  EXPECT_NE(w.dialogs.messages[0].text.find("entry 1: its link leads back to entry 1"), std::string::npos)
      << w.dialogs.messages[0].text;
  EXPECT_EQ(w.Names(), std::vector<std::string>{"A"});
  w.controller->PackSpace();
  EXPECT_EQ(w.dialogs.messages.size(), 1u);  // nothing left to complain about
  TChainDamage damage;
  EXPECT_TRUE(CheckChain(*w.controller->Table(), damage)) << damage.Problem;
}

TEST(FlashWindowLogic, ClearAllDefaultsToNoAndSaysWhatIsLost) {
  Window w;
  w.Store(w.File("a", 10));
  w.Store(w.File("b", 10));
  w.controller->ClearAll();
  ASSERT_FALSE(w.dialogs.messages.empty());
  // A reference into the message list, valid only until another message is added, so nothing that
  // may show a dialog can come before its last use.
  const ShownMessage& question = w.dialogs.messages.back();
  EXPECT_EQ(question.buttons, TFlashButtons::YesNoDefaultNo);
  EXPECT_NE(question.text.find("2 files on the module will be lost."), std::string::npos) << question.text;
  EXPECT_EQ(w.controller->Files().size(), 2u);
}

TEST(FlashWindowLogic, WithoutAModuleClearAllSaysSoAndLookAgainFindsAPluggedInModule) {
  TempDir dir;
  const std::string image = dir.File("m.img");
  auto holder = MakeModule(0x90, image);  // the image is busy: the window finds no module
  Window w(0, false, "sim:" + image + ",busy=0");
  TModuleSpec spec;
  std::string error;
  ASSERT_TRUE(ParseModuleSpec("sim:" + image + ",busy=0", spec, error));
  // The spec is captured by value, so the callback does not depend on the local variable.
  // LookAgain uses it to try the same image again.
  w.controller->SetReopen([spec] { return OpenFlashModule(spec, false); });
  EXPECT_FALSE(w.controller->HasModule());
  // Opening the busy image has already left messages, so the checks compare with this count and
  // not with zero.
  const std::size_t shown = w.dialogs.messages.size();
  w.controller->ClearAll();
  ASSERT_EQ(w.dialogs.messages.size(), shown + 1);
  EXPECT_NE(w.dialogs.messages.back().text.find("No FLASH-Module was found"), std::string::npos);
  EXPECT_EQ(w.dialogs.messages.back().buttons, TFlashButtons::Ok);

  w.controller->LookAgain();  // still busy
  EXPECT_FALSE(w.controller->HasModule());
  EXPECT_TRUE(w.controller->Locked());
  holder.reset();  // "plugged in"
  const std::size_t before = w.dialogs.messages.size();
  w.controller->LookAgain();
  EXPECT_TRUE(w.controller->HasModule());
  EXPECT_FALSE(w.controller->Locked());
  EXPECT_EQ(w.dialogs.messages.size(), before);
  EXPECT_EQ(w.controller->FreeSizeLine(), "Flash-Module Free Size: 270327 Bytes.");
  w.Store(w.File("a", 10));
  EXPECT_EQ(w.Names(), std::vector<std::string>{"a"});
}

TEST(FlashWindowLogic, RestoreAndDeleteActOnTheChosenRowWhenStampsAreEqual) {
  Window w;
  TSerialFat& fat = *w.controller->Table();
  // Both files get the stamp 5.0. The table's own DeleteFile takes a stamp, which cannot tell
  // these two apart, so the controller has to find the file by its row. Choosing row 2 would
  // otherwise hit ONE.BIN.
  ASSERT_EQ(fat.StoreNamed(Pattern(20, 1), "ONE.BIN", 5.0), kFatDone);
  ASSERT_EQ(fat.StoreNamed(Pattern(30, 2), "TWO.BIN", 5.0), kFatDone);
  ASSERT_EQ(w.controller->Files().size(), 2u);
  w.dialogs.files.push_back(w.dir.File("two"));
  w.controller->UnpackFile(2);
  const std::vector<std::uint8_t> two = Pattern(30, 2);
  EXPECT_EQ(ReadBytes(w.dir.File("two")), std::string(two.begin(), two.end()));
  w.dialogs.answers.push_back(TFlashAnswer::Yes);
  w.controller->DeleteFile(2);
  EXPECT_EQ(w.Names(), std::vector<std::string>{"ONE.BIN"});
}

TEST(FlashWindowLogic, VerifyMarksFilesThatNoLongerMatchTheirCrc) {
  Window w;
  w.Store(w.File("a", 10));
  w.Store(w.File("b", 10));
  w.controller->VerifyFiles();
  EXPECT_EQ(w.dialogs.messages.back().text, "Every file on the FLASH-Module matches its CRC.");
  EXPECT_FALSE(w.controller->FileDamaged(1));
  // Address 90 is 9 for the table, 44 for all of a, 34 for the entry of b and 3 into its content:
  // the fourth byte of b changes from x to Z, and a stays whole.
  ASSERT_TRUE(w.controller->Table()->Mem().WriteData(std::vector<std::uint8_t>{'Z'}, 0, 9 + 44 + 34 + 3));
  w.controller->VerifyFiles();
  EXPECT_NE(w.dialogs.messages.back().text.find(": b"), std::string::npos) << w.dialogs.messages.back().text;
  EXPECT_FALSE(w.controller->FileDamaged(1));
  EXPECT_TRUE(w.controller->FileDamaged(2));
}

TEST(FlashWindowLogic, LongNamesSharingSixLettersGetTheirOwnNumbers) {
  Window w;
  // A long name is listed as its first six letters in upper case, a tilde and a number. The number
  // goes up while the name is taken, so both files can be stored.
  w.Store(w.File("Programme one.txt", 10));
  w.Store(w.File("Programme two.txt", 10));
  // Written again after it was stored: a changed file, even with the same bytes.
  w.Store(w.File("Programme two.txt", 10));
  EXPECT_EQ(w.Names(), (std::vector<std::string>{"PROGRA~1.TXT", "PROGRA~2.TXT", "PROGRA~3.TXT"}));
}

// A long-named file stored again unchanged is refused, naming its copy; files
// that only share the first letters, or differ in content, are stored.
TEST(FlashWindowLogic, TheSameLongNamedFileIsNotStoredTwice) {
  Window w;
  // Sets the file's time back an hour so that it is older than its stored copy. A file written
  // after the store counts as changed and would be stored again, even with equal bytes.
  const auto settled = [](const std::string& path) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    return path;
  };
  const std::string report = settled(w.File("Monthly report.txt", 20));
  w.Store(report);
  w.Store(settled(w.File("Monthly reminder.txt", 20, 'y')));  // same stem, other content
  // Numbers are counted per extension, so the DOC file starts again at 1.
  w.Store(settled(w.File("Monthly report.doc", 20)));         // same stem and bytes, other extension
  ASSERT_EQ(w.Names(), (std::vector<std::string>{"MONTHL~1.TXT", "MONTHL~2.TXT", "MONTHL~1.DOC"}));
  w.dialogs.messages.clear();
  // Same path, old time, same bytes: all that is needed for the refusal, which names the copy on
  // the module.
  w.Store(report);
  EXPECT_EQ(w.controller->Files().size(), 3u);
  ASSERT_EQ(w.dialogs.messages.size(), 1u);
  EXPECT_EQ(w.dialogs.messages[0].text,
            "This file is already on the Flash-Module as MONTHL~1.TXT (same name, size and content).");
  // Changed by one byte (and so written now): a new version, stored.
  w.Store(w.File("Monthly report.txt", 21));
  EXPECT_EQ(w.controller->Files().size(), 4u);
}

// On a nearly full module a pack has no room for spare copies: the window
// says so before (Enter answers No) and after, as the command line does.
TEST(FlashWindowLogic, PackWithoutRoomForSpareCopiesAsksFirstAndTellsAfter) {
  TempDir dir;
  const std::string image = dir.File("m.img");
  {
    auto module = MakeModule(0x90, image);
    auto fat = MakeFat(*module);
    ASSERT_EQ(fat->StoreNamed(Pattern(30, 1), "A", 1.0), kFatDone);
    ASSERT_EQ(fat->StoreNamed(Pattern(30, 2), "B", 2.0), kFatDone);
    ASSERT_EQ(fat->StoreNamed(Pattern(400, 3), "C", 3.0), kFatDone);
    // FreeSize includes the 34 bytes of the next entry, so subtracting them makes D fill the
    // module exactly.
    ASSERT_EQ(fat->StoreNamed(Pattern(static_cast<std::size_t>(fat->FreeSize() - 34), 4), "D", 4.0), kFatDone);
    // Deleting by stamp through the table does not pack, so A's 30 + 34 = 64 bytes stay as a gap.
    // B also needs 64 and fits into it whole; C with 434 bytes and D do not, which is why the
    // question names just those two.
    ASSERT_EQ(fat->DeleteFile(1.0), kFatDone);  // a gap the pack closes
  }
  Window w(0, false, "sim:" + image + ",busy=0");
  ASSERT_EQ(w.controller->Files().size(), 3u);
  const std::string before = ReadBytes(image);
  w.controller->PackSpace();  // no answer: No
  ASSERT_EQ(w.dialogs.messages.size(), 1u);
  EXPECT_EQ(w.dialogs.messages[0].text,
            "There is no room on the module for a spare copy of C, D: packing moves them in place. Should the power "
            "fail while one of them moves, that file is lost; every other file stays.\nPack anyway?");
  EXPECT_EQ(w.dialogs.messages[0].buttons, TFlashButtons::YesNoDefaultNo);
  EXPECT_EQ(ReadBytes(image), before);

  // The delete question tells what the pack after it risks.
  w.controller->DeleteFile(1);
  ASSERT_EQ(w.dialogs.messages.size(), 2u);
  EXPECT_EQ(w.dialogs.messages[1].text.rfind("Delete File \"B\" from FLASH-Module?\nThere is no room on the module for a spare copy of C, D:", 0), 0u)
      << w.dialogs.messages[1].text;
  EXPECT_EQ(w.dialogs.messages[1].buttons, TFlashButtons::YesNoDefaultNo);

  w.dialogs.answers.push_back(TFlashAnswer::Yes);
  w.controller->PackSpace();
  // Message 2 is the pack question asked again, this time confirmed; message 3 is the report that
  // follows the pack.
  ASSERT_EQ(w.dialogs.messages.size(), 4u);
  EXPECT_EQ(w.dialogs.messages[3].text,
            "Moved in place, without a spare copy (no room for one on the module): C, D. \"Verify\" (key V) checks "
            "them.");
  EXPECT_EQ(w.dialogs.messages[3].caption, "Warning");
  EXPECT_EQ(w.controller->Files()[0].Address, 9);
  // Checks that the files moved in place, over their own old bytes, arrived with their content
  // unchanged.
  w.controller->VerifyFiles();
  EXPECT_EQ(w.dialogs.messages.back().text, "Every file on the FLASH-Module matches its CRC.");
}
