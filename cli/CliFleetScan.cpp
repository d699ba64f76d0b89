/*
 * Asks a set of device addresses on one line which of them answer, and reports the findings either
 * as text during the scan or in one JSON document at the end. Scan turns the parsed options into a
 * request, runs ScanAddresses with a callback for the findings and then sums up the result. The
 * settings and the stop object are locals that the request points to, so they must live until
 * ScanAddresses returns. AddFleetScanCommand only defines the options and stores the action that
 * calls Scan.
 */
#include "CliFleetScan.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "CliRetry.h"
#include "core/FillIn.h"
#include "CliSettings.h"
#include "CliTransfer.h"
#include "StopSignals.h"
#include "device/fleet/AddressScan.h"
#include "device/fleet/FleetStop.h"
#include "device/fleet/FleetTransfer.h"
#include "shell/sIni.h"

namespace banvero::cli {

namespace {

struct ScanOptions {
  std::string port;
  // Lies outside the 0 to 12 that the option accepts; --library is required, so parsing replaces
  // it.
  int library = -1;
  std::string addresses = "1-32";
  bool allowClock = false;
  bool json = false;
  std::string ini;
  int waitSeconds = kDefaultLineWaitSeconds;
  RetryCliOptions retry;
};

void PrintFinding(const fleet::TAddressFinding& finding) {
  if (!finding.answered) return;  // the silent addresses are the many; the summary counts them
  std::printf("address %-3d %-9s %s\n", finding.address, finding.state.c_str(), finding.detail.c_str());
  std::fflush(stdout);
}

std::string AddressListText(const std::vector<int>& addresses) {
  std::string text;
  // The separator goes before each number but the first: 1, 5 and 12 give "1, 5, 12".
  for (const int address : addresses) text += (text.empty() ? "" : ", ") + std::to_string(address);
  return text;
}

int Scan(const ScanOptions& options) {
  std::string why;
  // Settled first, so a library with no usable method ends the command before the settings are
  // read or the line is used.
  const fleet::TScanMethod method = fleet::ScanMethodFor(options.library, options.allowClock, why);
  if (method == fleet::TScanMethod::None) return Fail(kExitUsage, why);
  fleet::TScanRequest request;
  if (std::string error; !fleet::ParseAddressList(options.addresses, request.addresses, error))
    return Fail(kExitUsage, "--addresses: " + error);
  if (const int checked = CheckCliSettingsFile(options.ini); checked != kExitDone) return checked;
  const TsIni settings(CliSettingsFile(options.ini));
  request.port = options.port;
  request.library = options.library;
  request.method = method;
  request.settings = &settings;
  request.sharing = CliLineSharing(options.waitSeconds);
  fleet::PrepareFleetTransfers();
  CatchStopSignals();
  const fleet::TFleetStop stop([] { return StopSignal() != 0; });
  request.stop = &stop;
  request.retry = FleetRetryOptions(options.retry);
  request.sleep = fleet::StoppableSleep(&stop);

  const bool json = options.json;
  const fleet::TScanResult result =
      fleet::ScanAddresses(request, [json](const fleet::TAddressFinding& finding) {
        // In JSON mode nothing may be printed during the scan, or stdout would hold more than the
        // one document.
        if (!json) PrintFinding(finding);
      });
  std::vector<int> answered;
  int empty = 0;
  for (const fleet::TAddressFinding& finding : result.findings) {
    if (finding.answered) answered.push_back(finding.address);
    if (finding.state == "empty") ++empty;
  }
  if (json) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const fleet::TAddressFinding& finding : result.findings) {
      all.push_back({{"address", finding.address}, {"answered", finding.answered}, {"state", finding.state},
                     {"detail", finding.detail}, {"bytes", finding.bytes}, {"attempts", finding.attempts}});
    }
    // A method other than Read is written as clock; None cannot get here, as it returned above.
    nlohmann::ordered_json out = {{"port", options.port},
                                  {"library", options.library},
                                  {"method", method == fleet::TScanMethod::Read ? "read" : "clock"},
                                  {"complete", result.ok},
                                  {"answered", answered},
                                  {"addresses", all}};
    if (!result.ok) out["error"] = result.error;
    std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    // The temporary strings behind c_str() live until the whole printf call ends. Three answers
    // out of 32, with one address empty, print as "3 of 32 addresses answered: 1, 5, 12 (1
    // empty)".
    std::printf("%zu of %zu addresses answered%s%s\n", answered.size(), result.findings.size(),
                answered.empty() ? "" : (": " + AddressListText(answered)).c_str(),
                empty > 0 ? (" (" + std::to_string(empty) + " empty)").c_str() : "");
  }
  // Checked after the output, so an interrupted scan still shows what it found, and before
  // result.ok, so the signal decides the exit code. A complete scan without a single answer
  // returns kExitDone.
  if (const int signal = StopSignal(); signal != 0)
    return Fail(StopSignalExitCode(signal), FillIn(T("interrupted by signal %1"), {std::to_string(signal)}));
  if (!result.ok) return Fail(kExitFailed, result.error);
  return kExitDone;
}

}  // namespace

void AddFleetScanCommand(CLI::App& fleet, Action& run) {
  auto options = std::make_shared<ScanOptions>();
  auto* scan = fleet.add_subcommand("scan", "Find which device addresses answer on one line");
  scan->add_option("--port", options->port, "The line: a device, COMn, tcp:// or rfc2217:// URL")->required();
  scan->add_option("--library", options->library, "Device library of the boards on the line")
      ->required()
      ->check(CLI::Range(0, 12));
  scan->add_option("--addresses", options->addresses, "Addresses to ask, such as 1-32 or 1,5,10-12 (default 1-32)");
  scan->add_flag("--allow-clock", options->allowClock,
                 "For a library that cannot be read: find the boards by the clock frame, which sets their clocks");
  scan->add_flag("--json", options->json, "Print one JSON document");
  scan->add_option("--ini", options->ini, "Settings file (default: the editor's)");
  AddWaitOption(*scan, options->waitSeconds);
  AddRetryOptions(*scan, options->retry);
  scan->callback([&run, options] { run = [options] { return Scan(*options); }; });
}

}  // namespace banvero::cli
