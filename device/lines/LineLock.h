#pragma once
// A lock per line shared by every process of the user: a transfer holds its
// line's lock while the line is open, so a second program (another command,
// a second fleet run, the editor) waits instead of failing half-way. The lock
// file names who holds it, for those who wait. The device's own lock still
// keeps other users' programs off a serial port.
#include <cstddef>
#include <memory>
#include <string>

namespace banvero {

class TLineLock {
 public:
  // Takes the lock of `key` (a CanonicalLineKey) in `folder` (a private
  // folder ending in '/') without waiting, writing `self` into it. nullptr when
  // it is held: `holder` then says by whom ("" when it does not say), or when
  // the lock file cannot be had: `error` says why.
  static std::unique_ptr<TLineLock> TryTake(const std::string& folder, const std::string& key,
                                            const std::string& self, std::string& holder, std::string& error);
  ~TLineLock();
  TLineLock(const TLineLock&) = delete;
  TLineLock& operator=(const TLineLock&) = delete;

  // The lock file of `key` in `folder`: a name safe on every file system.
  static std::string FileFor(const std::string& folder, const std::string& key);

  // The note read from a lock file as it may be shown: one line of printable text.
  static std::string HolderText(std::string note);

  // The longest note kept in a lock file.
  static constexpr std::size_t kMaxHolderText = 200;

 private:
  explicit TLineLock(long long handle) : handle_(handle) {}
  long long handle_;
};

}  // namespace banvero
