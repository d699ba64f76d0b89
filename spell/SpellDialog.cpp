/*
 * Builds the window once and reuses it for each question: Ask fills the widgets, runs the modal
 * loop and returns what was stored in answer_ meanwhile. Buttons and a double click on a
 * suggestion go through Answer, which stores the action and ends the loop. StopAsking ends it from
 * outside and sets stopped_, which is not cleared again, so later calls of Ask return Stop without
 * showing anything.
 */
#include "SpellDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace banvero::spell {

// Language 1 picks Russian and 2 Georgian; other numbers fall back to English. The literals must
// be UTF-8.
QString SpellText(const char* english, const char* russian, const char* georgian, int language) {
  return QString::fromUtf8(language == 1 ? russian : language == 2 ? georgian : english);
}

TSpellDialog::TSpellDialog(int language, QWidget* parent) : QDialog(parent), language_(language) {
  setObjectName("spellDialog");
  setWindowTitle(SpellText("Spell Check", "Проверка орфографии", "მართლწერის შემოწმება", language));
  setModal(true);

  context_ = new QLabel(this);
  context_->setObjectName("context");
  context_->setTextFormat(Qt::RichText);
  context_->setWordWrap(true);
  notice_ = new QLabel(this);
  notice_->setObjectName("notice");
  changeTo_ = new QLineEdit(this);
  changeTo_->setObjectName("changeTo");
  suggestions_ = new QListWidget(this);
  suggestions_->setObjectName("suggestions");
  // Selecting a suggestion copies it into the edit box, so Answer needs to read only that box,
  // whether the text was picked or typed.
  connect(suggestions_, &QListWidget::currentTextChanged, changeTo_, &QLineEdit::setText);
  connect(suggestions_, &QListWidget::itemDoubleClicked, this, [this] { Answer(TSpellAction::Replace); });

  struct Button {
    const char* name;
    const char* english;
    const char* russian;
    const char* georgian;
    TSpellAction action;
  };
  const Button buttons[] = {
      {"replace", "&Replace", "&Заменить", "&ჩანაცვლება", TSpellAction::Replace},
      {"ignore", "&Ignore", "&Пропустить", "&გამოტოვება", TSpellAction::Ignore},
      {"ignoreAll", "Ignore &All", "Пропустить &все", "&ყველას გამოტოვება", TSpellAction::IgnoreAll},
      {"add", "Add to &Dictionary", "&Добавить в словарь", "&ლექსიკონში დამატება", TSpellAction::AddToPersonal},
      {"stop", "&Stop", "&Стоп", "&შეწყვეტა", TSpellAction::Stop},
  };
  auto* column = new QVBoxLayout;
  for (const Button& b : buttons) {
    auto* button = new QPushButton(SpellText(b.english, b.russian, b.georgian, language), this);
    button->setObjectName(b.name);
    // Qt makes buttons in a dialog auto-default, and Enter in the edit box would then press one of
    // them.
    button->setAutoDefault(false);
    // Copied because the button table is gone once the constructor returns, while the lambda lives
    // as long as the button.
    const TSpellAction action = b.action;
    connect(button, &QPushButton::clicked, this, [this, action] { Answer(action); });
    column->addWidget(button);
  }
  column->addStretch(1);

  // Each box is named by its label, for a screen reader too.
  auto label = [this](const char* english, const char* russian, const char* georgian, QWidget* buddy) {
    auto* caption = new QLabel(SpellText(english, russian, georgian, language_), this);
    caption->setBuddy(buddy);
    buddy->setAccessibleName(caption->text());
    return caption;
  };
  auto* grid = new QGridLayout(this);
  grid->addWidget(label("Not in dictionary:", "Нет в словаре:", "ლექსიკონში არ არის:", context_), 0, 0);
  grid->addWidget(context_, 1, 0);
  grid->addWidget(label("Change to:", "Заменить на:", "ჩანაცვლება:", changeTo_), 2, 0);
  grid->addWidget(changeTo_, 3, 0);
  grid->addWidget(label("Suggestions:", "Варианты:", "ვარიანტები:", suggestions_), 4, 0);
  grid->addWidget(suggestions_, 5, 0);
  grid->addWidget(notice_, 6, 0, 1, 2);
  grid->addLayout(column, 0, 1, 6, 1);
}

TSpellAnswer TSpellDialog::Ask(const TSpellIssue& issue, const std::string& notice) {
  if (stopped_) return {TSpellAction::Stop, {}};
  // The label shows rich text, so each piece is escaped or a "<" in the user's text would be taken
  // as markup. The offset counts UTF-8 bytes and the word must lie within the text: in "see teh
  // cat" with offset 4, the pieces are "see ", "teh" and " cat", the last starting at 4 + 3 = 7.
  const QString before = QString::fromUtf8(issue.text.substr(0, issue.offset)).toHtmlEscaped();
  const QString word = QString::fromUtf8(issue.word).toHtmlEscaped();
  const QString after = QString::fromUtf8(issue.text.substr(issue.offset + issue.word.size())).toHtmlEscaped();
  context_->setText("<tt>" + before + "<b><font color=\"#c00000\">" + word + "</font></b>" + after + "</tt>");
  notice_->setText(QString::fromUtf8(notice));
  suggestions_->clear();
  for (const std::string& suggestion : issue.suggestions) suggestions_->addItem(QString::fromUtf8(suggestion));
  // Set after the list is cleared, since losing the current item can send an empty text to this
  // box. Without suggestions the word itself stays here to be edited.
  changeTo_->setText(issue.suggestions.empty() ? QString::fromUtf8(issue.word)
                                               : QString::fromUtf8(issue.suggestions.front()));
  if (!issue.suggestions.empty()) suggestions_->setCurrentRow(0);
  // Preset so that a close without a button, by Escape or the window frame, does not return the
  // answer to the previous word.
  answer_ = {TSpellAction::Stop, {}};
  exec();  // closing the window answers Stop
  // Tested again because StopAsking can be called while exec runs, and it outranks a button
  // already pressed.
  return stopped_ ? TSpellAnswer{TSpellAction::Stop, {}} : answer_;
}

void TSpellDialog::Answer(TSpellAction action) {
  answer_ = {action, changeTo_->text().toStdString()};
  accept();
}

void TSpellDialog::StopAsking() {
  // Set before the loop ends, so that Ask sees it on return.
  stopped_ = true;
  reject();
}

}  // namespace banvero::spell
