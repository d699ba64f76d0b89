// Switching the interface language in the window: every text of the menus,
// pop-up menu, tool bar, address boxes and command box follows, nothing of
// the other language stays behind, and the address boxes keep their choice.
#include <QAction>
#include <QColorDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QTest>
#include <map>

#include "WindowFixture.h"
#include "core/CommandCatalogue.h"
#include "core/Translation.h"
#include "editor/Info.h"
#include "editor/SelectUnit.h"
#include "editor/sStatusBar.h"
#include "shell/InterfaceLanguage.h"

using namespace banvero;
using namespace banvero::test;

namespace {

using Snapshot = std::map<QString, QString>;

void WalkMenu(const QList<QAction*>& actions, const QString& path, Snapshot& out) {
  int index = 0;
  for (QAction* action : actions) {
    ++index;
    if (action->isSeparator()) continue;
    const QString key = path + QLatin1Char('/') + QString::number(index);
    out[key + QStringLiteral(" text")] = action->text();
    out[key + QStringLiteral(" hint")] = action->statusTip();
    out[key + QStringLiteral(" tip")] = action->toolTip();
    if (action->menu() != nullptr) WalkMenu(action->menu()->actions(), key, out);
  }
}

Snapshot TextsOf(TMainForm& form) {
  Snapshot out;
  WalkMenu(form.menuBar()->actions(), QStringLiteral("menu"), out);
  WalkMenu(form.PopupMenu()->actions(), QStringLiteral("popup"), out);
  for (QToolBar* bar : form.findChildren<QToolBar*>()) {
    out[QStringLiteral("toolbar title")] = bar->windowTitle();
    WalkMenu(bar->actions(), QStringLiteral("toolbar"), out);
  }
  for (int box = 0; box < 2; ++box) {
    QComboBox* address = form.AddressBox(box);
    out[QStringLiteral("address%1 tip").arg(box)] = address->toolTip();
    for (int i = 0; i < address->count(); i += 37) out[QStringLiteral("address%1/%2").arg(box).arg(i)] = address->itemText(i);
  }
  for (int i = 0; i < form.CommandBox()->count(); ++i)
    out[QStringLiteral("command/%1").arg(i)] = form.CommandBox()->itemText(i);
  return out;
}

bool HasLatinWord(const QString& text) {
  int letters = 0;
  for (const QChar ch : text) {
    letters = (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
                  ? letters + 1
                  : 0;
    if (letters >= 3) return true;
  }
  return false;
}

bool HasCyrillic(const QString& text) {
  for (const QChar ch : text)
    if (ch.unicode() >= 0x400 && ch.unicode() <= 0x4FF) return true;
  return false;
}

// Texts that are the same in every language: ports and device paths,
// protocol, interface and panel names.
bool LanguageNeutral(const QString& text) {
  static const QStringList neutral{QStringLiteral("ModBus"), QStringLiteral("RS-232"), QStringLiteral("RS-485"),
                                   QStringLiteral("COM"),    QStringLiteral("USB"),    QStringLiteral("FLASH"),
                                   QStringLiteral("Lumetta")};
  QString rest = text;
  for (const QString& word : neutral) rest.remove(word);
  rest.remove(QRegularExpression(QStringLiteral("/[^\\s]*")));
  return !HasLatinWord(rest);
}

class LanguageWindowTest : public WindowTest {
 protected:
  void TearDown() override {
    WindowTest::TearDown();
    UseLanguage(std::string(BANVERO_PROGRAM_DIR) + "/", "en");
  }
  TMainForm& StartWithCatalogues() {
    TMainFormOptions options;
    options.settingsFile = IniPath();
    options.programFolder = std::string(BANVERO_PROGRAM_DIR) + "/";  // where the catalogues are built
    options.systemName = "Test";
    form_ = std::make_unique<TMainForm>(options);
    form_->show();
    QApplication::processEvents();
    return *form_;
  }
};

}  // namespace

TEST_F(LanguageWindowTest, RussianAndBackLeavesNothingOfTheOtherLanguage) {
  TMainForm& form = StartWithCatalogues();
  form.SelectLibrary(4);  // both address boxes and grids
  form.Document(0).Add(kRunningString, "X");
  form.UpdateEditState(0, 2, 1);
  form.AddressBox(0)->setCurrentIndex(7);
  form.AddressBox(1)->setCurrentIndex(200);
  const Snapshot english = TextsOf(form);

  form.Action("Russian")->trigger();
  form.UpdateEditState(0, 2, 1);
  const Snapshot russian = TextsOf(form);
  ASSERT_EQ(russian.size(), english.size());
  int cyrillic = 0;
  for (const auto& [key, text] : russian) {
    EXPECT_TRUE(LanguageNeutral(text)) << key.toStdString() << ": " << text.toStdString();
    cyrillic += HasCyrillic(text) ? 1 : 0;
  }
  EXPECT_GT(cyrillic, 100);
  EXPECT_EQ(form.AddressBox(0)->currentIndex(), 7);
  EXPECT_EQ(form.AddressBox(1)->currentIndex(), 200);
  EXPECT_EQ(form.AddressBox(1)->currentText().toStdString(), Tr("Address") + " 200");
  EXPECT_EQ(form.CommandBox()->itemText(form.CommandBox()->findData(kRunningString)).toStdString(),
            Tr("Running string"));

  form.Action("English")->trigger();
  form.UpdateEditState(0, 2, 1);
  const Snapshot back = TextsOf(form);
  for (const auto& [key, text] : english) {
    EXPECT_EQ(back.at(key), text) << key.toStdString();
    EXPECT_FALSE(HasCyrillic(back.at(key))) << key.toStdString();
  }
  EXPECT_EQ(form.AddressBox(0)->currentIndex(), 7);
  EXPECT_EQ(form.AddressBox(1)->currentIndex(), 200);
}

TEST_F(LanguageWindowTest, WindowsOpenedInRussianAreRussian) {
  TMainForm& form = StartWithCatalogues();
  form.Action("Russian")->trigger();
  form.Document(0).Add(kRunningString, "");
  QStringList lines;
  QTimer::singleShot(0, [&lines] {
    auto* info = qobject_cast<TInfoForm*>(QApplication::activeModalWidget());
    ASSERT_NE(info, nullptr);
    lines = info->Lines();
    lines.push_back(info->windowTitle());
    QTest::keyClick(info, Qt::Key_Escape);
  });
  form.Action("LibraryInfo")->trigger();
  ASSERT_FALSE(lines.isEmpty());
  for (const QString& line : lines) EXPECT_TRUE(LanguageNeutral(line)) << line.toStdString();
  EXPECT_EQ(lines.back(), QStringLiteral("Сведения о библиотеке"));

  QString title;
  QTimer::singleShot(0, [&title] {
    auto* picker = qobject_cast<TSelectForm*>(QApplication::activeModalWidget());
    ASSERT_NE(picker, nullptr);
    title = picker->windowTitle();
    QTest::keyClick(picker->SelectGrid(), Qt::Key_Escape);
  });
  ASSERT_TRUE(form.Grid(0)->MoveTo(2, 1));
  ASSERT_TRUE(form.Grid(0)->ShowEditor());
  form.Action("InsertSymbol")->trigger();
  EXPECT_EQ(title, QStringLiteral("Выбор символа"));
}

namespace {

bool HasGeorgian(const QString& text) {
  for (const QChar ch : text)
    if (ch.unicode() >= 0x10A0 && ch.unicode() <= 0x10FF) return true;
  return false;
}

}  // namespace

// Georgian is chosen through the settings file only; then every menu, hint,
// box and command name is Georgian, none left in English.
TEST_F(LanguageWindowTest, GeorgianStartLeavesNoEnglishText) {
  Ini().WriteInteger("Common", "Lang", 2);
  TMainForm& form = StartWithCatalogues();
  form.SelectLibrary(4);
  form.Document(0).Add(kRunningString, "X");
  form.UpdateEditState(0, 2, 1);
  const Snapshot georgian = TextsOf(form);
  int translated = 0;
  for (const auto& [key, text] : georgian) {
    EXPECT_TRUE(LanguageNeutral(text)) << key.toStdString() << ": " << text.toStdString();
    translated += HasGeorgian(text) ? 1 : 0;
  }
  EXPECT_GT(translated, 100);
  EXPECT_TRUE(form.Action("Georgian")->isChecked());
}

// A first start (no "Lang" stored) speaks the environment's language; the
// stored choice, once there, wins over the environment.
TEST_F(LanguageWindowTest, FirstStartFollowsTheEnvironmentLanguage) {
  const QByteArray saved = qgetenv("LANGUAGE");
  qputenv("LANGUAGE", "de:ka");
  TMainForm& form = StartWithCatalogues();
  EXPECT_TRUE(form.Action("Georgian")->isChecked());
  EXPECT_TRUE(HasGeorgian(form.Action("OpenFile")->text())) << form.Action("OpenFile")->text().toStdString();
  EXPECT_EQ(Ini().ReadString("Common", "Lang", "none"), "none") << "following the environment stores nothing";
  form_.reset();
  Ini().WriteInteger("Common", "Lang", 0);
  TMainForm& again = StartWithCatalogues();
  EXPECT_TRUE(again.Action("English")->isChecked());
  qputenv("LANGUAGE", saved);
  if (saved.isEmpty()) qunsetenv("LANGUAGE");
}

// Qt's own parts of the windows (message-box buttons, colour and font
// dialogs) speak the interface language too.
TEST_F(LanguageWindowTest, QtTextsFollowTheInterfaceLanguage) {
  struct Case {
    int language;
    const char* yes;
    const char* cancel;
    const char* colourTitle;
  };
  const Case cases[] = {{1, "&Да", "Отмена", "Выбор цвета"},
                        {2, "&დიახ", "გაუქმება", "ფერის არჩევა"},
                        {0, "&Yes", "Cancel", "Select Color"}};
  for (const Case& c : cases) {
    Ini().WriteInteger("Common", "Lang", c.language);
    StartWithCatalogues();
    {
      QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::Cancel);
      EXPECT_EQ(box.button(QMessageBox::Yes)->text().toStdString(), c.yes) << c.language;
      EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), c.cancel) << c.language;
      QColorDialog colours;
      EXPECT_EQ(colours.windowTitle().toStdString(), c.colourTitle) << c.language;
    }
    form_.reset();
  }
}

