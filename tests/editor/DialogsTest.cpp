// The symbol picker, the library information window and the about box on
// the offscreen platform.
#include <QAccessible>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <map>

#include "DialogFixture.h"
#include "about/Utilities.h"
#include "core/Translation.h"
#include "about/About.h"
#include "editor/FileDialogModel.h"
#include "editor/Info.h"
#include "editor/EditorAccessibility.h"
#include "editor/QtMessagePresenter.h"
#include "editor/SelectUnit.h"
#include "editor/UrlOpener.h"
#include "editor/model/LibraryInfo.h"
#include "shell/InterfaceLanguage.h"
#include "support/SupportMail.h"
#include "support/TempDir.h"

namespace banvero {
namespace {

using test::DialogTest;

// Handed to each picker as its fill colour and expected again at unlit dots in the pixel tests, so
// both sides must use this one constant.
const QColor kFilled(0, 0, 128);

// Asks the grid for the cell's rectangle, in widget coordinates, so clicks still land inside the
// cell when cell or line sizes change.
QPoint CellCentre(const TSelectGrid& grid, int row, int column) { return grid.CellRect(row, column).center(); }

// Sends the event straight to the widget, so its effect can be checked on the next line without
// running the event loop. No button is held: the widget must react to mere hovering.
void MoveMouse(QWidget* widget, const QPoint& at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

// ---- symbol picker -----------------------------------------------------------------

// A screen reader sees each code as a cell named by what it stands for, with its code.
TEST_F(DialogTest, PickerCellsAreNamedSymbolsWithTheirCodes) {
  // Needed before the grid's interface is first asked for, because Qt keeps the interface it once
  // made for an object.
  InstallEditorAccessibility();
  // With 3 as the third argument the grid starts at code 32; with 0, as in later tests, it starts
  // at code 0.
  TSelectForm form(glyphs_, 0, 3, kFilled);
  // One name of each kind: a blank, a control character, a Latin and a Cyrillic letter, and a
  // string of two characters. Codes not listed, such as 255, get an empty string from the
  // callback.
  const std::map<int, QString> names{{32, QStringLiteral(" ")}, {33, QStringLiteral("\x01")}, {65, QStringLiteral("A")},
                                     {198, QStringLiteral("Ж")}, {200, QStringLiteral("ab")}};
  form.SetSymbolNames([&](int code) {
    const auto found = names.find(code);
    return found != names.end() ? found->second : QString();
  });
  form.show();
  TSelectGrid& grid = *form.SelectGrid();
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->role(), QAccessible::Table);
  EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("Symbols"));
  ASSERT_NE(table->tableInterface(), nullptr);
  EXPECT_EQ(table->tableInterface()->rowCount(), 14);  // codes 32..255
  EXPECT_EQ(table->tableInterface()->columnCount(), 16);
  EXPECT_EQ(table->childCount(), 14 * 16);
  struct Cell {
    int code;
    QString name;
  };
  // The blank is spoken as "Space" and single printable characters as themselves. The control
  // character, the two-character name and the missing name all fall back to "Symbol" with the
  // code.
  const Cell cells[] = {{32, QStringLiteral("Space")},     {33, QStringLiteral("Symbol 33")},
                        {65, QStringLiteral("A")},         {198, QStringLiteral("Ж")},
                        {200, QStringLiteral("Symbol 200")}, {255, QStringLiteral("Symbol 255")}};
  for (const Cell& c : cells) {
    // Codes run left to right, 16 to a row, from 32: code 198 is 166 cells in, so row 10, column
    // 6.
    const int row = (c.code - 32) / 16;
    const int column = (c.code - 32) % 16;
    QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column);
    ASSERT_NE(cell, nullptr) << c.code;
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->text(QAccessible::Name), c.name) << c.code;
    EXPECT_EQ(cell->text(QAccessible::Description), QStringLiteral("Symbol Code: %1").arg(c.code));
    EXPECT_EQ(cell->text(QAccessible::Value), QString::number(c.code));
    // Going from cell to index and back must give the same interface object, not merely an equal
    // one, since the pointers are compared.
    EXPECT_EQ(table->child(table->indexOfChild(cell)), cell);
    EXPECT_EQ(cell->parent(), table);
    // Accessible rectangles and childAt both use screen coordinates, so the centre of a cell must
    // lead back to that cell.
    EXPECT_EQ(table->childAt(cell->rect().center().x(), cell->rect().center().y()), cell) << c.code;
  }
  // Rows count from 0, so row 14 is the first one past the end and must give null, not a cell for
  // code 256.
  EXPECT_EQ(table->tableInterface()->cellAt(14, 0), nullptr);

  // The current cell is the focused one and follows the keys.
  QApplication::setActiveWindow(&form);
  // Focus takes effect only in an active window, which is why the form is activated first.
  grid.setFocus();
  // From the first cell, code 32, Down adds a row of 16 and Right adds 1, which gives the 49
  // expected below.
  QTest::keyClick(&grid, Qt::Key_Down);
  QTest::keyClick(&grid, Qt::Key_Right);
  ASSERT_NE(table->focusChild(), nullptr);
  EXPECT_EQ(table->focusChild()->text(QAccessible::Value), QStringLiteral("49"));
  EXPECT_TRUE(table->focusChild()->state().focused);
  // Comparing the whole list also proves that the cells passed on the way are no longer selected.
  EXPECT_EQ(table->tableInterface()->selectedCells(), QList<QAccessibleInterface*>{table->focusChild()});
}


