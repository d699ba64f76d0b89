/*
 * Re-encodes a sent document, reads the same board into a fresh document, encodes that as well and
 * counts the byte positions that agree. VerifyProgram chooses the boards from a program command's
 * outcome and collects one TReadBackCheck for each; the remaining functions only judge or word
 * those records. Each read-back is a command of its own through RunReadDevice, which opens and
 * closes the port itself.
 */
#include "device/transfer/ReadBackCheck.h"

#include <algorithm>

#include "core/DeviceLibrary.h"
#include "core/StrokeArray.h"
#include "device/protocols/Exchanges.h"
#include "device/protocols/ReadParser.h"
#include "device/transfer/TransferControl.h"

namespace banvero {

namespace {

// The board's program read into a document of its own, never the one that was sent.
TReadBackCheck ReadBack(TTransferControl& control, const TStrokeArray& sent, const TBoardOutcome& board) {
  TByteStream sentStream;
  sent.EncodeStream(board.document, sentStream);
  TReadBackCheck check;
  check.document = board.document;
  check.address = board.address;
  check.sent = sentStream.size();
  if (!CanReadDevice(sent.Library())) {
    check.readable = false;
    return check;
  }
  TStrokeArray received;
  received.SetLibrary(sent.Library());
  const TTransferOutcome read = RunReadDevice(control, received, board.address);
  // A port that did not open and a read without any board entry both become result 1. The order of
  // the tests keeps front() away from an empty list.
  check.readResult = !read.opened ? 1 : read.boards.empty() ? 1 : read.boards.front().result;
  if (!read.opened) {
    // The fallback keeps openError from being empty, because ReadFailureText tells a port failure
    // from a silent board by that string alone; both carry result 1.
    check.openError = read.openError.detail.empty() ? "the port could not be opened" : read.openError.detail;
  }
  if (check.readResult != 0) return check;
  TByteStream receivedStream;
  received.EncodeStream(0, receivedStream);
  const TReadBackCheck compared = CompareStreams(sentStream, receivedStream);
  check.received = compared.received;
  check.equal = compared.equal;
  return check;
}

// Why a read-back went wrong, as its exchange ended.
std::string ReadFailureText(const TReadBackCheck& check) {
  if (!check.openError.empty()) return check.openError;
  switch (check.readResult) {
    case 2: return "the board's answer is no program of its library";
    case kResultNoProgram: return "the board answered that it holds no program";
    case kReadCutShort: return "the board stopped sending before the end";
    default: return "the board did not answer";
  }
}

}  // namespace

TReadBackCheck CompareStreams(const TByteStream& sent, const TByteStream& received) {
  TReadBackCheck check;
  check.sent = sent.size();
  check.received = received.size();
  const std::size_t common = std::min(sent.size(), received.size());
  // Bytes beyond the shorter stream are not counted. With 5 bytes sent and the first 4 received,
  // equal is 4, so Matches() fails on both length and count. A byte missing early shifts the rest,
  // so a small loss can give a low count.
  for (std::size_t i = 0; i < common; ++i) {
    if (sent[i] == received[i]) ++check.equal;
  }
  return check;
}

std::vector<TReadBackCheck> VerifyProgram(TTransferControl& control, const TStrokeArray& main,
                                          const TStrokeArray* second, const TTransferOutcome& outcome) {
  std::vector<TReadBackCheck> checks;
  for (const TBoardOutcome& board : outcome.boards) {
    // A board whose program failed gets no entry, so the list can be shorter than outcome.boards.
    if (board.result != 0) continue;
    const TStrokeArray* sent = board.document == 1 ? second : &main;
    if (sent == nullptr) continue;
    checks.push_back(ReadBack(control, *sent, board));
  }
  return checks;
}

bool AllVerified(const std::vector<TReadBackCheck>& checks) {
  // all_of is true for an empty range, so without the first test a run that checked nothing would
  // pass as verified.
  return !checks.empty() && std::all_of(checks.begin(), checks.end(), [](const TReadBackCheck& c) { return c.Matches(); });
}

std::string ReadBackText(const TReadBackCheck& check, bool several) {
  if (check.Matches()) return {};
  // Documents count from 0 but boards are shown from 1: document 1 at address 7 gives "board 2
  // (address 7): ".
  const std::string where =
      several ? "board " + std::to_string(check.document + 1) + " (address " + std::to_string(check.address) + "): "
              : std::string();
  if (!check.readable) return where + "the board cannot be read back";
  if (check.readResult != 0) {
    return where + "sent, but the program could not be read back: " + ReadFailureText(check);
  }
  std::string text = where + "read back " + std::to_string(check.equal) + " of " + std::to_string(check.sent) +
                     " bytes equal";
  if (check.received != check.sent) text += " (the board gave back " + std::to_string(check.received) + " bytes)";
  return text + "; the board holds something else than was sent";
}

std::string ReadBackFailures(const std::vector<TReadBackCheck>& checks) {
  std::string text;
  const bool several = checks.size() > 1;
  for (const TReadBackCheck& check : checks) {
    const std::string line = ReadBackText(check, several);
    // A match yields an empty line and is skipped, so the separator appears only between real
    // failures.
    if (!line.empty()) text += (text.empty() ? "" : "; ") + line;
  }
  return text;
}

}  // namespace banvero
