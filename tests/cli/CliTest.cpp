/*
 * Runs the banvero-cli program as a separate process and checks its exit status, its output and
 * the files it leaves. Cli starts it with the English environment unless a test passes another,
 * and TempDir holds the input and output files. kWorkedFile is the common sample: dump has to read
 * it, encode has to produce it and info has to describe it. The statuses expected are 0 for
 * success, 1 for files that are refused or cannot be opened or written, 2 for bad contents and 64
 * for wrong usage.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/RunProcess.h"
#include "support/TempDir.h"

using namespace banvero::test;

namespace {

// The messages are compared in English whatever the developer's language is.
const std::vector<std::string> kEnglish = {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=C.UTF-8"};

ProcessResult Cli(const std::vector<std::string>& args, const std::vector<std::string>& environment = kEnglish) {
  return RunProgram(ProgramPath("banvero-cli"), args, environment);
}

// Thirty bytes with four commands. The last two are the marker 0x4C and the library number, which
// encode leaves out with --stream, so 28 remain.
const std::string kWorkedFile = Bytes({0x00, 0x14, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
                                       0x00, 0x09, 0x00, 0x09, 0x00, 0x09, 0x00, 0x2F, 0xFB, 0x41, 0x42, 0x43, 0x00, 0x00,
                                       0x4C, 0x00});

}  // namespace

TEST(Cli, LibrariesJson) {
  const ProcessResult r = Cli({"libraries", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto all = nlohmann::json::parse(r.out);
  ASSERT_EQ(all.size(), 13u);
  EXPECT_EQ(all[7]["name"], "Double Tablo 2x32 Library via RS-232");
  EXPECT_EQ(all[7]["symbols"], 32);
  EXPECT_EQ(all[7]["double"], true);
  EXPECT_EQ(all[3]["protocol"], "modbus");
  EXPECT_EQ(all[12]["protocol"], "5c");
  EXPECT_EQ(all[12]["speed"], 4800);
  EXPECT_EQ(all[9]["features"], 5);
  EXPECT_EQ(all[8]["lowestSymbol"], 32);
}

TEST(Cli, DumpWorkedExample) {
  TempDir dir;
  const ProcessResult r = Cli({"dump", dir.Write("w.$$$", kWorkedFile), "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto doc = nlohmann::json::parse(r.out);
  EXPECT_EQ(doc["library"], 0);
  EXPECT_EQ(doc["marker"], 0);
  EXPECT_EQ(doc["result"], 0);
  const auto& commands = doc["commands"];
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands[0]["code"], 20);
  EXPECT_EQ(commands[0]["name"], "Fly to screen from right");
  // The parameter is shown with its padding: HELLO and seven blanks are 12 bytes, so 24 hex
  // digits.
  EXPECT_EQ(commands[0]["hex"], "48454c4c4f20202020202020");
  EXPECT_EQ(commands[0]["text"], "HELLO       ");
  EXPECT_EQ(commands[1]["text"], "3");
  EXPECT_EQ(commands[2]["text"], "-5");
  EXPECT_EQ(commands[3]["code"], 255);
  EXPECT_EQ(commands[3]["hex"], "414243");
}

// dump --json writes command by command; the result must still be one JSON
// document, laid out as an indented dump, also for no commands, a stream
// that stops at an unknown byte, and texts that need escaping.
TEST(Cli, DumpJsonIsOneIndentedDocument) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string file;
    int status;
    std::size_t commands;
  };
  // The third file holds AB as one command before the unknown one, so dump fails with 2 but still
  // lists 1 command. The fourth is a single run of six text bytes that JSON has to escape or
  // convert.
  const Case cases[] = {
      {"worked example", kWorkedFile, 0, 4},
      {"no commands", Bytes({0x00, 0x00, 0x4C, 0x03}), 0, 0},
      {"stops at an unknown byte", Bytes({0x41, 0x42, 0x00, 0x06, 0x00, 0x00, 0x4C, 0x00}), 2, 1},
      {"quotes, backslash, control and Cyrillic", Bytes({0x22, 0x5C, 0x01, 0x1F, 0x80, 0xAF, 0x00, 0x00, 0x4C, 0x00}), 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = Cli({"dump", dir.Write("d.$$$", c.file), "--json"});
    EXPECT_EQ(r.status, c.status) << r.err;
    // Parsing without exceptions returns a discarded value for broken JSON, so the assertion below
    // can print the output.
    const auto doc = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << r.out;
    // Compares the whole output, not just its meaning: key order, two-blank indent, escapes and
    // the final newline must equal what nlohmann's dump gives. That library sorts object keys by
    // default, so the program has to write them sorted.
    EXPECT_EQ(doc.dump(2) + "\n", r.out);
    EXPECT_EQ(doc["commands"].size(), c.commands);
    EXPECT_EQ(doc["result"], c.status == 0 ? 0 : 2);
  }
  const ProcessResult quoted = Cli({"dump", dir.Write("q.$$$", cases[3].file), "--json"});
  EXPECT_EQ(nlohmann::json::parse(quoted.out)["commands"][0]["hex"], "225c011f80af");
}

// The plain listing comes from the same decoding: numbered rows in file order.
TEST(Cli, DumpListsEveryCommand) {
  TempDir dir;
  const ProcessResult r = Cli({"dump", dir.Write("w.$$$", kWorkedFile)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Library 0: ", 0), 0u) << r.out;
  // One heading line and one row for each of the four commands.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5) << r.out;
  EXPECT_NE(r.out.find("   4  255"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"ABC\""), std::string::npos) << r.out;
}

TEST(Cli, EncodeReproducesTheWorkedExample) {
  TempDir dir;
  // HELLO is given without padding; encode has to fill it up to 12 bytes to match the sample. Code
  // 255 is given as hex, the other values as text.
  const std::string in = dir.Write("in.json", R"({"library": 0, "commands": [
      {"code": 20, "text": "HELLO"}, {"code": 9, "text": "3"},
      {"code": 47, "text": "-5"}, {"code": 255, "hex": "414243"}]})");
  const ProcessResult r = Cli({"encode", in, dir.File("out.$$$")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir.File("out.$$$")), kWorkedFile);
  const ProcessResult s = Cli({"encode", in, dir.File("out.bin"), "--stream"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(ReadBytes(dir.File("out.bin")), kWorkedFile.substr(0, 28));
}

TEST(Cli, DumpThenEncodeIsByteForByte) {
  TempDir dir;
  // Cyrillic text, a pictogram font, a colour command and raw box drawing.
  const std::string in = dir.Write("in.json", R"({"library": 9, "commands": [
      {"code": 7}, {"code": 13, "text": "Привет"}, {"code": 3}, {"code": 15, "hex": "c4c5db"},
      {"code": 255, "text": "ёЁ №"}]})");
  ASSERT_EQ(Cli({"encode", in, dir.File("a.$$$")}).status, 0);
  const ProcessResult dump = Cli({"dump", dir.File("a.$$$"), "--json"});
  ASSERT_EQ(dump.status, 0) << dump.err;
  const auto doc = nlohmann::json::parse(dump.out);
  // Texts are padded to 16 bytes in this library: six Cyrillic letters become six code page bytes
  // and ten blanks, 32 hex digits. The three raw bytes further down get 13 blanks the same way.
  EXPECT_EQ(doc["commands"][1]["hex"], "8fe0a8a2a5e220202020202020202020");
  EXPECT_EQ(doc["commands"][1]["text"], "Привет          ");
  EXPECT_EQ(doc["commands"][3]["hex"], "c4c5db20202020202020202020202020");
  EXPECT_EQ(doc["commands"][0]["name"], "Red Color");
  // Feed the dump back: hex is authoritative, so the same file comes out.
  const std::string again = dir.Write("again.json", dump.out);
  ASSERT_EQ(Cli({"encode", again, dir.File("b.$$$")}).status, 0);
  EXPECT_EQ(ReadBytes(dir.File("a.$$$")), ReadBytes(dir.File("b.$$$")));
}

TEST(Cli, Info) {
  TempDir dir;
  const ProcessResult r = Cli({"info", dir.Write("w.$$$", kWorkedFile)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Banvero string File\nFile Size: 30 Bytes.\nDesigned for \"1x12 Library via RS-232\".\n");
}

TEST(Cli, ExitCodes) {
  TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
  };
  // Text and its end, with nothing after it to name the library, so dump needs --library; 4 is
  // accepted and 13 is out of range.
  const std::string noMarker = dir.Write("n.$$$", Bytes({'A', 'B', 'C', 0, 0}));
  const std::string badByte = dir.Write("bad.$$$", Bytes({0, 10, 0, 6, 0, 0, 0x4C, 0}));
  const std::string badJson = dir.Write("bad.json", "{not json");
  const std::string badLibrary = dir.Write("lib.json", R"({"library": 13, "commands": []})");
  // A zero byte inside a text would read as the start of a command.
  const std::string zeroText = dir.Write("zero.json", R"({"library": 0, "commands": [{"code": 255, "hex": "4100"}]})");
  const std::string badCode = dir.Write("code.json", R"({"library": 0, "commands": [{"code": 0}]})");
  const std::string good = dir.Write("good.json", R"({"library": 0, "commands": []})");
  // Marked for library 1: --library 1 agrees with the file, while --library 3 contradicts it and
  // counts as wrong usage, not as bad contents.
  const std::string marked = dir.Write("marked.$$$", Bytes({'A', 'B', 0, 0, 0x4C, 1}));
  const Case cases[] = {
      {"no sub-command", {}, 64},
      {"unknown option", {"libraries", "--bogus"}, 64},
      {"missing file", {"dump", dir.File("missing.$$$")}, 1},
      {"no marker, no library", {"dump", noMarker}, 2},
      {"no marker, library given", {"dump", noMarker, "--library", "4"}, 0},
      {"library out of range", {"dump", noMarker, "--library", "13"}, 64},
      {"library as marked", {"dump", marked, "--library", "1"}, 0},
      {"library against the marker", {"dump", marked, "--library", "3"}, 64},
      {"undefined command byte", {"dump", badByte}, 2},
      {"info of missing file", {"info", dir.File("missing.$$$")}, 1},
      {"encode missing input", {"encode", dir.File("missing.json"), dir.File("o")}, 1},
      {"encode bad json", {"encode", badJson, dir.File("o")}, 2},
      {"encode bad library", {"encode", badLibrary, dir.File("o")}, 2},
      {"encode zero byte", {"encode", zeroText, dir.File("o")}, 2},
      {"encode bad code", {"encode", badCode, dir.File("o")}, 2},
      {"encode unwritable", {"encode", good, dir.File("no/such/o.$$$")}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    // A failure of file or contents must print exactly one line to stderr; usage errors are not
    // held to that here.
    if (c.status == 1 || c.status == 2) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
}

TEST(Cli, OutputThatCannotBeWrittenIsAFailure) {
  TempDir dir;
  const std::string file = dir.Write("marked.$$$", Bytes({'A', 'B', 0, 0, 0x4C, 1}));
  // /dev/full can be opened but fails writes with a full-disk error. So small a dump can sit in a
  // buffer until it is flushed, so the program has to notice a failed flush too. std::system
  // returns a wait status, which the macros below take apart.
  const int status = std::system((ProgramPath("banvero-cli") + " dump --json '" + file + "' > /dev/full 2>/dev/null").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(Cli, InputThatWouldHangCrashOrMakeAnUnloadableFileIsRefused) {
  TempDir dir;
  const std::string fifo = dir.File("pipe");
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
  // program that just opened it would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The brackets balance, so what is refused is the depth; a reader that recurses could run out of
  // stack on it.
  const std::string deep = dir.Write("deep.json", "{\"library\":0,\"x\":" + std::string(100000, '[') +
                                                      std::string(100000, ']') + "}");
  // The same command with the value 5 is accepted as `fine`, so the refusal is about the size of
  // the number, not the command.
  const std::string delay = dir.Write("delay.json", R"({"library":0,"commands":[{"code":9,"text":"9000000"}]})");
  const std::string fine = dir.Write("fine.json", R"({"library":0,"commands":[{"code":9,"text":"5"}]})");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // The empty text of the last case is found in any output, so only its status is really checked.
  const std::vector<Case> cases = {
      {{"dump", fifo}, 1, "not a regular file"},
      {{"info", fifo}, 1, "not a regular file"},
      {{"dump", dir.Path().string()}, 1, "not a regular file"},
      {{"encode", deep, dir.File("deep.$$$")}, 2, "nests deeper"},
      {{"encode", delay, dir.File("delay.$$$")}, 2, "string file"},
      {{"encode", fine, dir.File("fine.$$$")}, 0, ""},
  };
  for (const Case& c : cases) {
    const ProcessResult run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[0] << " " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  // A refused encode must not leave an output file, not even a partial one.
  EXPECT_FALSE(std::filesystem::exists(dir.File("delay.$$$")));
  EXPECT_EQ(Cli({"dump", dir.File("fine.$$$")}).status, 0) << "what encode writes, dump reads";
}

// Files named on the command line that are no regular file, or settings
// another user could have written, stop the command at once with a message
// naming them; nothing blocks and nothing is replaced.
TEST(Cli, NamedFilesThatAreNoRegularFileOrNotTrustedAreRefused) {
  TempDir dir;
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The chmod below sets 0666 whatever the umask, so group and others can write the file; the
  // message has to name the command that takes this away.
  const std::string openIni = dir.Write("open.ini", "[Common]\n");
  ::chmod(openIni.c_str(), 0666);
  const std::string notes = dir.Write("notes.txt", "[Common]\n");
  // The target is an ordinary file, so the refusal must come from the link itself.
  const std::string linkIni = dir.File("link.ini");
  std::filesystem::create_symlink(notes, linkIni);
  const std::string good = dir.Write("good.json", R"({"library": 0, "commands": []})");
  const std::string fine = dir.Write("fine.json", R"({"library":0,"commands":[{"code":9,"text":"5"}]})");
  const std::string program = dir.File("fine.$$$");
  ASSERT_EQ(Cli({"encode", fine, program}).status, 0);
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Opening a FIFO for writing also blocks until a reader comes, so the encode cases would hang if
  // the kind of file were not looked at first. In the --ini cases the message must speak of the
  // settings file, not of the port /dev/null.
  const std::vector<Case> cases = {
      {{"encode", good, fifo}, "pipe is a FIFO (named pipe), not a regular file; nothing is written there"},
      {{"encode", good, dir.Path().string()}, "is a folder"},
      {{"encode", good, fifo, "--stream"}, "FIFO"},
      {{"settime", "--library", "0", "--port", "/dev/null", "--ini", fifo}, "pipe is a FIFO"},
      {{"program", program, "--port", "/dev/null", "--ini", fifo}, "pipe is a FIFO"},
      {{"read", dir.File("out.$$$"), "--library", "0", "--port", "/dev/null", "--ini", openIni}, "chmod go-w"},
      {{"settime", "--library", "0", "--port", "/dev/null", "--ini", linkIni}, "symbolic link"},
      {{"log", "--file", fifo}, "pipe is a FIFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const ProcessResult run = Cli(c.args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  // The pipe must still be a pipe, as renaming a new file over it would have replaced it; the
  // link's target is unchanged, and the refused read has left no output.
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(ReadBytes(notes), "[Common]\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.$$$")));
}

TEST(Cli, CharactersTheBoardCannotShowAreNamedWithTheirCommand) {
  TempDir dir;
  // Messages count commands from one, so the text with € and ü is command 2; command 1 must not be
  // mentioned.
  const std::string input =
      dir.Write("cp.json", R"({"library":0,"commands":[{"code":255,"text":"ok"},{"code":255,"text":"A€ü?Ж"}]})");
  const ProcessResult run = Cli({"encode", input, dir.File("cp.$$$")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("command 2: the board's code page has no \"€\""), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("command 2: the board's code page has no \"ü\""), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("\"Ж\""), std::string::npos) << "Cyrillic is on the board";
  EXPECT_EQ(run.err.find("command 1"), std::string::npos);
}

TEST(Cli, MessagesFollowTheEnvironmentLanguageAndJsonStaysTheSame) {
  TempDir dir;
  const std::string missing = dir.File("missing.$$$");
  const std::string text = dir.Write("text.json", "[1, 2]");
  std::filesystem::create_directory(dir.File("out"));
  // Two names that differ only in characters a file name cannot hold.
  const std::string clash = dir.Write("boards.json", R"({"boards": [
    {"name": "a/b", "port": "/dev/null", "library": 6, "address": 1},
    {"name": "a:b", "port": "/dev/null", "library": 6, "address": 2}]})");
  struct Case {
    std::vector<std::string> environment;
    std::vector<std::string> args;
    std::string says;
  };
  // LANGUAGE is a list in order of preference: "de:ka" gives Georgian, so German is passed over,
  // and it counts even with LANG=C. Without it, LC_ALL=C outranks a Russian LANG and gives
  // English. In the last case the names a/b and a:b both turn into a_b, so two boards would share
  // one file.
  const Case cases[] = {
      {{"LANGUAGE=ru", "LC_ALL=", "LC_MESSAGES=", "LANG=C.UTF-8"}, {"dump", missing}, "не удаётся открыть " + missing},
      {{"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=ru_RU.UTF-8"}, {"dump", missing}, "не удаётся открыть " + missing},
      {{"LANGUAGE=de:ka", "LC_ALL=", "LC_MESSAGES=", "LANG=C"}, {"dump", missing}, "ვერ იხსნება " + missing},
      {{"LANGUAGE=ru", "LC_ALL=", "LC_MESSAGES=", "LANG=C.UTF-8"}, {"encode", text, dir.File("x.$$$")},
       text + " — не объект JSON"},
      {{"LANGUAGE=", "LC_ALL=C", "LC_MESSAGES=", "LANG=ru_RU.UTF-8"}, {"dump", missing}, "cannot open " + missing},
      // Texts with several values filled in, refused before any port is opened.
      {{"LANGUAGE=ru", "LC_ALL=", "LC_MESSAGES=", "LANG=C.UTF-8"},
       {"read", dir.File("r.$$$"), "--port", dir.File("no-port"), "--library", "3"},
       "табло библиотеки 3 ("},
      {{"LANGUAGE=ka", "LC_ALL=", "LC_MESSAGES=", "LANG=C.UTF-8"},
       {"fleet", "read", dir.File("out"), "--all", "--ini", dir.Write("cli.ini", ""), "--boards", clash},
       "დაფები „a/b“ და „a:b“ წაიკითხებოდა ერთსა და იმავე ფაილში a_b.$$$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment[0] + " " + c.environment[3] + " " + c.args[0]);
    const ProcessResult run = Cli(c.args, c.environment);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("banvero-cli: " + c.says), std::string::npos) << run.err;
  }
  const ProcessResult english = Cli({"libraries", "--json"});
  const ProcessResult russian = Cli({"libraries", "--json"}, {"LANGUAGE=ru"});
  ASSERT_EQ(russian.status, 0) << russian.err;
  // Compared as text, byte for byte, so a translated library name or key would fail.
  EXPECT_EQ(russian.out, english.out) << "machine-readable output is the same in every language";
}
