/*
 * Puts the facts of a finished transfer into one translated line. TransferStatusLine sorts the
 * boards into done and failed, words the done ones through DoneText with port, amount and time,
 * then appends the verification and each failure. BoardFailureText words a single board and also
 * works alone. Sentences are translated first and filled in afterwards, so the catalogue is asked
 * for the text with its "%1" marks still in it.
 */
#include "editor/model/TransferReport.h"

#include <cstdio>

#include "core/Translation.h"

namespace banvero {

namespace {

std::string Seconds(long milliseconds) {
  char text[32];
  // A negative time is shown as "0.0"; 1234 ms becomes "1.2".
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(milliseconds < 0 ? 0 : milliseconds) / 1000.0);
  return text;
}

// "Program sent to board 3", "Program sent to boards 3 and 4".
std::string DoneText(TReportedTransfer command, const std::vector<TReportedBoard>& done) {
  // front() needs at least one board; TransferStatusLine calls this only with a list that is not
  // empty.
  const std::string first = std::to_string(done.front().address);
  if (done.size() > 1) {
    const std::string second = std::to_string(done[1].address);
    if (command == TReportedTransfer::Clock) return FillPlaceholders(Tr("Clock set on boards %1 and %2"), {first, second});
    return FillPlaceholders(Tr("Program sent to boards %1 and %2"), {first, second});
  }
  switch (command) {
    case TReportedTransfer::Program: return FillPlaceholders(Tr("Program sent to board %1"), {first});
    case TReportedTransfer::Read: return FillPlaceholders(Tr("Program read from board %1"), {first});
    case TReportedTransfer::Clock: return FillPlaceholders(Tr("Clock set on board %1"), {first});
  }
  return {};
}

// The sentence a verified program adds; a failure is told with the failures.
std::string VerificationText(const TTransferFacts& facts) {
  switch (facts.check.verification) {
    case TVerification::Verified: return " " + Tr("Verified by reading back.");
    case TVerification::Unreadable:
      return " " + FillPlaceholders(Tr("Not verified: boards of library %1 cannot be read back."),
                                    {std::to_string(facts.check.library)});
    case TVerification::Off:
    case TVerification::Failed: break;
  }
  return {};
}

}  // namespace

std::string FillPlaceholders(std::string text, const std::vector<std::string>& values) {
  // From the highest number down, so "%1" never eats the start of "%10".
  for (std::size_t i = values.size(); i > 0; --i) {
    const std::string mark = "%" + std::to_string(i);
    // The search goes on behind the inserted value, so a value that contains its own mark is not
    // replaced again and the loop ends.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + values[i - 1].size())) {
      text.replace(at, mark.size(), values[i - 1]);
    }
  }
  return text;
}

std::string PortLabel(int comNumber, const std::string& device) {
  std::string label = "COM" + std::to_string(comNumber);
  if (!device.empty()) label += " (" + device + ")";
  return label;
}

std::string BoardFailureText(TReportedTransfer command, const TReportedBoard& board, const std::string& port) {
  const std::string address = std::to_string(board.address);
  // The order of these tests matters: a given reason wins over everything, then the clock has its
  // own wording whatever the result number is, and only then does the number count.
  if (!board.reason.empty()) return FillPlaceholders(Tr("Board %1 on %2: %3."), {address, port, board.reason});
  if (command == TReportedTransfer::Clock)
    return FillPlaceholders(Tr("The clock of board %1 is not set: no answer on %2."), {address, port});
  if (board.result == 1) return FillPlaceholders(Tr("Board %1 does not answer on %2."), {address, port});
  // Result 2 ends here, and so does any higher one that came without a reason.
  return FillPlaceholders(Tr("The transfer with board %1 on %2 broke off."), {address, port});
}

TStatusLine TransferStatusLine(const TTransferFacts& facts) {
  const std::string port = PortLabel(facts.comNumber, facts.device);
  if (!facts.opened) {
    const std::string reason = facts.openReason.empty() ? Tr("no reason given") : facts.openReason;
    // With a closed port the boards and the check are not looked at.
    return {FillPlaceholders(Tr("%1 could not be opened: %2"), {port, reason}), false};
  }
  std::vector<TReportedBoard> done;
  std::vector<std::string> failures;
  for (const TReportedBoard& board : facts.boards) {
    if (board.result == 0) done.push_back(board);
    else failures.push_back(BoardFailureText(facts.command, board, port));
  }
  // The address clash counts as a failure, so the line is no success even when the first board was
  // done.
  if (facts.addressesEqual) {
    failures.push_back(FillPlaceholders(Tr("The second board needs another address than %1; it was left alone."),
                                        {std::to_string(facts.equalAddress)}));
  }
  std::string text;
  if (!done.empty()) {
    text = DoneText(facts.command, done);
    text += " " + FillPlaceholders(Tr("on %1"), {port});
    if (facts.command == TReportedTransfer::Clock) {
      text += ", " + FillPlaceholders(Tr("%1 s"), {Seconds(facts.milliseconds)}) + ".";
    } else {
      const char* count = facts.command == TReportedTransfer::Read ? N_("%1 bytes received in %2 s") : N_("%1 bytes sent in %2 s");
      text += ", " + FillPlaceholders(Tr(count), {std::to_string(facts.bytes), Seconds(facts.milliseconds)}) + ".";
    }
  }
  if (!done.empty()) text += VerificationText(facts);
  // A failed read-back turns the line into a failure although all boards took the program.
  if (facts.check.verification == TVerification::Failed) failures.push_back(facts.check.failure);
  for (const std::string& failure : failures) text += (text.empty() ? "" : " ") + failure;
  // Reached when no board was tried and nothing failed; the second condition below then keeps this
  // from counting as success.
  if (text.empty()) text = FillPlaceholders(Tr("Nothing was sent on %1."), {port});
  return {text, failures.empty() && !done.empty()};
}

}  // namespace banvero