TEST_F(DialogTest, ModBusPickerStartsAt32With14Rows) {
  TSelectForm form(glyphs_, 0, 3, kFilled);
  form.show();
  TSelectGrid& grid = *form.SelectGrid();
  EXPECT_EQ(grid.Layout().rows, 14);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Select Symbol"));
  // The window fits the grid: 16 cells of 16 pixels and 17 lines of 2.
  EXPECT_EQ(grid.width(), 16 * 18 + 2);
  // Down the grid there are 14 cells of 16 pixels and 15 lines of 2, so 224 + 30 = 254.
  EXPECT_EQ(grid.height(), 14 * 18 + 2);
  EXPECT_EQ(form.width(), grid.width());
  EXPECT_FALSE(form.findChild<QLineEdit*>()->isEnabled());

  MoveMouse(&grid, CellCentre(grid, 0, 0));
  EXPECT_EQ(form.SelectStatusBar()->currentMessage(), QStringLiteral("Symbol Code: 32"));
  // The outer grid line is 2 pixels wide, so (1, 1) still lies on it. The code shown for the cell
  // before must be cleared, not left standing.
  MoveMouse(&grid, QPoint(1, 1));  // on a grid line, outside every cell
  EXPECT_TRUE(form.SelectStatusBar()->currentMessage().isEmpty());

  QTest::mouseDClick(&grid, Qt::LeftButton, Qt::NoModifier, CellCentre(grid, 2, 1));
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(form.Chosen());
  // Row 2, column 1 is cell 33 counted from 0; with the first code 32 added, the choice is 65.
  EXPECT_EQ(form.ChosenCode(), 2 * 16 + 1 + 32);
}

TEST_F(DialogTest, PickerArrowsSelectAndEscapeCancels) {
  TSelectForm form(glyphs_, 0, 0, kFilled);
  form.show();
  EXPECT_EQ(form.ChosenCode(), 0);
  TSelectGrid& grid = *form.SelectGrid();
  // Right moves from code 0 to 1 and Down adds 16, giving 17. The first Up returns to 1, and the
  // second must not go on to -15.
  QTest::keyClick(&grid, Qt::Key_Right);
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(form.ChosenCode(), 17);
  EXPECT_EQ(form.SelectStatusBar()->currentMessage(), QStringLiteral("Symbol Code: 17"));
  QTest::keyClick(&grid, Qt::Key_Up);
  QTest::keyClick(&grid, Qt::Key_Up);  // stays in the first row
  EXPECT_EQ(form.ChosenCode(), 1);
  QTest::keyClick(&grid, Qt::Key_Escape);
  EXPECT_EQ(form.result(), QDialog::Rejected);
  // ChosenCode follows the arrows before anything is accepted, so a caller has to ask Chosen to
  // learn whether the code was really picked.
  EXPECT_FALSE(form.Chosen());
  EXPECT_FALSE(form.isVisible());
}

