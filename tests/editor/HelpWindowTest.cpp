// The Help menu and Library Info from the window: the manual, the bug report
// mail, the about box and the library information window, and a hand-over
// closing the open one.
#include <QAction>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "WindowFixture.h"
#include "about/Utilities.h"
#include "about/About.h"
#include "editor/Info.h"
#include "editor/UrlOpener.h"

using namespace banvero;
using namespace banvero::test;

namespace {

class HelpWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    SetUrlOpener([this](const QUrl& url) {
      opened_.push_back(url);
      return TUrlOpenResult{openerTakes_, openerReason_};
    });
  }
  void TearDown() override {
    SetUrlOpener(nullptr);
    WindowTest::TearDown();
  }
  std::vector<QUrl> opened_;
  bool openerTakes_ = true;
  std::string openerReason_;
};

}  // namespace

TEST_F(HelpWindowTest, BugReportMailNamesTheVersionAndUpdatesStayDisabled) {
  Ini().WriteString("Common", "SupportRecipient", "Shop Support<help@shop.example>");
  TMainForm& form = Start();
  EXPECT_FALSE(form.Action("CheckUpdates")->isEnabled());
  EXPECT_EQ(form.Action("BugReport")->statusTip(), QStringLiteral("Inform about a bugs the developers"));
  form.Action("BugReport")->trigger();
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0].scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(opened_[0].path(QUrl::FullyDecoded), QStringLiteral("Shop Support<help@shop.example>"));
  EXPECT_EQ(opened_[0].query(QUrl::FullyDecoded),
            QString::fromStdString("Subject=Bug Report: \"Banvero " + ProgramFileVersion() +
                                   "\"&body=Please Describe Your Problem Here:"));
  // In every state of the window.
  form.Document(0).Add(255, "X");
  form.SelectLibrary(0);
  form.EnterBusyLock();
  EXPECT_FALSE(form.Action("CheckUpdates")->isEnabled());
  form.LeaveBusyLock(true);
}

TEST_F(HelpWindowTest, HelpOpensTheManualBesideTheProgram) {
  TMainForm& without = Start();
  EXPECT_FALSE(without.Action("Help")->isEnabled());
  form_.reset();
  std::filesystem::create_directory(dir_.Path() / "manual");
  const std::string manual = dir_.Write("manual/index.html", "<html></html>");
  TMainForm& form = Start();
  ASSERT_TRUE(form.Action("Help")->isEnabled());
  form.Action("Help")->trigger();
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], QUrl::fromLocalFile(QString::fromStdString(manual)));
}

TEST_F(HelpWindowTest, ALinkNoProgramTookIsNamedInAWarning) {
  std::filesystem::create_directory(dir_.Path() / "manual");
  const std::string manual = dir_.Write("manual/index.html", "<html></html>");
  TMainForm& form = Start();
  form.Action("Help")->trigger();
  EXPECT_EQ(ShownCount(), 0);  // taken: nothing to say

  openerTakes_ = false;
  openerReason_ = "No program is set for this kind of link.";
  form.Action("Help")->trigger();
  form.Action("BugReport")->trigger();
  ASSERT_EQ(opened_.size(), 3u);
  ASSERT_EQ(ShownCount(), 2);
  const auto& help = presenter_.Shown()[0];
  EXPECT_NE(help.message.text.find(manual), std::string::npos) << help.message.text;
  EXPECT_NE(help.message.text.find(openerReason_), std::string::npos) << help.message.text;
  EXPECT_EQ(help.style.icon, TMessageIcon::Warning);
  // The mail link is named as the mail program would have been handed it.
  const std::string mail = presenter_.Shown()[1].message.text;
  EXPECT_NE(mail.find(opened_[2].toString().toStdString()), std::string::npos) << mail;
  EXPECT_NE(mail.find("mailto:"), std::string::npos) << mail;
}

TEST_F(HelpWindowTest, AboutBoxOpensModallyAndEscapeClosesIt) {
  TMainForm& form = Start();
  QString version;
  bool running = false;
  QTimer::singleShot(0, [&] {
    auto* about = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(form.ToolWindow(), about);
    version = about->VersionLabel()->text();
    running = about->Running();
    QTest::keyClick(about, Qt::Key_Escape);
  });
  form.Action("About")->trigger();
  EXPECT_EQ(version, QString::fromStdString("Banvero Version " + ProgramFileVersion()));
  EXPECT_TRUE(running);
  EXPECT_EQ(form.ToolWindow(), nullptr);
}

TEST_F(HelpWindowTest, LibraryInfoDescribesTheCurrentLibraryAndAHandOverClosesIt) {
  TMainForm& form = Start();
  form.SelectLibrary(8);
  QStringList lines;
  QTimer::singleShot(0, [&] {
    auto* info = qobject_cast<TInfoForm*>(QApplication::activeModalWidget());
    ASSERT_NE(info, nullptr);
    lines = info->Lines();
    form.HandOver("@clear\r\n");
  });
  form.Action("LibraryInfo")->trigger();
  EXPECT_EQ(form.ToolWindow(), nullptr);
  ASSERT_EQ(lines.size(), 9);  // no font plug-in: no module line
  EXPECT_EQ(lines[0], QStringLiteral("Name \"3-Color Library ModBus 1x16 via RS-232\"."));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("The color \"Lumetta\"")));
  EXPECT_EQ(lines[3], QString::fromStdString("Number supported commands of library = " +
                                             std::to_string(form.Document(0).CommandNames().size() + 1) + "."));
  EXPECT_EQ(lines[4], QStringLiteral("IBM PC communication speed = 2400."));
}
