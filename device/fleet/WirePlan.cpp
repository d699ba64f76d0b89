/*
 * Predicts how long sending programs takes. ProgramWireShape adds up bytes and pauses by the
 * library's protocol, WireSeconds turns them into seconds at a line rate, and ScheduleLines places
 * those seconds on workers, giving the starts from which PlannedSeconds finds the end of the run.
 * Nothing is sent, so the shapes must follow the real exchanges: a pause changed there shifts the
 * prediction only through the shared constants.
 */
#include "device/fleet/WirePlan.h"

#include <algorithm>
#include <map>

#include "core/DeviceLibrary.h"
#include "device/protocols/ModBusFraming.h"
#include "device/protocols/ProtocolPauses.h"
#include "device/protocols/ProtocolRules.h"

namespace banvero::fleet {

namespace {

constexpr int kHandshakeBytes = 3;
constexpr int kModBusHeaderBytes = 11;
constexpr int kModBusCrcBytes = 2;
constexpr int kModBusFinalAnswerBytes = 8;
constexpr int k5CHeaderBytes = 5;
constexpr int k5CSumBytes = 2;
constexpr double kBitsPerByte = 10;  // start, eight data bits, stop

void AddAnswer(TWireShape& shape, int answerMs, int answerBytes) {
  shape.pauseMs += answerMs + kPauseAfterAnswer;
  shape.bytes += answerBytes;
}

// A library whose handshake answer is not read spends a fixed pause instead, with no answer bytes.
void AddSimple(TWireShape& shape, int library, std::size_t stream, int answerMs) {
  shape.bytes += kHandshakeBytes;
  shape.pauseMs += kPauseAfterHandshake;
  if (ReadsHandshakeAnswer(library)) {
    AddAnswer(shape, answerMs, kHandshakeBytes);
  } else {
    shape.pauseMs += kPauseInsteadOfAnswer;
  }
  shape.pauseMs += kPauseBeforeStream;
  shape.bytes += static_cast<long long>(stream);
}

// Each block costs its header, padded data and checksum, so 64 padded bytes make 11 + 64 + 2 = 77.
// The answer is counted once, after the last block.
void AddModBus(TWireShape& shape, const std::vector<std::uint8_t>& stream, int address, int answerMs) {
  for (const TModBusBlock& block : CutModBusBlocks(stream)) {
    shape.bytes += kModBusHeaderBytes + block.paddedLength + kModBusCrcBytes;
    shape.pauseMs += kPauseAfterModBusHeader;
  }
  // A broadcast gets no answer.
  if (address != 0) AddAnswer(shape, answerMs, kModBusFinalAnswerBytes);
}

void AddBoard(TWireShape& shape, int library, const std::vector<std::uint8_t>& stream, int address, int answerMs) {
  switch (LibraryProtocol(library)) {
    case TProtocol::ModBus: AddModBus(shape, stream, address, answerMs); return;
    case TProtocol::Protocol5C: shape.bytes += k5CHeaderBytes + static_cast<long long>(stream.size()) + k5CSumBytes; return;
    case TProtocol::Simple:
    case TProtocol::None: AddSimple(shape, library, stream.size(), answerMs); return;
  }
}

}  // namespace

TWireShape ProgramWireShape(const TWireBoard& board) {
  TWireShape shape;
  AddBoard(shape, board.library, board.stream, board.address, board.answerMs);
  // The second board repeats the whole exchange after a pause; its stream is ignored when the
  // library is not a double board.
  if (board.hasSecond && IsDoubleBoard(board.library)) {
    shape.pauseMs += kPauseBeforeSecondBoard;
    AddBoard(shape, board.library, board.secondStream, board.address2, board.answerMs);
  }
  return shape;
}

double WireSeconds(const TWireShape& shape, int baud) {
  if (baud <= 0) return 0;
  // 960 bytes at 9600 baud take 1 s; with 500 ms of pauses the result is 1.5.
  return static_cast<double>(shape.bytes) * kBitsPerByte / baud + static_cast<double>(shape.pauseMs) / 1000;
}

std::vector<TLinePlan> ScheduleLines(const std::vector<std::string>& lineOfBoard, const std::vector<double>& seconds,
                                     int workers) {
  std::vector<TLinePlan> lines;
  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < lineOfBoard.size() && i < seconds.size(); ++i) {
    // emplace leaves a known line's entry alone. A new one gets the index lines.size(), so the
    // push_back must follow at once.
    const auto [found, added] = index.emplace(lineOfBoard[i], lines.size());
    if (added) lines.push_back({lineOfBoard[i], {}, 0, 0});
    lines[found->second].boards.push_back(i);
    lines[found->second].seconds += seconds[i];
  }
  // At least one worker, or min_element would return end() and be dereferenced.
  std::vector<double> freeAt(static_cast<std::size_t>(std::max(1, workers)), 0.0);
  for (TLinePlan& line : lines) {
    // With two workers and lines of 10, 4 and 3 s, the first two start at 0 and the third at 4,
    // when the second worker comes free.
    const auto worker = std::min_element(freeAt.begin(), freeAt.end());
    line.start = *worker;
    *worker += line.seconds;
  }
  return lines;
}

double PlannedSeconds(const std::vector<TLinePlan>& lines) {
  double end = 0;
  for (const TLinePlan& line : lines) end = std::max(end, line.start + line.seconds);
  return end;
}

}  // namespace banvero::fleet