TEST_F(DialogTest, PickerDrawsTheGlyphsOfTheTableInEffect) {
  // Table 1 gets a glyph of its own for 'A' so the table shown can be told apart.
  font_.Bytes()[1 * kGlyphTableSize + 'A' * 8] = 0x80;
  // A glyph takes 8 bytes, one per row from the top, at table * kGlyphTableSize + code * 8. With
  // the other rows cleared, just the top left dot of this 'A' stays lit.
  for (int row = 1; row < 8; ++row) font_.Bytes()[1 * kGlyphTableSize + 'A' * 8 + row] = 0x00;
  // SetUp built the bitmaps before the font bytes were changed, so they must be built again or the
  // picker would draw the old glyph.
  glyphs_.Build(font_);
  for (int table : {0, 1}) {
    SCOPED_TRACE(table);
    TSelectForm form(glyphs_, table, 0, kFilled);
    form.show();
    const TSelectGrid& grid = *form.SelectGrid();
    // The grid is grabbed without the window around it, so positions from CellRect can be used as
    // pixel positions in the picture.
    const QImage shot = form.SelectGrid()->grab().toImage();
    const QRect cell = grid.CellRect(4, 1);  // code 65
    const QPoint origin(cell.left() + 4, cell.top() + 4);  // the 8 x 8 glyph is centred in the 16 x 16 cell
    const auto rows = font_.Glyph(table, 'A');
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The highest bit of a row byte is its leftmost dot: x = 0 tests 0x80 and x = 7 tests
        // 0x01.
        const bool lit = (rows[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
        EXPECT_EQ(shot.pixelColor(origin + QPoint(x, y)), lit ? QColor(Qt::white) : kFilled) << x << "," << y;
      }
    }
  }
}

TEST_F(DialogTest, SixteenRowPickerHasNarrowCellsAndShowsTableThreeAsTwo) {
  // The mode has to be set before Build, since the picker draws from the bitmaps and not from the
  // font.
  font_.SetSixteenRows(true);
  glyphs_.Build(font_);
  TSelectForm form(glyphs_, 3, 0, kFilled);
  form.show();
  const TSelectGrid& grid = *form.SelectGrid();
  EXPECT_EQ(grid.CellRect(0, 0).size(), QSize(8, 16));
  // Cells are 8 pixels wide here, with the same 2-pixel lines: 16 * 8 + 17 * 2 = 162.
  EXPECT_EQ(grid.width(), 16 * 10 + 2);
  // Table 3 does not exist in 16-row mode (all lit); table 2 has unlit dots in the space.
  const QImage shot = form.SelectGrid()->grab().toImage();
  // This grid starts at code 0, so code 32 is the first cell of row 2.
  const QRect space = grid.CellRect(2, 0);  // code 32
  EXPECT_EQ(shot.pixelColor(space.topLeft() + QPoint(3, 3)), kFilled);
}

// ---- library information -----------------------------------------------------------------

