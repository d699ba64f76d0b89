#pragma once
// The fixture of the tests that run banvero-cli as a process against
// banvero-board processes: a settings file with a generous answer window (the
// board is another process on a machine that may be busy with other tests),
// string files in a temp folder, boards with an event log each.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DeviceTestSupport.h"
#include "support/RunProcess.h"

namespace banvero::test {

class CliBoardTest : public ::testing::Test {
 protected:
  void SetUp() override { ini_ = dir_.Write("Banvero.ini", "[Common]\nAnswerDelay=300\n"); }

  std::string SaveDocument(const std::string& name, int library,
                           const std::vector<std::pair<int, std::string>>& commands) {
    TStrokeArray document;
    Fill(document, library, commands);
    const std::string file = dir_.File(name);
    EXPECT_EQ(document.SaveToFile(0, file), 0);
    return file;
  }
  std::unique_ptr<BoardProcess> StartBoard(std::vector<std::string> args) {
    return std::make_unique<BoardProcess>(args, dir_.File("events-" + std::to_string(++boards_) + ".log"));
  }
  // banvero-cli with the fixture's settings file.
  ProcessResult Cli(std::vector<std::string> args) {
    args.insert(args.end(), {"--ini", ini_});
    return RunProgram(ProgramPath("banvero-cli"), args);
  }

  TempDir dir_;
  std::string ini_;
  int boards_ = 0;
};

}  // namespace banvero::test
