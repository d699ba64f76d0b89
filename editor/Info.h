#pragma once
// TInfoForm: the library information window, a few lines about the current
// device library in a read-only memo and an OK button.
#include <QDialog>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace banvero {

class TInfoForm : public QDialog {
  Q_OBJECT
 public:
  explicit TInfoForm(const std::vector<std::string>& lines, QWidget* parent = nullptr);

  QPlainTextEdit* Memo() const { return memo_; }
  QPushButton* OkButton() const { return ok_; }
  QStringList Lines() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPlainTextEdit* memo_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace banvero
