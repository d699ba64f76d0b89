#include "shell/SettingsLocation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "shell/sIni.h"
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

// SettingsFilePath as another, ordinary user sees it: run in a child process,
// as nobody when the suite runs as root (root may write everywhere), else as
// ourselves; the answer comes back through a pipe.
std::string SettingsPathAsOrdinaryUser(const std::string& programFolder, const std::string& configHome) {
  int answer[2];
  if (::pipe(answer) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(answer[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    const std::string path = SettingsFilePath(programFolder);
    const bool written = ::write(answer[1], path.data(), path.size()) == static_cast<ssize_t>(path.size());
    ::_exit(written ? 0 : 3);
  }
  ::close(answer[1]);
  std::string path;
  char buffer[512];
  ssize_t got;
  while ((got = ::read(answer[0], buffer, sizeof buffer)) > 0) path.append(buffer, static_cast<std::size_t>(got));
  ::close(answer[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? path : "child failed";
}

// The program folder holds the settings only when this user may write the
// file there; a file another user (root) left behind must not capture
// everyone's settings and then fail every write.
TEST(SettingsLocationTest, ProgramFolderOnlyWhenTheUserMayWriteTheFileThere) {
  struct Case {
    const char* name;
    mode_t folderMode;
    int fileMode;  // -1: no file, 0: "Banvero.ini" is a folder
    bool beside;
  };
  const Case cases[] = {
      {"writable folder, no file", 0777, -1, true},
      {"writable folder, writable file", 0777, 0666, true},
      {"writable folder, read-only file", 0777, 0444, false},
      {"read-only folder, no file", 0555, -1, false},
      {"read-only folder, file root left behind", 0555, 0644, false},
      {"read-only folder, file open to the user (shared portable copy)", 0555, 0666, true},
      {"Banvero.ini is a folder", 0777, 0, false},
  };
  for (const Case& c : cases) {
    TempDir program, config;
    ::chmod(config.Path().c_str(), 0777);
    if (c.fileMode == 0) {
      std::filesystem::create_directory(program.File("Banvero.ini"));
    } else if (c.fileMode > 0) {
      program.Write("Banvero.ini", "[Common]\n");
      ::chmod(program.File("Banvero.ini").c_str(), static_cast<mode_t>(c.fileMode));
    }
    ::chmod(program.Path().c_str(), c.folderMode);
    const std::string expected = c.beside ? program.File("Banvero.ini") : config.File("banvero/Banvero.ini");
    EXPECT_EQ(SettingsPathAsOrdinaryUser(program.Path().string() + "/", config.Path().string()), expected) << c.name;
    if (!c.beside) {
      EXPECT_TRUE(std::filesystem::is_directory(config.File("banvero"))) << c.name;
    }
    ::chmod(program.Path().c_str(), 0700);
  }
}

// Root may write everywhere, so an installed package's folder would take
// root's settings (world-readable, and left behind when the package goes).
// For root such a folder never holds them; a portable copy still does, and
// an ordinary user's choice is not changed.
TEST(SettingsLocationTest, RootKeepsItsSettingsOutOfAPackagesFolder) {
  struct Case {
    const char* name;
    bool asRoot;
    bool installed;  // the program folder is an installed package's
    bool fileLeftBehind;
    bool beside;
  };
  const Case cases[] = {
      {"root, package folder", true, true, false, false},
      {"root, package folder holding a file an earlier run wrote", true, true, true, false},
      {"root, portable copy", true, false, false, true},
      {"root, portable copy with its file", true, false, true, true},
      {"user, writable package folder", false, true, false, true},
  };
  for (const Case& c : cases) {
    TempDir program, config;
    const ScopedEnv env("XDG_CONFIG_HOME", config.Path().string());
    if (c.fileLeftBehind) program.Write("Banvero.ini", "[Common]\n");
    const std::string folder = program.Path().string() + "/";
    const std::vector<std::string> installed{c.installed ? program.Path().string() : "/usr/"};
    const std::string expected = c.beside ? program.File("Banvero.ini") : config.File("banvero/Banvero.ini");
    EXPECT_EQ(SettingsFilePath(folder, c.asRoot, installed), expected) << c.name;
  }
}

TEST(SettingsLocationTest, InstalledFoldersMatchWholeFolderNames) {
  TempDir config, program;
  const ScopedEnv env("XDG_CONFIG_HOME", config.Path().string());
  // /usr/lib/ is writable for root and yet never takes root's settings.
  EXPECT_EQ(SettingsFilePath("/usr/lib/", true, InstalledProgramFolders()), config.File("banvero/Banvero.ini"));
  // An installed folder "<name>x" does not cover the folder "<name>".
  const std::string folder = program.Path().string();
  EXPECT_EQ(SettingsFilePath(folder, true, {folder + "x"}), program.File("Banvero.ini"));
  EXPECT_EQ(SettingsFilePath(folder + "/", true, {folder}), config.File("banvero/Banvero.ini"));
}

// What root writes there is root's alone.
TEST(SettingsLocationTest, RootsSettingsInItsConfigurationFolderAreWrittenPrivately) {
  TempDir program, config;
  const ScopedEnv env("XDG_CONFIG_HOME", config.Path().string());
  const std::string path = SettingsFilePath(program.Path().string(), true, {program.Path().string()});
  ASSERT_EQ(path, config.File("banvero/Banvero.ini"));
  ASSERT_TRUE(TsIni(path).WriteInteger("Common", "Lang", 1));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(program.File("Banvero.ini")));
}

}  // namespace
}  // namespace banvero
