#pragma once
// The window's message boxes and file dialogs on screen.
#include <QPointer>
#include <QWidget>

#include "flash/FlashController.h"

namespace banvero {

class TQtFlashDialogs : public TFlashDialogs {
 public:
  explicit TQtFlashDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  TFlashAnswer Message(const std::string& text, const std::string& caption, TFlashButtons buttons,
                       TFlashIcon icon) override;
  bool ChooseFileToStore(const std::string& folder, std::string& path) override;
  bool ChooseRestoreTarget(const std::string& folder, const std::string& name, std::string& path) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace banvero
