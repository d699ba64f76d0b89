// The read parser on answer buffers as the board delivers them: commands and
// texts split anywhere between buffers, the end marker, unsupported codes,
// the progress counter and the bounds against an endless board.
#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "device/protocols/ReadParser.h"

namespace banvero::test {
namespace {

using Commands = std::vector<std::pair<int, std::string>>;

// The parser takes a plain function as its callback, which cannot capture anything, so the target
// list is reached through this pointer. It must be set before Run and is cleared afterwards.
thread_local Commands* g_added = nullptr;
void Collect(TContext context, std::uint8_t code, const std::string& text) {
  // No setup here gives a context, so its default of 0 has to arrive.
  EXPECT_EQ(context, 0);
  g_added->emplace_back(code, text);
}

// The result starts at -1, which no read is expected to return. `refills` also counts calls that
// brought nothing.
struct Parsed {
  int result = -1;
  Commands commands;
  std::vector<int> progress;
  int refills = 0;
};

// Parses `stream` (the bytes after the status byte) delivered in the pieces given by `cuts`.
Parsed Parse(int library, const std::string& stream, std::vector<std::size_t> cuts = {}) {
  Parsed parsed;
  g_added = &parsed.commands;
  std::vector<ByteList> buffers;
  std::size_t from = 0;
  // The end of the stream closes the last piece, so the cuts must rise and lie inside the stream.
  // "HELLO" cut at 2 gives "HE" and "LLO".
  cuts.push_back(stream.size());
  for (const std::size_t cut : cuts) {
    ByteList piece(stream.begin() + static_cast<long>(from), stream.begin() + static_cast<long>(cut));
    // Only the first buffer carries the three status bytes, and Run starts behind them at offset
    // 3.
    if (buffers.empty()) piece.insert(piece.begin(), {0xCC, 0xCD, 0x55});
    buffers.push_back(piece);
    from = cut;
  }
  // Buffer 0 goes straight to Run, so refills start with buffer 1.
  std::size_t next = 1;
  TReadParserSetup setup;
  setup.library = library;
  setup.symbolsPerLine = LibraryGeometry(library).symbols;
  setup.deviceByte = &DeviceByte;
  setup.addCommand = &Collect;
  setup.progress = [&](int p) { parsed.progress.push_back(p); };
  setup.refill = [&]() -> std::span<const std::uint8_t> {
    ++parsed.refills;
    // An empty span tells the parser that the board has stopped sending.
    if (next >= buffers.size()) return {};
    return buffers[next++];
  };
  parsed.result = TReadParser(setup).Run(buffers[0], 3);
  g_added = nullptr;
  return parsed;
}

// Builds strings that contain zero bytes, which a plain literal would lose by ending at the first
// one.
std::string S(std::initializer_list<int> bytes) { return banvero::test::Bytes(bytes); }

TEST(ReadParser, EndMarkerAloneGivesAnEmptyDocument) {
  const Parsed parsed = Parse(0, S({0, 0}));
  EXPECT_EQ(parsed.result, 0);
  EXPECT_TRUE(parsed.commands.empty());
  EXPECT_EQ(parsed.refills, 0) << "nothing waits once the end marker is read";
}

TEST(ReadParser, FiveLettersBecomeOneRunningText) {
  const Parsed parsed = Parse(0, "HELLO" + S({0, 0}));
  EXPECT_EQ(parsed.result, 0);
  // Text with no code before it is filed under 255. Progress is reported once for the one command.
  EXPECT_EQ(parsed.commands, (Commands{{255, "HELLO"}}));
  EXPECT_EQ(parsed.progress, (std::vector<int>{1}));
}

TEST(ReadParser, ACodeWithoutParameterIsAddedWithAnEmptyText) {
  const Parsed parsed = Parse(0, S({0, 5, 0, 20}) + "HI" + S({0, 0}));
  EXPECT_EQ(parsed.result, 0);
  // Code 5 takes no text, so the zero behind it already begins the next code.
  EXPECT_EQ(parsed.commands, (Commands{{5, ""}, {20, "HI"}}));
}

TEST(ReadParser, AnUnsupportedCodeStopsWithTwoAndKeepsWhatCameBefore) {
  // Code 6 is not in library 0.
  const Parsed parsed = Parse(0, "AB" + S({0, 6, 0, 0}));
  EXPECT_EQ(parsed.result, 2);
  // The text before the unknown code is closed and added before the parser gives up.
  EXPECT_EQ(parsed.commands, (Commands{{255, "AB"}}));
}

TEST(ReadParser, ACutAnywhereReadsAsOnePiece) {
  const std::string stream = S({0, 20}) + "HELLO       " + S({0, 5}) + "tail" + S({0, 0});
  const Parsed whole = Parse(1, stream);
  ASSERT_EQ(whole.result, 0);
  ASSERT_EQ(whole.commands.size(), 3u);
  // Every position is tried, including those between a zero and its code and between the two zeros
  // of the end marker.
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    const Parsed split = Parse(1, stream, {cut});
    EXPECT_EQ(split.result, 0) << cut;
    EXPECT_EQ(split.commands, whole.commands) << "cut at " << cut;
  }
  // The stream has 22 bytes: twenty arrive singly and the last piece holds both end bytes.
  const Parsed bytes = Parse(1, stream, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
  EXPECT_EQ(bytes.commands, whole.commands) << "one byte per buffer";
}

TEST(ReadParser, AStreamThatStopsKeepsTheCommandsSoFar) {
  const Parsed parsed = Parse(0, S({0, 20}) + "AB" + S({0, 5}) + "CD");
  // A result of its own keeps a silent board apart from an unsupported code. The unfinished "CD"
  // is added all the same.
  EXPECT_EQ(parsed.result, kReadCutShort) << "what came is kept, but the read is not complete";
  EXPECT_EQ(parsed.commands, (Commands{{20, "AB"}, {5, ""}, {255, "CD"}}));
  EXPECT_EQ(parsed.refills, 1) << "one empty refill ends the read";
}

TEST(ReadParser, DelayAndSignedValuesComeBackAsLoadingReadsThem) {
  // A delay, a temperature correction of -5 and running text straight after each.
  const Parsed parsed = Parse(0, S({0, 9, 0, 9}) + "AB" + S({0, 47, 0xFB}) + "CD" + S({0, 47, 0x80, 0, 0}));
  EXPECT_EQ(parsed.result, 0);
  // The value after code 47 is one signed byte: 0xFB is 251, and 251 - 256 = -5. The byte 0x80
  // comes back as "0".
  EXPECT_EQ(parsed.commands, (Commands{{9, ""}, {9, ""}, {255, "AB"}, {47, "-5"}, {255, "CD"}, {47, "0"}}));
}

TEST(ReadParser, TheProgressCounterStartsAgainAfterOneHundred) {
  std::string stream;
  for (int i = 0; i < 103; ++i) stream += S({0, 20}) + "X";
  const Parsed parsed = Parse(0, stream + S({0, 0}));
  EXPECT_EQ(parsed.commands.size(), 103u);
  ASSERT_EQ(parsed.progress.size(), 103u);
  // The 100th command reports 100, the 101st reports 0 and the 103rd reports 2, so the value stays
  // within a percentage however long the document is.
  EXPECT_EQ(parsed.progress[99], 100);
  EXPECT_EQ(parsed.progress[100], 0);
  EXPECT_EQ(parsed.progress[102], 2);
}

TEST(ReadParser, AnEndlessBoardIsCutOffWithBoundedMemory) {
  Parsed parsed;
  g_added = &parsed.commands;
  const ByteList chunk(4096, 'x');
  const ByteList first = [] {
    ByteList b{0xCC, 0xCD, 0x55};
    b.insert(b.end(), 100, 'x');
    return b;
  }();
  TReadParserSetup setup;
  setup.library = 0;
  setup.deviceByte = &DeviceByte;
  setup.addCommand = &Collect;
  // This refill never runs dry and never sends an end marker, so only the parser's own limit can
  // end the read.
  setup.refill = [&]() -> std::span<const std::uint8_t> {
    ++parsed.refills;
    return chunk;
  };
  EXPECT_EQ(TReadParser(setup).Run(first, 3), 2);
  g_added = nullptr;
  // Only whole chunks arrive, so the limit may be reached partway through one; the extra refill
  // allows for that.
  EXPECT_LE(parsed.refills, static_cast<int>(kMaxReadStreamBytes / chunk.size()) + 1);
  // With no code in the stream everything belongs to one running text, the worst case for the size
  // of a single command.
  ASSERT_EQ(parsed.commands.size(), 1u);
  EXPECT_LE(parsed.commands[0].second.size(), kMaxReadStreamBytes);

  // One byte at a time runs into the refill bound instead.
  const ByteList one{'y'};
  int refills = 0;
  // Collect would write through the pointer just cleared, so the callback is removed. The parser
  // has to run without one.
  setup.addCommand = nullptr;
  setup.refill = [&]() -> std::span<const std::uint8_t> {
    ++refills;
    return one;
  };
  EXPECT_EQ(TReadParser(setup).Run(first, 3), 2);
  // Single bytes would need very many refills to reach the size limit, so the number of refills is
  // bounded separately.
  EXPECT_LE(refills, kMaxReadRefills + 1);
}

}  // namespace
}  // namespace banvero::test
