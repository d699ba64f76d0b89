#pragma once
// The window's message boxes and file dialogs on screen.
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "flash/FlashController.h"

namespace banvero {

class TQtFlashDialogs : public TFlashDialogs {
 public:
  explicit TQtFlashDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }
  // The language of the buttons that are not standard ones.
  void SetLanguage(int language) { language_ = language; }

  TFlashAnswer Message(const std::string& text, const std::string& caption, TFlashButtons buttons,
                       TFlashIcon icon) override;
  bool ChooseFileToStore(const std::string& folder, std::string& path) override;
  bool ChooseRestoreTarget(const std::string& folder, const std::string& name, std::string& path) override;

 private:
  TFlashAnswer RepairFormatClose(QMessageBox& box);

  QPointer<QWidget> parent_;
  int language_ = 0;
};

}  // namespace banvero
