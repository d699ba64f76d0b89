// The transfer log: whole lines from many processes at once, records that
// read back as written, damaged lines skipped, the board and time filters;
// and the SHA-256 it records, against the standard's test vectors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "shell/Sha256.h"
#include "shell/TransferLog.h"
#include "support/TempDir.h"

namespace banvero {
namespace {

// The third text has 56 bytes: with the padding byte and the 8-byte length it needs 65, so the
// padding spills into a second 64-byte block.
TEST(Sha256, StandardVectors) {
  const auto hash = [](const std::string& text) {
    return Sha256Hex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  EXPECT_EQ(hash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hash("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  test::TempDir dir;
  std::string hex;
  // The same hash through a file: 1000000 bytes are exactly 15625 blocks, so the padding fills a
  // block of its own.
  ASSERT_TRUE(FileSha256Hex(dir.Write("million", std::string(1000000, 'a')), hex));
  EXPECT_EQ(hex, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // A file that cannot be read must give false, not the hash of an empty text.
  EXPECT_FALSE(FileSha256Hex(dir.File("missing"), hex));
}

// Fills each field with a fixed value, so a test varies only the board, the time and the result.
// The message follows ok; an empty time leaves it to AppendTransferLog to fill one in.
TTransferRecord Record(const std::string& board, const std::string& time, bool ok) {
  TTransferRecord record;
  record.time = time;
  record.source = "fleet";
  record.command = "program";
  record.board = board;
  record.port = "rfc2217://192.0.2.7:2001";
  record.address = 5;
  record.file = "/srv/boards/a.$$$";
  record.sha256 = std::string(64, 'a');
  record.ok = ok;
  record.message = ok ? "programmed" : "Device not Respond.";
  record.bytes = 1234;
  record.seconds = 2.5;
  return record;
}

TEST(TransferLog, RecordsReadBackAsWritten) {
  test::TempDir dir;
  const std::string path = dir.File("state/banvero/transfers.log");
  std::string error;
  // The board name holds quotes and a line break. Unescaped, the break would split the record over
  // two lines, which the line count at the end would show.
  ASSERT_TRUE(AppendTransferLog(Record("Platform \"1\"\n", "2026-12-01T06:00:00+03:00", true), path, error)) << error;
  TTransferRecord direct = Record("", "", false);
  // The negative count must come back as -1 and not be turned into 0 or dropped.
  direct.bytes = -1;
  ASSERT_TRUE(AppendTransferLog(direct, path, error)) << error;
  const TTransferLogRead read = ReadTransferLog(path, {});
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_EQ(read.records.size(), 2u);
  const TTransferRecord& first = read.records[0];
  EXPECT_EQ(first.board, "Platform \"1\"\n");
  EXPECT_EQ(first.time, "2026-12-01T06:00:00+03:00");
  EXPECT_EQ(first.port, "rfc2217://192.0.2.7:2001");
  EXPECT_EQ(first.address, 5);
  EXPECT_EQ(first.sha256, std::string(64, 'a'));
  EXPECT_TRUE(first.ok);
  EXPECT_EQ(first.bytes, 1234);
  EXPECT_DOUBLE_EQ(first.seconds, 2.5);
  std::time_t written = 0;
  EXPECT_TRUE(ParseLogTime(read.records[1].time, written)) << "the time is filled in: " << read.records[1].time;
  // The filled-in time is compared with the clock, with a minute of leeway for a slow run.
  EXPECT_LE(std::abs(std::time(nullptr) - written), 60);
  EXPECT_EQ(read.records[1].bytes, -1);
  // One line per record, each a JSON object.
  std::ifstream in(path);
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) EXPECT_TRUE(nlohmann::json::parse(line).is_object());
  EXPECT_EQ(lines, 2);
}

TEST(TransferLog, ManyProcessesAppendWholeLines) {
  test::TempDir dir;
  const std::string path = dir.File("transfers.log");
  constexpr int kProcesses = 8;
  constexpr int kEach = 40;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (int i = 0; i < kEach; ++i) {
        TTransferRecord record = Record("board " + std::to_string(p), "2026-12-01T06:00:00+00:00", true);
        // Each process writes one letter 1500 times, so lines mixed from two writers would either
        // fail to parse or hold a foreign letter.
        record.message = std::string(1500, static_cast<char>('a' + p));
        std::string error;
        // The child leaves with _exit on both paths, so it neither goes on with the tests nor runs
        // the destructor of its copy of dir, which would act on the folder the others still write
        // to.
        if (!AppendTransferLog(record, path, error)) ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  // All children must have ended before the log is read, otherwise some of the 320 records could
  // still be missing.
  for (const pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const TTransferLogRead read = ReadTransferLog(path, {});
  EXPECT_EQ(read.damagedLines, 0);
  ASSERT_EQ(read.records.size(), static_cast<std::size_t>(kProcesses * kEach));
  for (const TTransferRecord& record : read.records) {
    // The last digit of the board gives the letter: "board 3" leads to 'a' + 3 = 'd'. This works
    // for one-digit process numbers only, so kProcesses must not exceed 10.
    const char mark = static_cast<char>('a' + (record.board.back() - '0'));
    EXPECT_EQ(record.message, std::string(1500, mark)) << "a line holds one record only";
  }
}

TEST(TransferLog, FiltersAndDamagedLines) {
  test::TempDir dir;
  const std::string path = dir.File("transfers.log");
  std::string error;
  ASSERT_TRUE(AppendTransferLog(Record("north", "2026-12-01T06:00:00+00:00", true), path, error));
  {
    // A record cut off in the middle, a line that is no JSON and an empty line; only the first two
    // count as damaged. The stream is a temporary and closes at the end of the statement, before
    // the next append.
    std::ofstream(path, std::ios::app) << "{\"time\": \"2026-12-01T\n" << "not json at all\n\n";
  }
  ASSERT_TRUE(AppendTransferLog(Record("south", "2026-12-02T06:00:00+00:00", false), path, error));
  ASSERT_TRUE(AppendTransferLog(Record("north", "2026-12-03T09:00:00+02:00", true), path, error));

  TTransferLogFilter filter;
  TTransferLogRead read = ReadTransferLog(path, filter);
  EXPECT_EQ(read.records.size(), 3u);
  EXPECT_EQ(read.damagedLines, 2);

  filter.board = "north";
  EXPECT_EQ(ReadTransferLog(path, filter).records.size(), 2u);
  filter.board = "rfc2217://192.0.2.7:2001";  // a port names its boards too
  // Record gives all three the same port, so all match although no board has that name.
  EXPECT_EQ(ReadTransferLog(path, filter).records.size(), 3u);

  filter.board.clear();
  filter.hasSince = true;
  // The limit is inclusive: the south record lies exactly on it and stays. The last record,
  // 09:00+02:00, is 07:00 UTC a day later, and the first is too old.
  ASSERT_TRUE(ParseLogTime("2026-12-02T06:00:00Z", filter.since));
  read = ReadTransferLog(path, filter);
  ASSERT_EQ(read.records.size(), 2u);
  EXPECT_EQ(read.records[0].board, "south");

  EXPECT_TRUE(ReadTransferLog(dir.File("none.log"), {}).ok) << "no log yet is an empty log";
  EXPECT_TRUE(ReadTransferLog(dir.File("none.log"), {}).records.empty());
}

TEST(TransferLog, TimeTexts) {
  struct Case {
    const char* text;
    bool ok;
    std::time_t utc;  // checked when the text has an offset
  };
  // The first two texts name the same moment, as 06:00+03:00 is 03:00 UTC. An offset of -00:30
  // makes 03:00 into 03:30 UTC, 1800 seconds more. The rejected texts include signs inside a
  // field, which a plain number parser would accept, a one-digit offset and 75 offset minutes.
  const Case cases[] = {
      {"2026-12-01T06:00:00+03:00", true, 1796094000},
      {"2026-12-01T03:00:00Z", true, 1796094000},
      {"2026-12-01T03:00:00-00:30", true, 1796095800},
      {"2026-12-01", true, 0},
      {"2026-12-01 06:00", true, 0},
      {"2026-13-01", false, 0},
      {"yesterday", false, 0},
      {"2026-12-01T06:00:00+3", false, 0},
      {"2026-12-01X", false, 0},
      {"2026-12-01T-1:00", false, 0},
      {"2026-12-01T06:-5", false, 0},
      {"2026-12-01T06:00:-1Z", false, 0},
      {"2026-12-01T06:00:00+-1:00", false, 0},
      {"2026-12-01T06:00:00+03:75", false, 0},
  };
  for (const Case& c : cases) {
    std::time_t when = 0;
    EXPECT_EQ(ParseLogTime(c.text, when), c.ok) << c.text;
    // A text without an offset has no fixed UTC value to compare with, so for those rows only the
    // acceptance is checked.
    if (c.ok && c.utc != 0) EXPECT_EQ(when, c.utc) << c.text;
  }
  const std::time_t now = std::time(nullptr);
  std::time_t back = 0;
  ASSERT_TRUE(ParseLogTime(LogTimeText(now), back));
  // Writing and reading a time must not lose a second, whatever zone the text is written in.
  EXPECT_EQ(back, now);
}

// 2.0004 s is 2000.4 ms and is written as 2.0; 2.0006 s is 2000.6 ms and becomes 2.001. 1e20 s
// would be 1e23 ms, far above the 9.2e18 a signed 64-bit count can hold, so it must skip the
// rounding.
TEST(TransferLog, SecondsAreKeptToTheMillisecondAndAnyNumberReadIsWrittenBack) {
  struct Case {
    double seconds, written;
  };
  // A hand-edited line may hold a number no count of milliseconds can hold; it is written as it is.
  for (const Case c : {Case{2.0004, 2.0}, Case{2.0006, 2.001}, Case{1e20, 1e20}, Case{1e300, 1e300}}) {
    TTransferRecord record = Record("a", "2026-12-01T06:00:00Z", true);
    record.seconds = c.seconds;
    const TTransferLogRead read = ParseTransferLog(TransferRecordJson(record) + "\n", {});
    ASSERT_EQ(read.records.size(), 1u) << c.seconds;
    EXPECT_DOUBLE_EQ(read.records[0].seconds, c.written) << c.seconds;
  }
}

TEST(TransferLog, AnUnwritableLogIsReportedNotFatal) {
  test::TempDir dir;
  std::string error;
  // A plain file in the place of the folder stops the write even for root, whom permission bits
  // would not stop.
  const std::string blocker = dir.Write("file", "x");
  EXPECT_FALSE(AppendTransferLog(Record("a", "", true), blocker + "/transfers.log", error));
  EXPECT_NE(error.find("cannot write the transfer log"), std::string::npos) << error;
  EXPECT_FALSE(AppendTransferLog(Record("a", "", true), "", error));
}

// What another could put in place of the log or its folder: a FIFO would
// hang every transfer and `log`, a link would send our lines elsewhere.
TEST(TransferLog, TheLogAndItsFolderAreRegularFilesOfOurOwn) {
  test::TempDir dir;
  std::string error;
  const std::string fifo = dir.File("fifo.log");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Nobody has the other end open, so a plain blocking open would wait for ever; that the calls
  // return at all is part of the test.
  EXPECT_FALSE(AppendTransferLog(Record("a", "", true), fifo, error));
  EXPECT_NE(error.find(fifo + " is a FIFO"), std::string::npos) << error;
  const TTransferLogRead fromFifo = ReadTransferLog(fifo, {});
  EXPECT_FALSE(fromFifo.ok);
  EXPECT_NE(fromFifo.error.find("FIFO"), std::string::npos) << fromFifo.error;

  const std::string elsewhere = dir.Write("elsewhere.txt", "");
  const std::string link = dir.File("link.log");
  std::filesystem::create_symlink(elsewhere, link);
  EXPECT_FALSE(AppendTransferLog(Record("a", "", true), link, error));
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  EXPECT_FALSE(ReadTransferLog(link, {}).ok);
  // The target existed and was empty before, so it would show text written through the link.
  EXPECT_EQ(test::ReadBytes(elsewhere), "");

  // A state folder that is a link to someone else's folder is not followed.
  const std::string real = dir.File("real");
  std::filesystem::create_directory(real);
  std::filesystem::create_directory_symlink(real, dir.File("state"));
  EXPECT_FALSE(AppendTransferLog(Record("a", "", true), dir.File("state") + "/transfers.log", error));
  // The error must name the folder that is the link, not the log file below it.
  EXPECT_NE(error.find(dir.File("state") + " is a symbolic link"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(real + "/transfers.log"));

  const std::string fresh = dir.File("own/transfers.log");
  ASSERT_TRUE(AppendTransferLog(Record("a", "", true), fresh, error)) << error;
  struct stat info {};
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  // The mask drops the file type bits; what remains must allow reading and writing to the owner
  // alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace banvero
