// The Help menu and Library Info from the window: the manual's window, the bug report
// mail, the about box and the library information window, and a hand-over
// closing the open one.
#include <QAction>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QLabel>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "WindowFixture.h"
#include "about/Utilities.h"
#include "about/About.h"
#include "editor/HelpWindow.h"
#include "editor/Info.h"
#include "editor/UrlOpener.h"

using namespace banvero;
using namespace banvero::test;

namespace {

// Drives the Help menu and Library Info through their window actions and looks at the windows,
// links and messages that result. Links meant for the desktop end in a replacement opener, which
// records the address and answers with openerTakes_ and openerReason_, so no browser or mail
// program starts. The opener is global and captures the fixture, so it is set after the base SetUp
// and removed before the base TearDown. WriteManual has to run before Start where a test needs the
// Help entry enabled. Modal windows are examined from a timer queued before the action that opens
// them.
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
  // A manual of two pages beside the program; gives the first page's path.
  std::string WriteManual() {
    std::filesystem::create_directory(dir_.Path() / "manual");
    dir_.Write("manual/second.html", "<html><body><h1>Second page</h1></body></html>");
    // The link to the second page comes first because the keyboard test reaches it with a single
    // Tab; the other link stays on this page and needs the heading's id.
    return dir_.Write("manual/index.html",
                      "<html><body><p><a href=\"second.html\">Second</a> <a href=\"#start\">Start</a></p>"
                      "<p>Text</p><h2 id=\"start\">Before you start</h2></body></html>");
  }
  std::vector<QUrl> opened_;
  // The opener reads these two at the moment of a call, so a test can switch from taken to refused
  // halfway through.
  bool openerTakes_ = true;
  std::string openerReason_;
};

}  // namespace

TEST_F(HelpWindowTest, BugReportMailNamesTheVersionAndUpdatesStayDisabled) {
  // Written before Start, so the entry is already there when the window is created.
  Ini().WriteString("Common", "SupportRecipient", "Shop Support<help@shop.example>");
  TMainForm& form = Start();
  EXPECT_FALSE(form.Action("CheckUpdates")->isEnabled());
  EXPECT_EQ(form.Action("BugReport")->statusTip(), QStringLiteral("Inform about a bugs the developers"));
  form.Action("BugReport")->trigger();
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0].scheme(), QStringLiteral("mailto"));
  // The space and the angle brackets are percent-encoded inside a URL, so path and query are
  // compared in decoded form.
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

TEST_F(HelpWindowTest, HelpShowsTheManualBesideTheProgramInAWindowOfItsOwn) {
  TMainForm& without = Start();
  EXPECT_FALSE(without.Action("Help")->isEnabled());
  // Ends the first window before the manual is written, so the second Start meets a folder that
  // has one. The reference without is dead from here on.
  form_.reset();
  const std::string manual = WriteManual();
  TMainForm& form = Start();
  ASSERT_TRUE(form.Action("Help")->isEnabled());
  form.Action("Help")->trigger();
  EXPECT_TRUE(opened_.empty());  // no browser
  THelpWindow* help = form.HelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->Browser()->source(), QUrl::fromLocalFile(QString::fromStdString(manual)));
  EXPECT_TRUE(help->Browser()->toPlainText().contains(QStringLiteral("Before you start")));
  // Escape closes it; F1 brings the same window back.
  QTest::keyClick(help->Browser(), Qt::Key_Escape);
  EXPECT_FALSE(help->isVisible());
  form.Action("Help")->trigger();
  // The same pointer shows that Escape hid the window and did not destroy it, which is also why
  // help may still be used after the close.
  EXPECT_EQ(form.HelpWindow(), help);
  EXPECT_TRUE(help->isVisible());
}