// Panel 1 shows a running plug-in's word: the longest of them fits in each language.
TEST_F(LanguageWindowTest, ClockPanelFitsThePluginWordsOfTheLanguage) {
  for (int language : {1, 2, 0}) {
    Ini().WriteInteger("Common", "Lang", language);
    TMainForm& form = StartWithCatalogues();
    TsStatusBar* bar = form.FormStatusBar();
    const QFontMetrics metrics(bar->font());
    for (const char* word : {"Preview", "Spelling", "Flash"}) {
      const QString shown = QString::fromStdString(Tr(word));
      EXPECT_GT(bar->PanelAt(1).width, metrics.horizontalAdvance(shown)) << shown.toStdString();
    }
    form_.reset();
  }
}

namespace {

// The letter after a single '&' (lower case), or an empty string for none.
QString MnemonicOf(const QString& text) {
  for (int i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] != QLatin1Char('&')) return text[i + 1].toLower();
    ++i;  // "&&" is a plain '&'
  }
  return {};
}

// Every pair of items of one menu (the menu bar is one too) that share a mnemonic.
void SharedMnemonics(const QString& where, const QList<QAction*>& actions, QStringList& out) {
  std::map<QString, QString> seen;
  for (QAction* action : actions) {
    if (action->isSeparator() || !action->isVisible()) continue;
    const QString key = MnemonicOf(action->text());
    if (!key.isEmpty()) {
      const auto [found, fresh] = seen.emplace(key, action->text());
      if (!fresh) out << where + QStringLiteral(": \"") + found->second + QStringLiteral("\" and \"") + action->text() + '"';
    }
    if (action->menu() != nullptr)
      SharedMnemonics(where + QStringLiteral(" > ") + action->text(), action->menu()->actions(), out);
  }
}

}  // namespace

