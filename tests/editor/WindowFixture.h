#pragma once
// A main window on Qt's offscreen platform with its own settings file in a
// temporary folder and a scripted message presenter.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "editor/Main.h"
#include "shell/MessageCatalogue.h"
#include "shell/ScriptedMessagePresenter.h"
#include "shell/sIni.h"
#include "support/TempDir.h"

namespace banvero::test {

class WindowTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    if (QApplication::instance() == nullptr) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
      static int argc = 1;
      static char name[] = "editor-window-tests";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);
    }
  }

 protected:
  void SetUp() override { SetMessagePresenter(&presenter_); }
  void TearDown() override {
    form_.reset();
    SetMessagePresenter(nullptr);
  }

  std::string IniPath() const { return dir_.File("Banvero.ini"); }
  TsIni Ini() const { return TsIni(IniPath()); }

  TMainForm& Start(std::vector<std::string> args = {}) {
    TMainFormOptions options;
    options.args = std::move(args);
    options.settingsFile = IniPath();
    options.programFolder = dir_.Path().string() + "/";
    options.systemName = "Test";
    form_ = std::make_unique<TMainForm>(options);
    form_->ChooseOpenFile = [this](const std::string&) { return NextChoice(); };
    form_->ChooseSaveFile = [this](const std::string&) { return NextChoice(); };
    form_->show();
    QApplication::processEvents();
    return *form_;
  }

  // File names the next dialogs answer with ("" = Cancel).
  void Choose(const std::string& file) { choices_.push_back(file); }
  std::string NextChoice() {
    if (choices_.empty()) return {};
    std::string next = choices_.front();
    choices_.erase(choices_.begin());
    return next;
  }

  // Numbers of the messages shown so far, recognised by their text.
  std::vector<std::string> ShownTexts() const {
    std::vector<std::string> texts;
    for (const auto& shown : presenter_.Shown()) texts.push_back(shown.message.text);
    return texts;
  }
  bool Shown(unsigned number, const std::string& extra = {}) const {
    const std::string text = BuildNumberedMessage(number, extra).text;
    for (const auto& shown : presenter_.Shown()) {
      if (shown.message.text == text) return true;
    }
    return false;
  }
  int ShownCount() const { return static_cast<int>(presenter_.Shown().size()); }
  // The detail under a numbered message that was shown ("<none>" if it was not).
  std::string DetailOf(unsigned number) const {
    const std::string text = BuildNumberedMessage(number, {}).text;
    for (const auto& shown : presenter_.Shown()) {
      if (shown.message.text == text) return shown.message.detail;
    }
    return "<none>";
  }

  TempDir dir_;
  TScriptedMessagePresenter presenter_;
  std::unique_ptr<TMainForm> form_;
  std::vector<std::string> choices_;
};

}  // namespace banvero::test