TEST_F(HelpWindowTest, LinksWithinTheManualStayInTheWindowAndOthersGoToTheDesktop) {
  const std::string manual = WriteManual();
  const std::string outside = dir_.Write("outside.html", "<html><body>Not the manual</body></html>");
  TMainForm& form = Start();
  form.Action("Help")->trigger();
  THelpWindow* help = form.HelpWindow();
  ASSERT_NE(help, nullptr);
  const QUrl index = QUrl::fromLocalFile(QString::fromStdString(manual));
  const QUrl second = QUrl::fromLocalFile(QString::fromStdString(dir_.File("manual/second.html")));
  struct Case {
    const char* link;
    QUrl shown;         // the page in the window afterwards
    QString outsideTo;  // the link handed to the desktop, if any
  };
  // The last two cases mark the limits of the manual: ../outside.html exists but lies above the
  // manual folder, and missing.html would lie inside it but does not exist. Both go to the desktop
  // as full file addresses, and the window stays on the index page.
  const Case cases[] = {
      {"second.html", second, {}},
      {"index.html#start", index, {}},
      {"https://example.org/news", index, QStringLiteral("https://example.org/news")},
      {"mailto:help@shop.example", index, QStringLiteral("mailto:help@shop.example")},
      {"../outside.html", index, QUrl::fromLocalFile(QString::fromStdString(outside)).toString()},
      {"missing.html", index, QUrl::fromLocalFile(QString::fromStdString(dir_.File("manual/missing.html"))).toString()},
  };
  for (const Case& c : cases) {
    // Relative links resolve against the page shown, so each case starts from the index again;
    // after the first case the window would otherwise still show second.html.
    help->Browser()->setSource(index);
    opened_.clear();
    help->Follow(QUrl(QString::fromLatin1(c.link)));
    // Without the fragment, index.html#start counts as the index page.
    EXPECT_EQ(help->Browser()->source().adjusted(QUrl::RemoveFragment), c.shown) << c.link;
    if (c.outsideTo.isEmpty()) {
      EXPECT_TRUE(opened_.empty()) << c.link;
    } else {
      ASSERT_EQ(opened_.size(), 1u) << c.link;
      EXPECT_EQ(opened_[0].toString(), c.outsideTo) << c.link;
    }
  }
}

TEST_F(HelpWindowTest, ALinkIsFollowedFromTheKeyboardAndAltLeftGoesBack) {
  WriteManual();
  TMainForm& form = Start();
  form.Action("Help")->trigger();
  THelpWindow* help = form.HelpWindow();
  ASSERT_NE(help, nullptr);
  // The browser can hold the keyboard focus only in an active window, and Tab moves between links
  // from that focus.
  QApplication::setActiveWindow(help);
  help->Browser()->setFocus();
  QTextBrowser* browser = help->Browser();
  // The first link of the page is the one to the second page.
  QTest::keyClick(browser, Qt::Key_Tab);
  QTest::keyClick(browser, Qt::Key_Return);
  EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Second page"))) << browser->toPlainText().toStdString();
  QTest::keyClick(browser, Qt::Key_Left, Qt::AltModifier);
  EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Before you start")));
  EXPECT_TRUE(opened_.empty());
}

// The manual's pages put a heading, a <figure> and its caption one after the
// other with a roomy line height; in the window no picture may pull the text
// around it apart.
TEST_F(HelpWindowTest, APictureKeepsToItsOwnLineWithoutExtraSpace) {
  std::filesystem::create_directory(dir_.Path() / "manual");
  // Only the size of 200 by 300 matters here; the pixels are never looked at.
  ASSERT_TRUE(QImage(200, 300, QImage::Format_RGB32).save(QString::fromStdString(dir_.File("manual/tall.png"))));
  const std::string manual = dir_.Write(
      "manual/index.html",
      "<html><head><style>body { line-height: 1.45; } h2 { margin-top: 2em; }</style></head><body>"
      "<p>Intro</p><h2>The window</h2>\n<figure>\n  <img src=\"tall.png\">\n"
      "  <figcaption>The caption</figcaption>\n</figure><p>After</p></body></html>");
  THelpWindow help(QString::fromStdString(manual), nullptr);
  QTextDocument* document = help.Browser()->document();
  // A fixed width makes the layout, and so the measured heights, independent of the window's size.
  document->setTextWidth(800);
  QTextBlock picture;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    if (block.text().contains(QChar(0xFFFC))) picture = block;
  // Qt puts the character U+FFFC into a block's text where an image stands, which is how the loop
  // above found the picture's block.
  ASSERT_TRUE(picture.isValid());
  EXPECT_EQ(picture.text().trimmed(), QString(QChar(0xFFFC))) << "heading and caption have lines of their own";
  EXPECT_TRUE(picture.previous().text().contains(QStringLiteral("The window")));
  EXPECT_TRUE(picture.next().text().contains(QStringLiteral("The caption")));
  const QRectF box = document->documentLayout()->blockBoundingRect(picture);
  // The limit is 360. With the page's line height of 1.45 applied to the picture, its line would
  // be about 435 high; the room above 300 is for what the line's font adds.
  EXPECT_LT(box.height(), 300 * 1.2) << "no proportional space added to the picture's line";
  // Text lines keep the page's own spacing.
  EXPECT_EQ(picture.next().blockFormat().lineHeightType(), QTextBlockFormat::ProportionalHeight);
}

