#pragma once
// The content store: every program sent to a board is kept once, under the
// SHA-256 of its bytes, in the user's state folder. The transfer log names
// the hash, so what a board was given can be had back byte for byte (to
// compare a board with, or to send again) as long as a log line refers to it.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace banvero {

// $XDG_STATE_HOME/banvero/programs/ (default ~/.local/state/banvero/programs/);
// empty when there is no home.
std::string ContentStoreFolder();

// True when `text` is a SHA-256 as the store names it: 64 lower-case hex digits.
bool IsContentName(const std::string& text);

// Keeps the bytes under their hash (`sha256` is set to it). An entry already
// there with the same bytes is left alone. False with a reason on failure.
bool StoreContent(const std::string& folder, const std::vector<std::uint8_t>& bytes, std::string& sha256,
                  std::string& error);

// The bytes kept under `sha256`; false with a reason when there are none or
// they no longer hash to their name (a damaged entry is never handed out).
bool LoadContent(const std::string& folder, const std::string& sha256, std::vector<std::uint8_t>& bytes,
                 std::string& error);

struct TContentCollection {
  bool ok = false;
  std::string error;
  std::size_t kept = 0;
  std::size_t removed = 0;
  unsigned long long removedBytes = 0;
};

// Removes every entry whose hash is not in `keep`. Names that are no hash
// (a half-written temporary file of another process) are left alone.
TContentCollection CollectContent(const std::string& folder, const std::set<std::string>& keep);

// The hashes that log lines from `since` on refer to, read from the log at
// `logPath`; a line whose time cannot be read keeps its hash too. False with
// a reason when the log cannot be read (then nothing may be collected).
bool ReferencedContent(const std::string& logPath, std::time_t since, std::set<std::string>& hashes,
                       std::string& error);

}  // namespace banvero