// Alt and a letter reach one menu of the bar and one item of an open menu,
// in every language.
TEST_F(LanguageWindowTest, MnemonicsAreUniqueInEveryLanguage) {
  for (int language : {0, 1, 2}) {
    Ini().WriteInteger("Common", "Lang", language);
    TMainForm& form = StartWithCatalogues();
    form.SelectLibrary(4);
    form.Document(0).Add(kRunningString, "X");
    form.UpdateEditState(0, 2, 1);
    QStringList shared;
    SharedMnemonics(QStringLiteral("menu bar"), form.menuBar()->actions(), shared);
    SharedMnemonics(QStringLiteral("pop-up menu"), form.PopupMenu()->actions(), shared);
    EXPECT_TRUE(shared.isEmpty()) << "language " << language << ":\n" << shared.join('\n').toStdString();
    form_.reset();
  }
}

// The window opens at 636x400: in no language may the menu bar, tool bar,
// status bar or board view ask for more, or the window would cut them. (A
// library whose command names are long widens the window by the grid's own
// rule, which shows every name whole.)
TEST_F(LanguageWindowTest, TheWindowFitsItsDefaultSizeInEveryLanguage) {
  const QSize design(636, 400);
  for (int language : {0, 1, 2}) {
    SCOPED_TRACE(language);
    Ini().WriteInteger("Common", "Lang", language);
    TMainForm& form = StartWithCatalogues();
    QApplication::processEvents();
    std::string wider;
    for (QWidget* widget : form.findChildren<QWidget*>()) {
      if (!widget->isVisibleTo(&form) || widget->isWindow()) continue;
      if (widget->minimumSizeHint().width() > design.width())
        wider += widget->metaObject()->className() + std::string(" ") + widget->objectName().toStdString() + " " +
                 std::to_string(widget->minimumSizeHint().width()) + "; ";
    }
    EXPECT_TRUE(wider.empty()) << wider;
    EXPECT_LE(form.minimumSizeHint().width(), design.width());
    EXPECT_LE(form.minimumSizeHint().height(), design.height());
    form_.reset();
  }
}
