#pragma once
// The modal dialog that puts each unknown word to the user.
#include <QDialog>

#include "SpellSession.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace banvero::spell {

class TSpellDialog : public QDialog, public TSpellAsker {
  Q_OBJECT
 public:
  TSpellDialog(int language, QWidget* parent);

  TSpellAnswer Ask(const TSpellIssue& issue, const std::string& notice) override;
  // The host ends the session: the open question is answered with Stop.
  void StopAsking();

 private:
  void Answer(TSpellAction action);

  int language_;
  QLabel* context_ = nullptr;
  QLabel* notice_ = nullptr;
  QLineEdit* changeTo_ = nullptr;
  QListWidget* suggestions_ = nullptr;
  TSpellAnswer answer_;
  bool stopped_ = false;
};

// A caption of the spell-check windows in English, or in Russian for language 1.
QString SpellText(const char* english, const char* russian, const char* georgian, int language);

}  // namespace banvero::spell
