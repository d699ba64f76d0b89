/*
 * Checks the translation of command lists into the device byte stream and back, in memory and
 * through string files. Lists go in through EncodeCommands or SaveStringFile and return through
 * DecodeCommandStream or LoadStringFile, while FindLibraryMarker reads the library index stored
 * behind the stream. A trip may change a document, so expected lists are written in the form that
 * comes back. The last test compares random documents with NormalForm, a separate model of those
 * changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include "CodecTestSupport.h"
#include "core/CommandCatalogue.h"
#include "support/TempDir.h"

using namespace banvero;
using namespace banvero::test;

namespace {

const CmdList kWorkedExample = {{20, "HELLO"}, {9, "3"}, {47, "-5"}, {255, "ABC"}};
// A command is a 0x00 lead byte and its code. Here 0x14 is followed by HELLO padded to 12 symbols,
// the delay of 3 is three 00 09 pairs, -5 is the single byte 0xFB, the running string goes in
// without a lead byte, and 00 00 ends the stream: 2 + 12 + 6 + 3 + 3 + 2 = 28 bytes.
const TByteStream kWorkedStream = Stream({0x00, 0x14, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x20, 0x20, 0x20,
                                          0x20, 0x20, 0x20, 0x20, 0x00, 0x09, 0x00, 0x09, 0x00, 0x09,
                                          0x00, 0x2F, 0xFB, 0x41, 0x42, 0x43, 0x00, 0x00});

}  // namespace

TEST(Codec, WorkedExampleEncodesTo28Bytes) { EXPECT_EQ(Encode(0, kWorkedExample), kWorkedStream); }

TEST(Codec, WorkedExampleDecodes) {
  int result = -1;
  const CmdList expected = {{20, "HELLO       "}, {9, "3"}, {47, "-5"}, {255, "ABC"}};
  EXPECT_EQ(Decode(0, kWorkedStream, &result), expected);
  EXPECT_EQ(result, kCodecOk);
}

TEST(Codec, WorkedExampleStringFile) {
  TempDir dir;
  const std::string file = dir.File("example.$$$");
  ASSERT_EQ(SaveStringFile(reinterpret_cast<TContext>(&kWorkedExample), 0, file, 12, &DeviceByte, &GetCmd, 4),
            kCodecOk);
  std::string expected(kWorkedStream.begin(), kWorkedStream.end());
  // A file is the stream plus a trailer of 0x4C and the library index, here 0, which makes 30
  // bytes.
  expected += Bytes({0x4C, 0x00});
  EXPECT_EQ(ReadBytes(file), expected);
  CmdList loaded;
  EXPECT_EQ(LoadStringFile(reinterpret_cast<TContext>(&loaded), 0, file, &AddCmd, 12), kCodecOk);
  EXPECT_EQ(loaded.size(), 4u);
}

TEST(Codec, EncodeDecodeEdgeCases) {
  struct Case {
    const char* name;
    int library;
    CmdList in;
    TByteStream stream;  // empty: not checked
    CmdList out;
  };
  // Some rules behind the rows: a delay that is not a number or is below 1 counts as 1. A signed
  // zero travels as 0x80, since 0x00 is the lead byte, so that pattern is not free for -128, which
  // becomes -127 (0x81). Text beyond the width goes on as a running string, and a text command the
  // library lacks keeps its padded text but loses its code. Zero bytes are removed before padding,
  // so "A\0B" becomes AB and ten spaces.
  const Case cases[] = {
      {"empty document", 0, {}, Stream({0, 0}), {}},
      {"delays merge", 0, {{9, "2"}, {9, "3"}}, Stream({0, 9, 0, 9, 0, 9, 0, 9, 0, 9, 0, 0}), {{9, "5"}}},
      {"delay 0", 0, {{9, "0"}}, Stream({0, 9, 0, 0}), {{9, "1"}}},
      {"delay -4", 0, {{9, "-4"}}, Stream({0, 9, 0, 0}), {{9, "1"}}},
      {"delay empty", 0, {{9, ""}}, Stream({0, 9, 0, 0}), {{9, "1"}}},
      {"delay not a number", 0, {{9, "x7"}}, Stream({0, 9, 0, 0}), {{9, "1"}}},
      {"delay trimmed", 0, {{9, " 2\t"}}, Stream({0, 9, 0, 9, 0, 0}), {{9, "2"}}},
      {"running strings join", 0, {{255, "AB"}, {255, "CD"}}, Stream({'A', 'B', 'C', 'D', 0, 0}), {{255, "ABCD"}}},
      {"long text splits", 0, {{20, "ABCDEFGHIJKLMNO"}}, {}, {{20, "ABCDEFGHIJKL"}, {255, "MNO"}}},
      {"signed 200", 0, {{47, "200"}}, Stream({0, 47, 0x7F, 0, 0}), {{47, "127"}}},
      {"signed -128", 0, {{47, "-128"}}, Stream({0, 47, 0x81, 0, 0}), {{47, "-127"}}},
      {"signed text", 0, {{47, "abc"}}, Stream({0, 47, 0x80, 0, 0}), {{47, "0"}}},
      {"signed 1", 1, {{49, "1"}}, Stream({0, 49, 0x01, 0, 0}), {{49, "1"}}},
      {"unsupported text command", 0, {{100, "HI"}}, {}, {{255, "HI          "}}},
      {"unsupported colour", 3, {{6, ""}, {10, ""}}, Stream({0, 10, 0, 0}), {{10, ""}}},
      {"no-parameter command", 0, {{10, ""}, {255, "AB"}}, Stream({0, 10, 'A', 'B', 0, 0}), {{10, ""}, {255, "AB"}}},
      {"delay then running", 0, {{9, "2"}, {255, "AB"}}, Stream({0, 9, 0, 9, 'A', 'B', 0, 0}), {{9, "2"}, {255, "AB"}}},
      {"minute delay", 12, {{45, ""}}, Stream({0, 45, 0, 0}), {{45, ""}}},
      {"zero byte in a text is left out",
       0,
       {{20, std::string("A\0B", 3)}, {10, ""}},
       Stream({0, 20, 'A', 'B', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0, 10, 0, 0}),
       {{20, "AB          "}, {10, ""}}},
      {"zero byte in running text is left out",
       0,
       {{255, std::string("\0X\0", 3)}, {10, ""}},
       Stream({'X', 0, 10, 0, 0}),
       {{255, "X"}, {10, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TByteStream stream = Encode(c.library, c.in);
    if (!c.stream.empty()) {
      EXPECT_EQ(stream, c.stream);
    }
    int result = -1;
    EXPECT_EQ(Decode(c.library, stream, &result), c.out);
    EXPECT_EQ(result, kCodecOk);
  }
}

TEST(Codec, HugeDelayCountsAreBounded) {
  const TByteStream stream = Encode(0, {{9, "2000000000"}});
  // One delay is cut to kMaxDelayRepeat pairs of two bytes, and the last 2 is the end pair.
  EXPECT_EQ(stream.size(), 2u * kMaxDelayRepeat + 2);
  // Many of them: the encoder refuses instead of growing without end.
  const CmdList many(40, Cmd{9, "2000000000"});
  // The byte already in the buffer shows that a refused encode leaves the caller's stream as it
  // was.
  TByteStream out = Stream({7});
  EXPECT_EQ(EncodeCommands(reinterpret_cast<TContext>(&many), 0, 40, 12, &DeviceByte, &GetCmd, out), kCodecCannotOpen);
  EXPECT_EQ(out, Stream({7}));
}

TEST(Codec, MergedDelaysAboveThreeDigitsSurviveASave) {
  // Two full delays in a row load as one count of 1998 and must be written back as 1998 pairs.
  const CmdList loaded = Decode(0, Encode(0, {{9, "999"}, {9, "999"}}));
  ASSERT_EQ(loaded, (CmdList{{9, "1998"}}));
  // ParamLength gives 3 for a delay. Cutting the merged text to that length would turn 1998 into
  // 199 and lose 1799 pairs on this second save.
  EXPECT_EQ(Encode(0, loaded).size(), 2u * 1998 + 2);
}

TEST(Codec, DecodingStopsAtUndefinedCommandByte) {
  // A colour command (6) is not a command of library 0.
  int result = -1;
  // The first command is delivered before the bad pair 0, 6 is met and stays in the list. The
  // valid 0, 10 after it is never reached, so a caller can hold part of a document together with
  // kCodecBadFormat.
  const CmdList got = Decode(0, Stream({0, 10, 0, 6, 0, 10, 0, 0}), &result);
  EXPECT_EQ(result, kCodecBadFormat);
  EXPECT_EQ(got, (CmdList{{10, ""}}));
}

TEST(Codec, DecodingIncompleteStreams) {
  struct Case {
    const char* name;
    TByteStream stream;
    CmdList out;
  };
  // The end of the data counts as the end of the document, not as an error, and whatever is
  // pending is still delivered. A lone lead byte yields no command, and a short text stays as it
  // is because the decoder does not pad.
  const Case cases[] = {
      {"command at end of file", Stream({0, 20}), {{20, ""}}},
      {"lead byte at end of file", Stream({'A', 0}), {{255, "A"}}},
      {"delay pending at end", Stream({0, 9, 0, 9}), {{9, "2"}}},
      {"text without end marker", Stream({0, 20, 'H', 'I'}), {{20, "HI"}}},
      {"empty", Stream({}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int result = -1;
    EXPECT_EQ(Decode(0, c.stream, &result), c.out);
    EXPECT_EQ(result, kCodecOk);
  }
}

TEST(Codec, LibraryOutsideTableIsBadFormat) {
  int result = -1;
  Decode(13, Stream({0, 0}), &result);
  EXPECT_EQ(result, kCodecBadFormat);
  CmdList out;
  // The library index is checked before the file is opened: the same missing file gives
  // kCodecBadFormat for library -1 and kCodecCannotOpen for library 0.
  EXPECT_EQ(LoadStringFile(reinterpret_cast<TContext>(&out), -1, "/nonexistent/file", &AddCmd, 8), kCodecBadFormat);
  EXPECT_EQ(LoadStringFile(reinterpret_cast<TContext>(&out), 0, "/nonexistent/file", &AddCmd, 12), kCodecCannotOpen);
}

TEST(Codec, FindLibraryMarker) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    int before;
    bool changed;
    int after;
  };
  // A marker is 0, 0, 0x4C and an index from 0 to 12; a larger index is passed over and the search
  // goes on. The return value tells whether the library changed, not whether a marker exists:
  // "same library" has one and still gives false.
  const Case cases[] = {
      {"string file", Bytes({0, 10, 0, 0, 0x4C, 3}), 0, true, 3},
      {"same library", Bytes({0, 0, 0x4C, 3}), 3, false, 3},
      {"no marker", Bytes({'A', 'B', 0, 0}), 7, false, 7},
      {"index above 12 is no marker", Bytes({0, 0, 0x4C, 13, 0, 0, 0x4C, 2}), 0, true, 2},
      {"marker without index byte", Bytes({0, 0, 0x4C}), 4, false, 4},
      {"early marker wins", Bytes({'X', 0, 0, 0x4C, 5, 'Y', 0, 0, 0x4C, 1}), 0, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Write("f.$$$", c.bytes);
    int library = c.before;
    EXPECT_EQ(FindLibraryMarker(file, library), c.changed);
    EXPECT_EQ(library, c.after);
  }
  int library = 4;
  EXPECT_FALSE(FindLibraryMarker(dir.File("missing.$$$"), library));
  EXPECT_EQ(library, 4);
}

TEST(Codec, MarkerAcrossBlockEdgeIsFound) {
  TempDir dir;
  // These lengths move the marker across offset 65536. With 65534 filler bytes the two zeros end
  // the first 64 KiB and 0x4C, 9 begin the next; with 65535 only one zero lies before the edge. A
  // search that reads in such blocks must carry the last bytes of one over to the next.
  for (std::size_t filler : {65534u, 65535u, 65536u, 65537u, 200000u}) {
    std::string bytes(filler, 'A');
    bytes += Bytes({0, 0, 0x4C, 9});
    int library = 0;
    EXPECT_TRUE(FindLibraryMarker(dir.Write("big.$$$", bytes), library)) << filler;
    EXPECT_EQ(library, 9);
  }
}

TEST(Codec, MarkerSearchStopsWhereLoadingDoes) {
  TempDir dir;
  // The last marker a loadable file can hold is still found.
  std::string bytes(kMaxStringFileSize - 4, 'A');
  bytes += Bytes({0, 0, 0x4C, 6});
  int library = 0;
  EXPECT_TRUE(FindLibraryMarker(dir.Write("largest.$$$", bytes), library));
  EXPECT_EQ(library, 6);
  // A device that never ends is searched no further than a file the loader accepts.
  library = 2;
  // Endless zeros never bring a 0x4C, so only the size limit can end this search.
  EXPECT_FALSE(FindLibraryMarker("/dev/zero", library));
  EXPECT_EQ(library, 2);
}

TEST(Codec, EarlyMarkerEndsDecoding) {
  TempDir dir;
  // Two documents in a row. Marker search and loading must both stop at the first 0, 0: otherwise
  // CD would be loaded too, or AB would be read under library 0 instead of 5.
  const std::string file = dir.Write("f.$$$", Bytes({'A', 'B', 0, 0, 0x4C, 5, 'C', 'D', 0, 0, 0x4C, 0}));
  int library = 0;
  EXPECT_TRUE(FindLibraryMarker(file, library));
  EXPECT_EQ(library, 5);
  CmdList out;
  EXPECT_EQ(LoadStringFile(reinterpret_cast<TContext>(&out), library, file, &AddCmd, 16), kCodecOk);
  EXPECT_EQ(out, (CmdList{{255, "AB"}}));
}

TEST(Codec, EmptyDocumentFile) {
  TempDir dir;
  const CmdList empty;
  const std::string file = dir.File("empty.$$$");
  ASSERT_EQ(SaveStringFile(reinterpret_cast<TContext>(&empty), 7, file, 32, &DeviceByte, &GetCmd, 0), kCodecOk);
  // Even without commands the end pair is written, because the marker is recognised by the two
  // zeros before 0x4C.
  EXPECT_EQ(ReadBytes(file), Bytes({0, 0, 0x4C, 7}));
  CmdList out;
  EXPECT_EQ(LoadStringFile(reinterpret_cast<TContext>(&out), 7, file, &AddCmd, 32), kCodecOk);
  EXPECT_TRUE(out.empty());
}

TEST(Codec, SaveFailureKeepsThePreviousFile) {
  TempDir dir;
  const std::string file = dir.Write("keep.$$$", "previous");
  // A child process whose file size limit is 8 bytes: the write of the 30-byte
  // file fails half way, as on a full disk.
  const pid_t child = ::fork();
  // The limit is set in a child because it would stay in force for the test program, and an
  // unprivileged process cannot raise a hard limit again. SIGXFSZ has to be ignored first, or the
  // oversized write would kill the child instead of returning an error. With _exit the codec's
  // result becomes the exit status, and the exit handlers inherited from the test program do not
  // run.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{8, 8};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(SaveStringFile(reinterpret_cast<TContext>(&kWorkedExample), 0, file, 12, &DeviceByte, &GetCmd, 4));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kCodecCannotOpen);
  // Writing over the old file in place would leave it damaged here. The new content has to be
  // complete before it takes over the name.
  EXPECT_EQ(ReadBytes(file), "previous");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary file left";
}

TEST(Codec, SaveIntoMissingFolderFails) {
  TempDir dir;
  EXPECT_EQ(SaveStringFile(reinterpret_cast<TContext>(&kWorkedExample), 0, dir.File("no/such/f.$$$"), 12,
                           &DeviceByte, &GetCmd, 4),
            kCodecCannotOpen);
}

// ---- round trip --------------------------------------------------------------

namespace {

// The form a document takes after a trip through the stream: delays and
// running texts merged, texts padded to W and cut, signed values clamped.
CmdList NormalForm(int library, const CmdList& in) {
  const int width = LibraryGeometry(library).symbols;
  CmdList out;
  const auto addRunning = [&](const std::string& text) {
    // An empty text must not create an entry, because it puts no bytes into the stream that could
    // be decoded again.
    if (text.empty()) return;
    if (!out.empty() && out.back().code == kRunningString) out.back().text += text;
    else out.push_back({kRunningString, text});
  };
  for (const Cmd& cmd : in) {
    if (cmd.code == kDelayCode) {
      long n = 1;
      if (!ParseStreamInteger(cmd.text, n) || n < 1) n = 1;
      // The cap applies to one command before merging, so the sum of neighbouring delays may
      // exceed it.
      n = std::min<long>(n, kMaxDelayRepeat);
      // The comma keeps both actions under the if, and the earlier count is read before pop_back
      // removes it.
      if (!out.empty() && out.back().code == kDelayCode) n += std::stol(out.back().text), out.pop_back();
      out.push_back({kDelayCode, std::to_string(n)});
    } else if (IsSignedByteCode(cmd.code)) {
      long v = 0;
      if (!ParseStreamInteger(cmd.text, v)) v = 0;
      out.push_back({cmd.code, std::to_string(std::clamp(v, -127L, 127L))});
    } else if (cmd.code == kRunningString) {
      addRunning(cmd.text);
    } else if (ParamLength(cmd.code, width) == width) {
      std::string padded = cmd.text;
      // Only a shorter text is resized, so the tail of a longer one survives for addRunning, and
      // both substr calls stay within the string. With width 8, "ABCDEFGHIJ" gives "ABCDEFGH" and
      // the running text "IJ", while "AB" gives an empty tail that adds nothing.
      if (padded.size() < static_cast<std::size_t>(width)) padded.resize(width, ' ');
      out.push_back({cmd.code, padded.substr(0, width)});
      addRunning(padded.substr(width));
    } else {
      out.push_back({cmd.code, ""});
    }
  }
  return out;
}

// Draws up to 40 commands, possibly none, from the codes the library supports. Parameters
// deliberately leave their valid ranges: delays start at -3, signed values reach 300 either way,
// and texts can be half as long again as the width.
CmdList RandomDocument(std::mt19937& random, int library) {
  std::vector<int> codes;
  for (int code = 1; code <= 254; ++code)
    if (DeviceByte(library, code) != 0) codes.push_back(code);
  // Added by hand because DeviceByte returns 0 for the running string, which has no command byte
  // of its own.
  codes.push_back(kRunningString);
  const int width = LibraryGeometry(library).symbols;
  const auto randomText = [&](int maxLength) {
    std::string text(std::uniform_int_distribution<int>(0, maxLength)(random), ' ');
    // Zero is left out of the range because the encoder removes zero bytes and NormalForm would
    // still expect them.
    for (char& c : text) c = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random));
    return text;
  };
  CmdList doc(std::uniform_int_distribution<int>(0, 40)(random));
  for (Cmd& cmd : doc) {
    cmd.code = codes[std::uniform_int_distribution<std::size_t>(0, codes.size() - 1)(random)];
    if (cmd.code == kDelayCode) cmd.text = std::to_string(std::uniform_int_distribution<int>(-3, 40)(random));
    else if (IsSignedByteCode(cmd.code)) cmd.text = std::to_string(std::uniform_int_distribution<int>(-300, 300)(random));
    else if (cmd.code == kRunningString) cmd.text = randomText(kMaxRunningText);
    else if (ParamLength(cmd.code, width) == width) cmd.text = randomText(width + width / 2);
  }
  return doc;
}

}  // namespace

TEST(Codec, RoundTripGivesTheNormalForm) {
  // The fixed seed makes a failing round repeatable with the same standard library; the
  // distributions may give other values with a different one.
  std::mt19937 random(20261215);
  for (int round = 0; round < 3000; ++round) {
    // Taking the libraries in turn gives 13 libraries at least 230 rounds out of the 3000.
    const int library = round % kLibraryCount;
    const CmdList doc = RandomDocument(random, library);
    int result = -1;
    const CmdList back = Decode(library, Encode(library, doc), &result);
    ASSERT_EQ(result, kCodecOk);
    ASSERT_EQ(back, NormalForm(library, doc)) << "round " << round << " library " << library;
    // The normal form is a fixed point of the trip.
    ASSERT_EQ(Decode(library, Encode(library, back)), back);
  }
}