TEST_F(DialogTest, InfoWindowShowsTheLinesAndEscapeCloses) {
  const std::vector<std::string> lines = LibraryInfoLines({7, false, "", 47});
  TInfoForm form(lines);
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Library Info"));
  EXPECT_EQ(form.size(), QSize(342, 210));
  // Stops the test when the count is wrong, because a line is read by index just below.
  ASSERT_EQ(form.Lines().size(), 9);
  EXPECT_EQ(form.Lines()[2].toStdString(), lines[2]);
  EXPECT_TRUE(form.Memo()->isReadOnly());
  EXPECT_EQ(form.Memo()->height(), 177);
  // The margin left of the button must equal the one right of it, whatever the width of the
  // button.
  EXPECT_EQ(form.OkButton()->x(), 342 - form.OkButton()->x() - form.OkButton()->width());  // centred
  EXPECT_TRUE(form.OkButton()->isDefault());
  // The key goes to the memo first, so this checks that the text field does not swallow Escape
  // before the window sees it.
  QTest::keyClick(form.Memo(), Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());

  // A closed window cannot show the other ways out, so each of them gets a fresh one: Escape on
  // the button here, a click on it next.
  TInfoForm again(lines);
  again.show();
  QTest::keyClick(again.OkButton(), Qt::Key_Escape);
  EXPECT_FALSE(again.isVisible());
  TInfoForm third(lines);
  third.show();
  QTest::mouseClick(third.OkButton(), Qt::LeftButton);
  EXPECT_EQ(third.result(), QDialog::Accepted);
}

// ---- about box ------------------------------------------------------------------------------

class AboutBoxTest : public DialogTest {
 protected:
  // Replaces the program's URL opener with one that records the address and reports success, so
  // that clicking a link in a test starts no browser or mail program.
  void SetUp() override {
    DialogTest::SetUp();
    SetUrlOpener([this](const QUrl& url) {
      opened_.push_back(url);
      return TUrlOpenResult{true, {}};
    });
  }
  // The opener is set through a free function and holds a pointer to this fixture, so it must be
  // dropped before the fixture is destroyed.
  void TearDown() override { SetUrlOpener(nullptr); }
  std::vector<QUrl> opened_;
};

TEST_F(AboutBoxTest, LayoutTextsAndLinks) {
  TAboutBox box("Banvero Support<support@banvero.example>", "1.0.0.21", nullptr, 42);
  box.show();
  EXPECT_EQ(box.windowTitle(), QStringLiteral("About Program..."));
  EXPECT_EQ(box.size(), QSize(282, 185));
  EXPECT_EQ(box.Area()->geometry(), QRect(0, 0, 282, 137));
  EXPECT_EQ(box.VersionLabel()->text(), QStringLiteral("Banvero Version 1.0.0.21"));
  EXPECT_TRUE(box.VersionLabel()->toolTip().startsWith(QStringLiteral("Compiled at ")));
  // The tooltip must go on after its fixed start by more than six characters. The exact text is
  // left open because it changes with each build.
  EXPECT_GT(box.VersionLabel()->toolTip().size(), QStringLiteral("Compiled at ").size() + 6);
  EXPECT_EQ(box.OkButton()->size(), QSize(74, 26));
  EXPECT_TRUE(box.MailLink()->text().contains(QStringLiteral("support@banvero.example")));

  // The signals are emitted directly, without a search for the link's place on screen. The "#"
  // carries no address: the box supplies the real one itself.
  emit box.MailLink()->linkActivated(QStringLiteral("#"));
  emit box.WebLink()->linkActivated(QStringLiteral("#"));
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[0].scheme(), QStringLiteral("mailto"));
  // The query is compared decoded, because the blank in the subject may be percent-encoded in the
  // URL.
  EXPECT_EQ(opened_[0].query(QUrl::FullyDecoded), QStringLiteral("Subject=Banvero 1.0.0.21"));
  EXPECT_EQ(opened_[1].toString(), QString::fromLatin1(kMakerWebAddress));
}

TEST_F(AboutBoxTest, WithoutAVersionTheLabelEndsWithTheBlank) {
  TAboutBox box(kDefaultSupportRecipient, "", nullptr, 1);
  // An empty version is joined on as it is: the blank after "Version" is neither trimmed nor
  // filled with another text.
  EXPECT_EQ(box.VersionLabel()->text(), QStringLiteral("Banvero Version "));
}

