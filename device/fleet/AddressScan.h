#pragma once
// Which device addresses answer on a line: each address asked in turn, by
// the library's read request where it has one (which leaves the board as it
// is), or by a clock frame when the caller allows setting the clocks.
#include <functional>
#include <string>
#include <vector>

#include "device/fleet/FleetRetry.h"
#include "device/lines/LineSharing.h"

namespace banvero {
class TSettingsSource;
}

namespace banvero::fleet {

class TFleetStop;

enum class TScanMethod { None, Read, Clock };

// How boards of `library` can be found; None with the reason when they cannot
// (or only by a clock frame that `allowClock` does not allow).
TScanMethod ScanMethodFor(int library, bool allowClock, std::string& why);

inline constexpr int kHighestScanAddress = 255;

// "1-32", "5", "1,4,10-12": the addresses in the order given, each once, all
// within 1..kHighestScanAddress (0 reaches every board at once and tells nothing);
// false with the reason otherwise.
bool ParseAddressList(const std::string& text, std::vector<int>& addresses, std::string& error);

struct TAddressFinding {
  int address = 0;
  bool answered = false;
  std::string state;   // "program", "empty", "answered", "no answer", "refused"
  std::string detail;  // for a user: what the board holds or said
  long long bytes = 0; // bytes the board sent
  int attempts = 1;     // requests made to the address
};

struct TScanRequest {
  std::string port;
  int library = 0;
  TScanMethod method = TScanMethod::Read;
  std::vector<int> addresses;
  const TSettingsSource* settings = nullptr;
  const TFleetStop* stop = nullptr;  // no address is asked after a stop
  TLineSharing sharing;
  // An address that did not answer (or a busy or refusing line) is asked
  // again as these say; a board that missed one request is still found.
  TRetryOptions retry;
  TRetrySleep sleep;  // needed when retry.retries > 0
};

struct TScanResult {
  bool ok = false;       // false: the line failed (see error); the findings so far stand
  std::string error;
  std::vector<TAddressFinding> findings;
};

// `found` hears each address as soon as it is known.
TScanResult ScanAddresses(const TScanRequest& request,
                          const std::function<void(const TAddressFinding&)>& found = {});

}  // namespace banvero::fleet
