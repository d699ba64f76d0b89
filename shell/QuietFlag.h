#pragma once
// The quiet flag: set only while a remote command runs, so that no message
// box interrupts it. Process-wide, false at start.
namespace banvero {

bool QuietFlag();
void SetQuietFlag(bool quiet);

// Sets the flag for one remote command and clears it again however the
// command ends, also by an exception.
class TQuietScope {
 public:
  TQuietScope() { SetQuietFlag(true); }
  ~TQuietScope() { SetQuietFlag(false); }
  TQuietScope(const TQuietScope&) = delete;
  TQuietScope& operator=(const TQuietScope&) = delete;
};

}  // namespace banvero