TEST_F(AboutBoxTest, PictureIsInTheMiddleOfABlackArea) {
  TAboutBox box(kDefaultSupportRecipient, "1.0", nullptr, 5);
  const QImage picture = AboutPicture();
  EXPECT_EQ(picture.size(), QSize(88, 60));
  EXPECT_LE(picture.colorCount(), 16);
  const QImage& background = box.Background();
  EXPECT_EQ(background.pixelColor(0, 0), QColor(Qt::black));
  // One pixel left of the picture, which starts at x = 97: (282 - 88) / 2.
  EXPECT_EQ(background.pixelColor(96, 60), QColor(Qt::black));
  // The top is (137 - 60) / 2 = 38.5, rounded down to 38. QImage takes pictures of different
  // formats as unequal, so the picture is converted first.
  EXPECT_EQ(background.copy(97, 38, 88, 60), picture.convertToFormat(background.format()));
}

TEST_F(AboutBoxTest, TrailsAtFirstAndCleanBallsAfterADoubleClick) {
  TAboutBox box(kDefaultSupportRecipient, "1.0", nullptr, 9);
  box.show();
  EXPECT_TRUE(box.Running());
  EXPECT_FALSE(box.Animation().DrawMode());
  // Trails: after some steps more than the twelve current squares differ from the background.
  for (int i = 0; i < 30; ++i) box.Step();
  // Counts the pixels where the frame differs from the background. It reads the box anew on each
  // call, so it serves both before and after the switch.
  auto changedPixels = [&box] {
    int changed = 0;
    for (int y = 0; y < box.Frame().height(); ++y)
      for (int x = 0; x < box.Frame().width(); ++x) changed += box.Frame().pixel(x, y) != box.Background().pixel(x, y);
    return changed;
  };
  // Twelve squares of 8 x 8 can change 768 pixels at most, so a higher count proves that earlier
  // positions are still drawn.
  EXPECT_GT(changedPixels(), 12 * 64);
  QTest::mouseDClick(box.Area(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_TRUE(box.Animation().DrawMode());
  // The double click only switches the mode; the step then draws a frame in which the old trails
  // are gone.
  box.Step();
  // The count may be lower than 768, as balls can overlap and their corners can match the black
  // background.
  EXPECT_LE(changedPixels(), 12 * 64);
  // Each ball is drawn where the animation has it.
  const TSpriteMotion& ball = box.Animation().Sprites().front();
  // The ball's position is the top left of its 8 x 8 square: 4 pixels in is its red middle, while
  // the corner lies outside the round shape and stays black.
  EXPECT_EQ(box.Frame().pixelColor(ball.x + 4, ball.y + 4), QColor(255, 0, 0));
  EXPECT_EQ(box.Frame().pixelColor(ball.x, ball.y), QColor(Qt::black));
  QTest::mouseDClick(box.Area(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_FALSE(box.Animation().DrawMode());
}

TEST_F(AboutBoxTest, TimerStepsWhileOpenAndEscapeClosesWithOk) {
  TAboutBox box(kDefaultSupportRecipient, "1.0", nullptr, 4);
  box.show();
  EXPECT_EQ(box.StepTimer()->interval(), 40);
  // The numbers are copied, because the sprite itself changes as the animation runs.
  const int startX = box.Animation().Sprites().front().x;
  const int startY = box.Animation().Sprites().front().y;
  // Lets the event loop run for five intervals of 40 ms. One step that moves the ball along either
  // axis is enough, so a slow machine does not fail the test.
  QTest::qWait(200);
  const TSpriteMotion& moved = box.Animation().Sprites().front();
  EXPECT_TRUE(moved.x != startX || moved.y != startY);
  QTest::keyClick(box.OkButton(), Qt::Key_Escape);
  // Unlike the symbol picker, where Escape rejects, this box treats Escape like its OK button.
  EXPECT_EQ(box.result(), QDialog::Accepted);
  EXPECT_FALSE(box.isVisible());
  EXPECT_FALSE(box.Running());
}

TEST_F(AboutBoxTest, RussianTexts) {
  ASSERT_TRUE(UseLanguage(std::string(BANVERO_PROGRAM_DIR) + "/", "ru"));
  TAboutBox box(kDefaultSupportRecipient, "1.0", nullptr, 4);
  // English is restored before the checks, so later tests do not inherit Russian. It also shows
  // that the box takes its texts when it is built, as they stay Russian after the switch.
  UseLanguage(std::string(BANVERO_PROGRAM_DIR) + "/", "en");
  EXPECT_EQ(box.windowTitle(), QStringLiteral("О программе..."));
  EXPECT_EQ(box.VersionLabel()->text(), QStringLiteral("Banvero, версия 1.0"));
  EXPECT_TRUE(box.VersionLabel()->toolTip().startsWith(QStringLiteral("Собрано ")));
  EXPECT_TRUE(box.WebLink()->text().startsWith(QStringLiteral("Сайт: ")));
  EXPECT_EQ(box.OkButton()->text(), QStringLiteral("ОК"));
}

// ---- message boxes -----------------------------------------------------------------

// A short text under a long title: the box grows to show the whole title.
TEST_F(DialogTest, MessageBoxIsAsWideAsItsTitle) {
  const QString title = QStringLiteral("Communication Error with the Board on the Second Line");
  int width = 0;
  QString shownTitle;
  // Present blocks in its own event loop until the box is closed, so this must be queued
  // beforehand. It runs inside that loop, notes what is needed while the box still exists, and
  // closes it.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) return;
    width = box->width();
    shownTitle = box->windowTitle();
    box->close();
  });
  TQtMessagePresenter presenter;
  presenter.Present({"No answer.", title.toStdString()}, {TMessageButtons::Ok, TMessageIcon::Error});
  // Also proves that the callback found the box, since the title would otherwise still be empty.
  EXPECT_EQ(shownTitle, title);
  // Measured in the font of title bars, which can differ from the font of the message text.
  const int titleWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title);
  // Qt's own allowance (50 pixels) let a window manager's icon and buttons cut the title.
  EXPECT_GE(width, titleWidth + 100) << "the title bar needs room for the title, its icon and its buttons";
}

// ---- file dialog -------------------------------------------------------------------

// Sizes and dates in Qt's own file dialog follow the interface language (the
// default locale), not the environment's locale that Qt's file model uses.
TEST_F(DialogTest, FileDialogSizesAndDatesFollowTheLanguage) {
  test::TempDir dir;
  const std::string file = dir.Write("a.$$$", std::string(100, 'x'));
  // The default locale belongs to the whole process, so it is kept here and put back once the
  // texts are read.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  QFileDialog dialog(nullptr, QString(), QString::fromStdString(dir.Path().string()));
  // A native dialog would not show its files through Qt's models, and there would be no proxy to
  // look at.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  PrepareFileDialog(dialog);
  auto* proxy = dynamic_cast<TLocalFileModel*>(dialog.proxyModel());
  ASSERT_NE(proxy, nullptr);
  auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
  ASSERT_NE(files, nullptr);
  const QModelIndex source = files->index(QString::fromStdString(file));
  ASSERT_TRUE(source.isValid());
  // The proxy may order rows in its own way, so the file's row is mapped from the source model
  // before its other columns are read.
  const QModelIndex row = proxy->mapFromSource(source);
  const QString size = proxy->index(row.row(), TLocalFileModel::kSizeColumn, row.parent()).data().toString();
  const QString date = proxy->index(row.row(), TLocalFileModel::kDateColumn, row.parent()).data().toString();
  QLocale::setDefault(before);
  // Qt's Russian data writes "100 байты"; the unit is Russian either way.
  EXPECT_TRUE(size.startsWith(QStringLiteral("100 байт"))) << size.toStdString();
  const QDateTime modified = QFileInfo(QString::fromStdString(file)).lastModified();
  EXPECT_EQ(date, QLocale(QLocale::Russian).toString(modified, QLocale::ShortFormat));
  // Guards the check above: if both locales wrote the date alike, it would prove nothing about the
  // language.
  EXPECT_NE(date, QLocale::c().toString(modified, QLocale::ShortFormat));
  EXPECT_EQ(proxy->index(row.row(), 0, row.parent()).data().toString(), QStringLiteral("a.$$$"))
      << "other columns pass through";
}

}  // namespace
}  // namespace banvero
