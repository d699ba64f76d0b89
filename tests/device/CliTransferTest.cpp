// banvero-cli program, read and settime as processes against banvero-board
// processes on pseudo-terminals: the user's view of the device link.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "CliBoardTest.h"
#include "DeviceTestSupport.h"
#include "LoopbackServer.h"
#include "device/lines/LineKey.h"
#include "device/lines/LineLock.h"
#include "shell/UserFolders.h"
#include "support/RunProcess.h"
#include "support/StartedProcess.h"

namespace banvero::test {
namespace {

using CliTransfer = CliBoardTest;

TEST_F(CliTransfer, AStringFileGoesToTheBoardAndComesBackByteForByte) {
  // These are the same libraries the in-process round trip reads back, now with one board process
  // and one pair of files for each.
  for (const int library : {0, 1, 2, 6, 9}) {
    const std::string file = SaveDocument("in" + std::to_string(library) + ".$$$", library,
                                          {{20, "HELLO"}, {9, "3"}, {255, "ABC"}, {5, ""}, {13, "flash"}});
    auto board = StartBoard({"--library", std::to_string(library), "--address", "2"});
    // No --library is given here because the string file names its own library. The read further
    // down has no such file to go by and must be told.
    ProcessResult run = Cli({"program", file, "--port", board->Path(), "--address", "2"});
    ASSERT_EQ(run.status, 0) << library << ": " << run.err;
    const std::string out = dir_.File("out" + std::to_string(library) + ".$$$");
    run = Cli({"read", out, "--port", board->Path(), "--library", std::to_string(library), "--address", "2"});
    ASSERT_EQ(run.status, 0) << library << ": " << run.err;
    // Whole files are compared, so the file format around the stream has to match as well as the
    // commands.
    EXPECT_EQ(ReadBytes(out), ReadBytes(file)) << library;
  }
}

TEST_F(CliTransfer, ModBusAndProtocol5CBoardsTakeTheProgramAndTheClock) {
  for (const int library : {3, 12}) {
    // A text of 600 characters does not fit one ModBus block: 300 characters already take three in
    // the trace test below. The transfer therefore covers the joining of blocks on the board's
    // side.
    const std::string file = SaveDocument("f" + std::to_string(library) + ".$$$", library, {{255, std::string(600, 'w')}});
    auto board = StartBoard({"--library", std::to_string(library), "--address", "4"});
    EXPECT_EQ(Cli({"program", file, "--port", board->Path(), "--address", "4"}).status, 0) << library;
    EXPECT_EQ(Cli({"settime", "--port", board->Path(), "--library", std::to_string(library), "--address", "4"}).status, 0);
    // Both runs talk to the same board process, so its log holds the program first and the clock
    // second.
    const auto events = board->Events(2);
    ASSERT_EQ(events.size(), 2u) << library;
    EXPECT_EQ(events[0]["event"], "program");
    EXPECT_TRUE(events[0]["ok"].get<bool>()) << events[0].dump();
    EXPECT_EQ(events[1]["event"], "clock");
    EXPECT_TRUE(events[1]["ok"].get<bool>()) << events[1].dump();
  }
}

TEST_F(CliTransfer, TheSecondBoardOfADoubleBoardGetsTheCompanionFile) {
  const std::string file = SaveDocument("double.$$$", 5, {{255, "left"}});
  // The companion shares the base name and differs only in its extension, .$$1 for .$$$. It is
  // never named on the command line, so the program has to find it from the first file's name.
  SaveDocument("double.$$1", 5, {{255, "right"}});
  auto board = StartBoard({"--library", "5", "--address", "2"});
  // Nobody listens at address 1. The run still ends with 0, and the one board on the line picks
  // out the part sent to address 2.
  const ProcessResult run = Cli({"program", file, "--port", board->Path(), "--address", "1", "--address2", "2"});
  EXPECT_EQ(run.status, 0) << run.err;
  const auto events = board->Events(1);
  ASSERT_EQ(events.size(), 1u) << "the board at address 2 hears only its own program";
  // The event gives the stream in hex: 72 69 67 68 74 is "right", followed by two zero bytes. Had
  // the board taken the first file, this would spell "left".
  EXPECT_EQ(events[0]["stream"], "7269676874" "0000");

  // Two halves sent to one address would overwrite each other, so equal addresses are refused with
  // status 2.
  const ProcessResult same = Cli({"program", file, "--port", board->Path(), "--address", "2", "--address2", "2"});
  EXPECT_EQ(same.status, 2);
  EXPECT_NE(same.err.find("The addresses of devices should be various."), std::string::npos) << same.err;
}

// A copy that stopped early still decodes into the commands before the cut;
// neither the file nor a cut companion may reach a board, with or without
// the --library that a file without marker asks for.
TEST_F(CliTransfer, ATruncatedFileIsCalledTruncatedAndNeverSent) {
  const std::string whole = ReadBytes(SaveDocument("whole.$$$", 5, {{255, "left half"}, {9, "2"}}));
  // Six bytes are cut from the end here, while the companion below loses just one. Both must be
  // noticed, so even the smallest cut counts.
  const std::string cut = dir_.Write("cut.$$$", whole.substr(0, whole.size() - 6));
  // The first file of this pair is complete. The last case can fail only because of the companion,
  // and it shows that both files are checked before the first one is sent.
  const std::string good = SaveDocument("pair.$$$", 5, {{255, "left"}});
  dir_.Write("pair.$$1", whole.substr(0, whole.size() - 1));
  auto board = StartBoard({"--library", "5", "--address", "2"});
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"program", cut, "--port", board->Path(), "--address", "2"}, "cut.$$$ is truncated"},
      {{"program", cut, "--port", board->Path(), "--address", "2", "--library", "5"}, "cut.$$$ is truncated"},
      {{"program", good, "--port", board->Path(), "--address", "1", "--address2", "2"}, "pair.$$1 is truncated"},
  };
  for (const Case& c : cases) {
    const ProcessResult run = Cli(c.args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was sent"), std::string::npos) << run.err;
  }
  // The check comes after all three runs, so one silent log covers every case.
  EXPECT_TRUE(board->Events(1, 500).empty()) << "the board heard nothing";
  // Dumping sends nothing, so a cut file is shown with a warning on the error output and status 0
  // instead of being refused.
  const ProcessResult dump = RunProgram(ProgramPath("banvero-cli"), {"dump", cut, "--library", "5"});
  EXPECT_EQ(dump.status, 0) << "looking at a cut file shows what it holds";
  EXPECT_NE(dump.err.find("truncated"), std::string::npos) << dump.err;
}

