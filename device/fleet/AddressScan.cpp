/*
 * Asks a list of addresses one after another over one port and one transfer control, and turns
 * each reported outcome into a finding. ScanMethodFor tells which request a library can be found
 * by, and ParseAddressList makes the list from the user's text. ScanAddresses sends the request,
 * repeats it as the retry policy allows, and passes the outcome to FromRead or FromClock. A silent
 * address is an ordinary finding, while a port that does not open or a lost line ends the scan and
 * keeps the findings made so far.
 */
#include "device/fleet/AddressScan.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "core/DeviceLibrary.h"
#include "core/StoredForm.h"
#include "core/StrokeArray.h"
#include "device/fleet/AttemptFacts.h"
#include "device/fleet/FleetStop.h"
#include "device/lines/sComPort.h"
#include "device/protocols/Exchanges.h"
#include "device/protocols/ProtocolRules.h"
#include "device/protocols/ReadParser.h"
#include "device/transfer/BoardReason.h"
#include "device/transfer/TransferCommands.h"
#include "device/transfer/TransferControl.h"

namespace banvero::fleet {

namespace {

constexpr int kNoAnswer = 1;

// The number must fill the whole text: "5x", " 5" and an empty text all fail, since from_chars
// skips no spaces and must stop exactly at the end.
bool ParseNumber(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto [at, code] = std::from_chars(text.data(), end, value);
  return code == std::errc() && at == end && !text.empty();
}

// Needs at least one board in the outcome, which ScanAddresses checks first. The document is used
// only for result 0, when the program was read whole.
TAddressFinding FromRead(int address, const TTransferOutcome& outcome, const TStrokeArray& document) {
  TAddressFinding finding;
  finding.address = address;
  finding.bytes = outcome.bytes;
  const TBoardOutcome& board = outcome.boards.front();
  switch (board.result) {
    case 0:
      finding.answered = true;
      finding.state = "program";
      finding.detail = "holds " + StoredCommandsText(document);
      break;
    case kResultNoProgram:
      finding.answered = true;
      finding.state = "empty";
      finding.detail = "holds no program";
      break;
    case kNoAnswer:
      finding.state = "no answer";
      break;
    default:
      // It answered the request, whatever came after: a program cut short, a refusal, a stray command.
      finding.answered = true;
      finding.state = board.result == kResultRefused ? "refused" : "answered";
      finding.detail = BoardReason(board);
      if (finding.detail.empty()) finding.detail = "the program it sent could not be read whole";
      break;
  }
  return finding;
}

// Unlike a read, a result other than 0 counts as no answer here, so a finding from the clock frame
// is either answered or silent.
TAddressFinding FromClock(int address, const TTransferOutcome& outcome) {
  TAddressFinding finding;
  finding.address = address;
  finding.answered = outcome.boards.front().result == 0;
  finding.state = finding.answered ? "answered" : "no answer";
  if (finding.answered) finding.detail = "answered the clock handshake; its clock was set";
  return finding;
}

}  // namespace

// The read is preferred because it changes nothing on the board; the clock frame is considered
// only for libraries without one. The reason in why is written only together with None.
TScanMethod ScanMethodFor(int library, bool allowClock, std::string& why) {
  if (!IsLibraryIndex(library)) {
    why = "no library " + std::to_string(library);
    return TScanMethod::None;
  }
  if (CanReadDevice(library)) return TScanMethod::Read;
  // Only the simple protocol's clock handshake is answered, and only by the boards that answer handshakes.
  const bool clockAnswered = LibraryProtocol(library) == TProtocol::Simple && ReadsHandshakeAnswer(library);
  if (!clockAnswered) {
    why = "boards of library " + std::to_string(library) + " cannot be read and do not answer a clock frame, " +
          "so a scan cannot hear them";
    return TScanMethod::None;
  }
  if (!allowClock) {
    why = "boards of library " + std::to_string(library) + " cannot be read; they can be found only by sending " +
          "the clock frame, which sets the clock of every board that answers: give --allow-clock";
    return TScanMethod::None;
  }
  return TScanMethod::Clock;
}

bool ParseAddressList(const std::string& text, std::vector<int>& addresses, std::string& error) {
  addresses.clear();
  std::size_t from = 0;
  // With <= an empty text or a trailing comma still yields one empty part, which is then refused.
  // The last part sets from to size + 1, which ends the loop.
  while (from <= text.size()) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    const std::string part = text.substr(from, comma - from);
    const std::size_t dash = part.find('-');
    int first = 0;
    int last = 0;
    // A single number is a range of one: "7" gives first and last 7 through the comma expression.
    // In "-5" the part before the dash is empty, so it fails.
    const bool parsed = dash == std::string::npos
                            ? ParseNumber(part, first) && (last = first, true)
                            : ParseNumber(part.substr(0, dash), first) && ParseNumber(part.substr(dash + 1), last);
    if (!parsed || first > last || first < 1 || last > kHighestScanAddress) {
      error = "\"" + part + "\" is no address or range of addresses within 1-" + std::to_string(kHighestScanAddress);
      return false;
    }
    for (int address = first; address <= last; ++address)
      if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
    from = comma + 1;
  }
  return true;
}