TEST_F(HelpWindowTest, ALinkNoProgramTookIsNamedInAWarning) {
  WriteManual();
  TMainForm& form = Start();
  form.Action("Help")->trigger();
  form.HelpWindow()->Follow(QUrl(QStringLiteral("https://example.org/news")));
  EXPECT_EQ(ShownCount(), 0);  // taken: nothing to say

  openerTakes_ = false;
  openerReason_ = "No program is set for this kind of link.";
  form.HelpWindow()->Follow(QUrl(QStringLiteral("https://example.org/news")));
  form.Action("BugReport")->trigger();
  // The opener records an address before it answers, so the one taken link and the two refused
  // ones are all here, while only the refused ones gave a message.
  ASSERT_EQ(opened_.size(), 3u);
  ASSERT_EQ(ShownCount(), 2);
  const auto& web = presenter_.Shown()[0];
  EXPECT_NE(web.message.text.find("https://example.org/news"), std::string::npos) << web.message.text;
  EXPECT_NE(web.message.text.find(openerReason_), std::string::npos) << web.message.text;
  EXPECT_EQ(web.style.icon, TMessageIcon::Warning);
  // The mail link is named as the mail program would have been handed it.
  const std::string mail = presenter_.Shown()[1].message.text;
  EXPECT_NE(mail.find(opened_[2].toString().toStdString()), std::string::npos) << mail;
  EXPECT_NE(mail.find("mailto:"), std::string::npos) << mail;
}

TEST_F(HelpWindowTest, AboutBoxOpensModallyAndEscapeClosesIt) {
  TMainForm& form = Start();
  QString version;
  bool running = false;
  // Queued before the trigger because the trigger returns only when the modal box has closed; the
  // timer fires inside the box's own event loop. The captured locals outlive it for the same
  // reason.
  QTimer::singleShot(0, [&] {
    auto* about = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(form.ToolWindow(), about);
    version = about->VersionLabel()->text();
    running = about->Running();
    // Sent last, since closing the box lets the trigger below return.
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
    // The lines are copied first because this hand-over closes the window. No key is sent, so the
    // hand-over alone has to end the modal loop.
    form.HandOver("@clear\r\n");
  });
  form.Action("LibraryInfo")->trigger();
  EXPECT_EQ(form.ToolWindow(), nullptr);
  ASSERT_EQ(lines.size(), 9);  // no font plug-in: no module line
  EXPECT_EQ(lines[0], QStringLiteral("Name \"3-Color Library ModBus 1x16 via RS-232\"."));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("The color \"Lumetta\"")));
  // The expected number is one more than the list of command names: a list of 20 names would give
  // 21.
  EXPECT_EQ(lines[3], QString::fromStdString("Number supported commands of library = " +
                                             std::to_string(form.Document(0).CommandNames().size() + 1) + "."));
  EXPECT_EQ(lines[4], QStringLiteral("IBM PC communication speed = 2400."));
}