// A serial server that takes the first frame and then goes away, as one
// killed mid-transfer does.
void TakeOneFrameAndVanish(int client) {
  // One recv is all that happens. Whatever arrives, up to 512 bytes, is dropped, and returning
  // ends the server's part in the connection.
  char frame[512];
  (void)::recv(client, frame, sizeof frame, 0);
}

TEST_F(CliTransfer, ALostConnectionIsNamedAndTheTraceShowsWhereItWent) {
  // The 600 characters need several blocks, so losing the line after the first frame falls in the
  // middle of the transfer.
  const std::string file = SaveDocument("m.$$$", 3, {{255, std::string(600, 'w')}});
  OneConnectionServer server(TakeOneFrameAndVanish);
  const std::string url = "tcp://127.0.0.1:" + std::to_string(server.Port());
  // The -v switch is what makes the frame trace appear on the error output, and the last two
  // checks read that trace.
  const ProcessResult run = Cli({"program", file, "--port", url, "--address", "4", "-v"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the line was lost"), std::string::npos) << run.err;
  // A lost line and a silent board both end with status 1, so the message is the only thing that
  // tells them apart. Naming the board here would send the user to the wrong end of the cable.
  EXPECT_EQ(run.err.find("Device not Respond."), std::string::npos) << "the board is not to blame: " << run.err;
  EXPECT_NE(run.err.find("!! line lost during"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(">> "), std::string::npos) << "the frame the server took is traced: " << run.err;
}

TEST_F(CliTransfer, FailuresAreOneClearLine) {
  const std::string file = SaveDocument("x.$$$", 0, {{255, "x"}});
  // The path lies in the fixture's own temp folder, where nothing creates that name, so the port
  // is certain to be missing.
  ProcessResult run = Cli({"program", file, "--port", dir_.File("no-such-tty")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("COM-Port not Present or Busy."), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("no-such-tty"), std::string::npos) << run.err;

  // This board has a working line but never answers, which separates "no answer" from the "no
  // port" case above.
  auto silent = StartBoard({"--library", "0", "--silent"});
  run = Cli({"program", file, "--port", silent->Path(), "--address", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Device not Respond."), std::string::npos) << run.err;

  // The test process itself now holds the port. With --wait 0 the command must give up at once and
  // say the line is in use, instead of queueing for it.
  TsComPort holder;
  holder.SetPortName(silent->Path());
  ASSERT_TRUE(holder.Open());
  run = Cli({"settime", "--port", silent->Path(), "--library", "0", "--wait", "0"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("in use"), std::string::npos) << run.err;

  // The holder still has the port open at this point. Status 2 instead of 1 shows that the library
  // is refused before the busy line plays a part.
  run = Cli({"read", dir_.File("r.$$$"), "--port", silent->Path(), "--library", "3"});
  EXPECT_EQ(run.status, 2) << "ModBus boards cannot be read";
}

TEST_F(CliTransfer, ALineAnotherProgramHoldsIsWaitedForSayingByWhomAndThenServed) {
  const std::string file = SaveDocument("wait.$$$", 0, {{255, "after the wait"}});
  auto board = StartBoard({"--library", "0", "--address", "1"});
  std::string holder, error;
  // The lock is taken directly, without opening the port. The command is another process and finds
  // it through the runtime folder and the canonical key of the path, and the text given here is
  // what it later quotes as the holder.
  auto held = TLineLock::TryTake(ChooseRuntimeFolder().folder, CanonicalLineKey(board->Path()),
                                 "the line test (pid 1)", holder, error);
  ASSERT_NE(held, nullptr) << error;

  // A wait of 0 turns the held line into an immediate failure. It also confirms that the lock is
  // seen across processes before the longer wait below depends on it.
  const ProcessResult impatient = Cli({"program", file, "--port", board->Path(), "--address", "1", "--wait", "0"});
  EXPECT_EQ(impatient.status, 1);
  EXPECT_NE(impatient.err.find("in use by the line test (pid 1)"), std::string::npos) << impatient.err;

  const std::string errFile = dir_.File("waiting.txt");
  // This process is started directly because Cli returns only after the program has ended, and the
  // lock must be released while it is still running. The settings file is therefore passed by
  // hand.
  StartedProcess patient(ProgramPath("banvero-cli"),
                         {"program", file, "--port", board->Path(), "--address", "1", "--wait", "60", "--ini", ini_},
                         errFile);
  const std::string waiting = "waiting for " + board->Path() + ": in use by the line test (pid 1) (up to 60 s)";
  // Polls the error file at most 200 times with 50 ms between, about 10 s in all. That stays well
  // below the 60 s the command is willing to wait, so a missing message fails the test before the
  // command gives up.
  for (int i = 0; i < 200 && ReadBytes(errFile).find(waiting) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The lock may be released only after the message has been seen. Released earlier, the command
  // could find the line free and the test would prove nothing about waiting.
  ASSERT_NE(ReadBytes(errFile).find(waiting), std::string::npos) << ReadBytes(errFile);
  EXPECT_TRUE(board->Events(1, 300).empty()) << "nothing reaches a line another program holds";
  // Dropping the pointer releases the lock. The waiting command can then take the line, and Finish
  // collects its result.
  held.reset();
  const ProcessResult served = patient.Finish();
  EXPECT_EQ(served.status, 0) << served.err;
  const auto events = board->Events(1);
  // Exactly one program arrives, so neither the impatient run nor the time spent waiting left
  // anything on the line.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0]["ok"].get<bool>()) << events[0].dump();
}

TEST_F(CliTransfer, AFailedReadLeavesTheOutputFileAloneAndSaysWhy) {
  struct Case {
    std::vector<std::string> board;
    const char* says;
    // Text that must not appear. Each case forbids the other's explanation, so an empty board is
    // never reported as a silent one or the other way round.
    const char* neverSays;
  };
  const Case cases[] = {
      // Holds no program: a bare "%" answer, which is an answer, not silence.
      {{"--library", "1", "--address", "1"}, "the board answered that it holds no program", "Device not Respond."},
      {{"--library", "1", "--address", "1", "--silent"}, "Device not Respond.", "holds no program"},
  };
  for (const Case& c : cases) {
    auto board = StartBoard(c.board);
    // The output file exists beforehand with known content. If the command opened it for writing
    // before the board had delivered a program, "precious" would be gone.
    const std::string out = dir_.Write("keep.$$$", "precious");
    const ProcessResult run = Cli({"read", out, "--port", board->Path(), "--library", "1", "--address", "1"});
    EXPECT_EQ(run.status, 1) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(c.neverSays), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(out), "precious");
  }
}

TEST_F(CliTransfer, AModBusBoardThatRefusesIsNamedWithTheFunctionAndException) {
  const std::string file = SaveDocument("long.$$$", 3, {{255, std::string(60, 'A')}});
  // The capacity of 16 is far below the 60 characters of text, so the board has to reject a write
  // that runs past its memory.
  auto board = StartBoard({"--library", "3", "--address", "4", "--capacity", "16"});
  const ProcessResult run = Cli({"program", file, "--port", board->Path(), "--address", "4"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the board refused function 16 (write multiple registers) with exception 2 "
                         "(illegal data address)"),
            std::string::npos)
      << run.err;
  // A refusal is an answer. The user must hear what the board said and not that it failed to
  // respond.
  EXPECT_EQ(run.err.find("Device not Respond."), std::string::npos) << run.err;
  const auto events = board->Events(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_FALSE(events[0]["ok"].get<bool>());
}

// The log's count is the bytes put on the line: the handshake and the stream.
TEST_F(CliTransfer, TheLogCountsTheBytesPutOnTheLine) {
  struct StateHome {
    // Remembers the variable as it was, with an empty string standing for unset, before replacing
    // it. The command started later inherits the new value and writes its log below the temp
    // folder, away from the user's own.
    explicit StateHome(const std::string& folder) : kept(std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "") {
      ::setenv("XDG_STATE_HOME", folder.c_str(), 1);
    }
    // Runs on every way out of the test, including the early return of a failed ASSERT, so later
    // tests in this process see the old setting again.
    ~StateHome() { kept.empty() ? ::unsetenv("XDG_STATE_HOME") : ::setenv("XDG_STATE_HOME", kept.c_str(), 1); }
    std::string kept;
  } home(dir_.File("state"));
  const std::string file = SaveDocument("count.$$$", 0, {{20, "HELLO"}, {255, "forty bytes or so"}});
  TStrokeArray document;
  // The file is loaded back and encoded here to get the stream length independently of the command
  // being tested.
  ASSERT_EQ(document.LoadFromFile(0, file), 0);
  TByteStream stream;
  document.EncodeStream(0, stream);
  auto board = StartBoard({"--library", "0", "--address", "1"});
  const ProcessResult run = Cli({"program", file, "--port", board->Path(), "--address", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = ReadBytes(dir_.File("state/banvero/transfers.log"));
  ASSERT_FALSE(log.empty());
  // Each log entry is one JSON object on a line of its own, and the text up to the first newline
  // is the entry of this run.
  const auto line = nlohmann::json::parse(log.substr(0, log.find('\n')));
  // The 3 is the handshake that goes out before the stream. A stream of 30 bytes would have to be
  // logged as 33.
  EXPECT_EQ(line["bytes"].get<long long>(), static_cast<long long>(stream.size() + 3)) << line.dump();
}

TEST_F(CliTransfer, ComNumbersComeFromThePortsSection) {
  auto board = StartBoard({"--library", "6", "--address", "1"});
  // Replacing ini_ makes Cli pass this file instead of the fixture's. The answer delay is repeated
  // because the earlier settings file is no longer read.
  ini_ = dir_.Write("Ports.ini", "[Common]\nAnswerDelay=300\n[Ports]\nCOM3=" + board->Path() + "\n");
  const std::string file = SaveDocument("com.$$$", 6, {{255, "via COM3"}});
  const ProcessResult run = Cli({"program", file, "--port", "COM3", "--address", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(board->Events(1).size(), 1u);
}

TEST_F(CliTransfer, TheSimulatorServesAPreloadedFileThroughItsLink) {
  const std::string file = SaveDocument("preload.$$$", 2, {{20, "PRELOAD"}, {255, "text"}});
  const std::string link = dir_.File("board-tty");
  {
    // The board lives in this inner scope so that its process has ended before the check for the
    // link below.
    auto board = StartBoard({"--library", "2", "--address", "3", "--program", file, "--link", link});
    const std::string out = dir_.File("back.$$$");
    // The read uses the link instead of the terminal's real path, so the link must already lead to
    // the board.
    const ProcessResult run = Cli({"read", out, "--port", link, "--library", "2", "--address", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(out), ReadBytes(file));
    const auto events = board->Events(1);
    // Preloading is no transfer: the log holds the read alone, with no program event before it.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event"], "read");
    EXPECT_EQ(events[0]["address"], 3);
  }
  EXPECT_FALSE(std::filesystem::is_symlink(link)) << "the link goes with the simulator";
}

TEST_F(CliTransfer, UsageThatWouldReachTheWrongBoardOrTheWrongPortIsRefused) {
  const std::string file = SaveDocument("u.$$$", 4, {{255, "left"}});
  auto board = StartBoard({"--library", "4", "--address", "3"});
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // Status 64 marks wrong usage, and 1 marks a file that cannot be read or written. Library 4
  // drives a double board, so naming one address without --address2 is refused for both program
  // and settime.
  const std::vector<Case> cases = {
      {{"program", file, "--port", board->Path(), "--address", "3"}, 64, "--address2"},
      {{"settime", "--library", "4", "--port", board->Path(), "--address", "3"}, 64, "--address2"},
      {{"program", file, "--port", ""}, 64, "port"},
      {{"program", file, "--port", board->Path(), "--ini", dir_.File("missing.ini")}, 1, "missing.ini"},
      {{"read", dir_.File("no-folder/out.$$$"), "--port", board->Path(), "--library", "0"}, 1, "cannot write"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // Cli appends the fixture's own --ini. The case that names a missing settings file must run
    // without that, or two settings files would compete.
    const bool namedIni = std::find(args.begin(), args.end(), "--ini") != args.end();
    const ProcessResult run = namedIni ? RunProgram(ProgramPath("banvero-cli"), args) : Cli(args);
    EXPECT_EQ(run.status, c.status) << args[0] << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  EXPECT_TRUE(board->Events(0, 300).empty()) << "nothing reached the board";
  // Address 0 speaks to every board at once, so there is no second half to name and the same file
  // goes out without --address2.
  const ProcessResult everyBoard = Cli({"program", file, "--port", board->Path(), "--address", "0"});
  EXPECT_EQ(everyBoard.status, 0) << everyBoard.err;
}

TEST_F(CliTransfer, AReadCutShortBySilenceKeepsWhatCameAndFails) {
  const std::string file = SaveDocument("long.$$$", 0, {{255, std::string(900, 'L')}});
  // A burst of 300 is shorter than the 900 characters of text, so the pause falls inside the
  // program. It is far longer than the answer delay of 300 from the settings, and the reader gives
  // up on it.
  auto board = StartBoard({"--library", "0", "--address", "1", "--program", file, "--burst", "300", "--pause", "3000"});
  const std::string out = dir_.File("part.$$$");
  const ProcessResult run = Cli({"read", out, "--port", board->Path(), "--library", "0", "--address", "1"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("stopped sending"), std::string::npos) << run.err;
  ASSERT_TRUE(std::filesystem::exists(out));
  // The bounds prove a partial file: more than 100 bytes means the first burst was kept, and less
  // than the source means the rest was not made up.
  EXPECT_GT(ReadBytes(out).size(), 100u);
  EXPECT_LT(ReadBytes(out).size(), ReadBytes(file).size());
}

TEST_F(CliTransfer, VerboseTracesEveryFrameWithItsTimeAndName) {
  const std::string file = SaveDocument("v.$$$", 3, {{255, std::string(300, 'v')}});
  auto board = StartBoard({"--library", "3", "--address", "5"});
  const ProcessResult run = Cli({"program", file, "--port", board->Path(), "--address", "5", "-v"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The header bytes are the address 05, the ModBus function 10 hex (write multiple registers) and
  // the first register, 0000. The normal answer repeats address and function, so it begins with 05
  // 10 too.
  for (const char* line : {">> block 1 of 3 header (11 bytes): 05 10 00 00 00", ">> block 3 of 3 (", "<< final answer (8 bytes): 05 10"}) {
    EXPECT_NE(run.err.find(line), std::string::npos) << line << "\n" << run.err;
  }
}

}  // namespace
}  // namespace banvero::test
