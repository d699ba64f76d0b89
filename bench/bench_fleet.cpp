// A group transfer over four lines, each a bus of two simulated boards that
// take bytes at the line rate: the wall time of the whole group against the
// time of its slowest line alone. Lines run side by side, so the ratio is
// near 1; boards of one bus run in turn, so each line's own time is the sum
// of its boards'. The plan's prediction of the group is set against the same
// wall time. Prints "<name> <value> <unit>" lines.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/DeviceLibrary.h"
#include "core/SettingsSource.h"
#include "core/StrokeArray.h"
#include "device/fleet/FleetPlan.h"
#include "device/fleet/FleetRunner.h"
#include "device/fleet/FleetTransfer.h"
#include "device/fleet/WirePlan.h"
#include "device/lines/ComPortTypes.h"
#include "tools/board/BoardBus.h"
#include "tools/board/PtyBoard.h"

namespace {

using namespace banvero;
using Seconds = std::chrono::duration<double>;

constexpr int kLines = 4;
constexpr int kLibrary = 0;  // the simple protocol at 9600 bit/s
// Programs of different lengths per line, so that one line is clearly the slowest.
constexpr int kProgramBytes[kLines] = {300, 400, 500, 600};

class Settings : public TSettingsSource {
 public:
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const override {
    return section == "Common" && key == "AnswerDelay" ? "50" : defaultValue;
  }
  int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const override {
    return section == "Common" && key == "AnswerDelay" ? 50 : defaultValue;
  }
};

// A bus of two boards at addresses 1 and 2 on a pseudo-terminal, served by a thread.
class Line {
 public:
  explicit Line(long characterUs) : bus_(Options(characterUs), {1, 2}), pty_(bus_, characterUs) {}
  ~Line() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool Start(std::string& error) {
    if (!pty_.Open(error)) return false;
    thread_ = std::thread([this] { pty_.Run(stop_, [](const board::TBoardEvent&) {}); });
    return true;
  }
  const std::string& Path() const { return pty_.SlavePath(); }

 private:
  static board::TBoardOptions Options(long characterUs) {
    board::TBoardOptions options;
    options.library = kLibrary;
    options.characterMicroseconds = characterUs;
    return options;
  }
  board::TBoardBus bus_;
  board::TPtyBoard pty_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs the group; the wall time, or a negative number when a board failed.
double RunGroup(const std::vector<fleet::TFleetBoard>& boards, const std::map<std::string, std::string>& files,
                const Settings& settings) {
  // Each line's program is read once, before the clock starts, as a run reads it.
  std::map<std::string, fleet::TFleetProgram> programs;
  for (const auto& [port, file] : files) {
    std::string error;
    if (!fleet::LoadFleetProgram(file, programs[port], error)) {
      std::fprintf(stderr, "bench-fleet: %s\n", error.c_str());
      return -1;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  bool allOk = true;
  fleet::RunFleet(
      boards,
      [&](const fleet::TFleetBoard& board) {
        fleet::TFleetRequest request;
        request.command = fleet::TFleetCommand::Program;
        request.program = &programs.at(board.port);
        request.settings = &settings;
        return fleet::RunBoardTransfer(board, request);
      },
      [&](const fleet::TFleetResult& result) {
        if (!result.ok) {
          std::fprintf(stderr, "bench-fleet: %s: %s\n", result.board.c_str(), result.message.c_str());
          allOk = false;
        }
      });
  const double wall = Seconds(std::chrono::steady_clock::now() - start).count();
  return allOk ? wall : -1;
}

// The plan's predicted length of the group, or a negative number when a board cannot be predicted.
double Predicted(const std::vector<fleet::TFleetBoard>& boards, const std::map<std::string, std::string>& files,
                 const Settings& settings) {
  std::vector<std::string> lineOfBoard;
  std::vector<double> seconds;
  for (const fleet::TFleetBoard& board : boards) {
    fleet::TFleetProgram program;
    std::string error;
    if (!fleet::LoadFleetProgram(files.at(board.port), program, error)) return -1;
    const fleet::TBoardPrediction prediction = fleet::PredictProgram(board, program, &settings);
    if (!prediction.ok) return -1;
    lineOfBoard.push_back(board.port);
    seconds.push_back(prediction.seconds);
  }
  return fleet::PlannedSeconds(fleet::ScheduleLines(lineOfBoard, seconds, kLines));
}

}  // namespace

int main() {
  TLineSettings lineSettings;
  lineSettings.bitsPerSecond = LibraryBaudRate(kLibrary);
  const long characterUs = CharacterMicroseconds(lineSettings);
  char folder[] = "/tmp/bench-fleet-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 1;

  std::vector<std::unique_ptr<Line>> lines;
  std::vector<fleet::TFleetBoard> boards;
  std::map<std::string, std::string> files;
  for (int i = 0; i < kLines; ++i) {
    lines.push_back(std::make_unique<Line>(characterUs));
    std::string error;
    if (!lines.back()->Start(error)) {
      std::fprintf(stderr, "bench-fleet: %s\n", error.c_str());
      return 1;
    }
    TStrokeArray document;
    document.SetLibrary(kLibrary);
    document.Add(255, std::string(static_cast<std::size_t>(kProgramBytes[i] - 2), 'A'));
    const std::string file = std::string(folder) + "/line" + std::to_string(i) + ".$$$";
    document.SaveToFile(0, file);
    files[lines.back()->Path()] = file;
    for (const int address : {1, 2}) {
      fleet::TFleetBoard board;
      board.name = "line " + std::to_string(i) + " board " + std::to_string(address);
      board.port = lines.back()->Path();
      board.library = kLibrary;
      board.address = address;
      boards.push_back(board);
    }
  }
  fleet::PrepareFleetTransfers();
  const Settings settings;

  double slowest = 0;
  for (int i = 0; i < kLines; ++i) {
    const std::vector<fleet::TFleetBoard> own(boards.begin() + 2 * i, boards.begin() + 2 * i + 2);
    const double alone = RunGroup(own, files, settings);
    if (alone < 0) return 1;
    slowest = std::max(slowest, alone);
  }
  const double predicted = Predicted(boards, files, settings);
  const double group = RunGroup(boards, files, settings);
  std::filesystem::remove_all(folder);
  if (group < 0 || predicted <= 0) return 1;
  std::printf("fleet_group_wall %.3f s\n", group);
  std::printf("fleet_slowest_port %.3f s\n", slowest);
  std::printf("fleet_parallel_ratio %.3f x\n", group / slowest);
  std::printf("fleet_plan_predicted %.3f s\n", predicted);
  std::printf("fleet_plan_wall_ratio %.3f x\n", group / predicted);
  return 0;
}
