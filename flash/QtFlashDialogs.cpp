/*
 * Shows the flash window's questions and file choices as modal Qt dialogs and turns the outcome
 * into the toolkit-free answers and paths of TFlashDialogs. Message handles the standard button
 * sets itself and passes the repair question to RepairFormatClose, whose buttons need their own
 * labels. The dialogs share parent_, a QPointer that turns null when the widget is destroyed, so a
 * later dialog simply opens without a parent.
 */
#include "flash/QtFlashDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace banvero {

namespace {
constexpr const char* kAllFiles = "All Files (*)";
}

TFlashAnswer TQtFlashDialogs::Message(const std::string& text, const std::string& caption, TFlashButtons buttons,
                                      TFlashIcon icon) {
  QMessageBox box(parent_);
  box.setWindowTitle(QString::fromStdString(caption));
  // Message texts may carry Windows line ends; the box gets plain newlines.
  box.setText(QString::fromStdString(text).replace("\r\n", "\n"));
  switch (icon) {
    case TFlashIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case TFlashIcon::Question: box.setIcon(QMessageBox::Question); break;
    case TFlashIcon::Information: box.setIcon(QMessageBox::Information); break;
    case TFlashIcon::Error: box.setIcon(QMessageBox::Critical); break;
  }
  switch (buttons) {
    case TFlashButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case TFlashButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case TFlashButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case TFlashButtons::YesNoDefaultNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      // Enter then declines, so agreeing takes a deliberate choice.
      box.setDefaultButton(QMessageBox::No);
      break;
    // Leaves early because the helper adds its own buttons and runs the box itself; going on would
    // show it a second time.
    case TFlashButtons::RepairFormatClose: return RepairFormatClose(box);
  }
  switch (box.exec()) {
    case QMessageBox::Ok: return TFlashAnswer::Ok;
    case QMessageBox::Yes: return TFlashAnswer::Yes;
    case QMessageBox::No: return TFlashAnswer::No;
    // Any other result counts as a refusal: Cancel for an OkCancel box, No for the rest.
    default: return buttons == TFlashButtons::OkCancel ? TFlashAnswer::Cancel : TFlashAnswer::No;
  }
}

// Repair first, Format, then Close, which Enter and Escape choose.
TFlashAnswer TQtFlashDialogs::RepairFormatClose(QMessageBox& box) {
  const auto label = [this](TFlashText text) { return QString::fromStdString(FlashText(text, language_)); };
  QPushButton* repair = box.addButton(label(TFlashText::RepairButton), QMessageBox::AcceptRole);
  QPushButton* format = box.addButton(label(TFlashText::FormatButton), QMessageBox::DestructiveRole);
  QPushButton* close = box.addButton(label(TFlashText::CloseButton), QMessageBox::RejectRole);
  box.setDefaultButton(close);
  box.setEscapeButton(close);
  // The result of exec is not used, since buttons added with a label have no standard code;
  // clickedButton identifies them instead. Close, or dismissing the box, gives Cancel.
  box.exec();
  if (box.clickedButton() == repair) return TFlashAnswer::Repair;
  if (box.clickedButton() == format) return TFlashAnswer::Format;
  return TFlashAnswer::Cancel;
}

bool TQtFlashDialogs::ChooseFileToStore(const std::string& folder, std::string& path) {
  const QString chosen = QFileDialog::getOpenFileName(parent_, QString(), QString::fromStdString(folder), kAllFiles);
  // A cancelled dialog returns an empty name, so `path` is emptied too and the result is false.
  path = chosen.toStdString();
  return !chosen.isEmpty();
}

bool TQtFlashDialogs::ChooseRestoreTarget(const std::string& folder, const std::string& name, std::string& path) {
  // An empty folder becomes the current directory, and the stored name is proposed as the file
  // name.
  const QString start = QDir(QString::fromStdString(folder.empty() ? "." : folder)).filePath(QString::fromStdString(name));
  // The dialog asks before it overwrites an existing file.
  const QString chosen = QFileDialog::getSaveFileName(parent_, QString(), start, kAllFiles);
  path = chosen.toStdString();
  return !chosen.isEmpty();
}

}  // namespace banvero