TScanResult ScanAddresses(const TScanRequest& request, const std::function<void(const TAddressFinding&)>& found) {
  TScanResult result;
  TsComPort port;
  port.SetComPortPollingDelay(0);
  port.SetOutputTimeout(200);
  port.SetPortName(request.port);
  port.SetPortSettings(request.settings);
  port.SetLineSharing(request.sharing);
  TTransferControl control(port, request.settings);
  const TFleetStop* stop = request.stop;
  if (stop != nullptr) control.SetCut([stop] { return stop->CutDue(); });
  for (const int address : request.addresses) {
    if (stop != nullptr && stop->Requested()) {
      result.error = "interrupted";
      return result;
    }
    const bool clock = request.method == TScanMethod::Clock;
    TStrokeArray document;
    TTransferOutcome outcome;
    int attempts = 0;
    for (bool again = true; again;) {
      // Each attempt starts with an empty document, so that strokes from a read that broke off do
      // not mix with those of the next one.
      document.Clear();
      document.SetLibrary(request.library);
      outcome = clock ? RunSynchronizeTime(control, document, nullptr, address, address)
                      : RunReadDevice(control, document, address);
      ++attempts;
      const TAttemptKind kind = clock ? TAttemptKind::SetTime : TAttemptKind::Read;
      // With 2 retries there are at most 3 requests, as attempts is already counted up here. The
      // wait comes last in the chain, so it happens only when another attempt is due, and a sleep
      // that returns false ends the repeats.
      again = attempts <= request.retry.retries &&
              RetryCause(AttemptFactsOf(kind, request.library, outcome, nullptr)) != TRetryCause::None &&
              request.sleep && request.sleep(RetryWait(request.retry, attempts + 1));
    }
    // The port is shared by all addresses, so once the retries are used up a failure to open ends
    // the whole scan.
    if (!outcome.opened) {
      result.error = outcome.openError.detail.empty() ? "cannot open " + request.port : outcome.openError.detail;
      return result;
    }
    // An address without a board outcome gets no finding; the code below relies on front() being
    // there.
    if (outcome.boards.empty()) continue;
    if (outcome.boards.front().lineLost) {
      result.error = BoardReason(outcome.boards.front());
      return result;
    }
    TAddressFinding finding = clock ? FromClock(address, outcome) : FromRead(address, outcome, document);
    finding.attempts = attempts;
    result.findings.push_back(finding);
    if (found) found(finding);
  }
  // Reached only when the list was worked through; silent addresses do not make the scan fail.
  result.ok = true;
  return result;
}

}  // namespace banvero::fleet
