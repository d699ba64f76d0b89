#include "shell/SettingsLocation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/TempDir.h"

namespace banvero {
namespace {

using test::TempDir;

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) old_ = old;
    had_ = old != nullptr;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(SettingsLocationTest, ProgramFolderIsTheTestExecutablesFolder) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(std::filesystem::equivalent(folder, BANVERO_PROGRAM_DIR));
}

TEST(SettingsLocationTest, PresentFileInTheProgramFolderWins) {
  TempDir program, config;
  program.Write("Banvero.ini", "[Common]\n");
  const ScopedEnv env("XDG_CONFIG_HOME", config.Path().string());
  EXPECT_EQ(SettingsFilePath(program.Path().string()), program.File("Banvero.ini"));
  EXPECT_EQ(SettingsFilePath(program.Path().string() + "/"), program.File("Banvero.ini"));
}

TEST(SettingsLocationTest, WritableProgramFolderIsUsed) {
  TempDir program, config;
  const ScopedEnv env("XDG_CONFIG_HOME", config.Path().string());
  EXPECT_EQ(SettingsFilePath(program.Path().string() + "/"), program.File("Banvero.ini"));
}

TEST(SettingsLocationTest, UnusableProgramFolderFallsBackToTheConfigFolder) {
  TempDir config;
  const ScopedEnv env("XDG_CONFIG_HOME", config.Path().string());
  const std::string path = SettingsFilePath(config.File("no-such-folder") + "/");
  EXPECT_EQ(path, config.File("banvero/Banvero.ini"));
  EXPECT_TRUE(std::filesystem::is_directory(config.File("banvero")));
}

TEST(SettingsLocationTest, RelativeConfigHomeIsIgnored) {
  TempDir home;
  const ScopedEnv xdg("XDG_CONFIG_HOME", "relative/path");
  const ScopedEnv env("HOME", home.Path().string());
  EXPECT_EQ(SettingsFilePath(home.File("missing") + "/"), home.File(".config/banvero/Banvero.ini"));
}

}  // namespace
}  // namespace banvero
