#pragma once
// A main window whose program folder holds plug-ins chosen by the test, and
// whose spelling dictionaries come from a folder of the test.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "WindowFixture.h"
#include "shell/PluginLibrary.h"

namespace banvero::test {

class PluginWindowTest : public WindowTest {
 protected:
  std::string Folder() const { return dir_.Path().string() + "/"; }
  std::string ReportFile() const { return dictionaries_.File("report.txt"); }
  std::string Report() const { return ReadBytes(ReportFile()); }

  // Puts a built library under a plug-in's name in the program folder (a
  // new file each time: a library once loaded may stay mapped).
  void Install(const std::string& built, const std::string& baseName) {
    const std::string target = PluginPath(Folder(), baseName);
    std::filesystem::remove(target);
    std::filesystem::copy_file(built, target);
    ::chmod(target.c_str(), 0755);
  }
  void InstallEditorPlugin(const std::string& name, const std::string& baseName) {
    Install(std::string(BANVERO_FONT_PLUGIN_DIR) + "/" + name + ".so", baseName);
  }
  void InstallShellPlugin(const std::string& variant, const std::string& baseName) {
    Install(std::string(BANVERO_TEST_PLUGIN_DIR) + "/test-plugin-" + variant + ".so", baseName);
  }
  void Remove(const std::string& baseName) { std::filesystem::remove(PluginPath(Folder(), baseName)); }
  void AddDictionary(const std::string& code) { dictionaries_.Write(code + ".dic", "1\nword\n"); }

  TMainForm& StartWithPlugins() {
    Ini().WriteString("Test", "Report", ReportFile());
    TMainFormOptions options;
    options.settingsFile = IniPath();
    options.programFolder = Folder();
    options.systemName = "Test";
    options.spellerFolder = dictionaries_.Path().string();
    form_ = std::make_unique<TMainForm>(options);
    form_->show();
    QApplication::processEvents();
    return *form_;
  }

  TempDir dictionaries_;
};

}  // namespace banvero::test
