#pragma once
// How a port shares its line with the user's other programs: the folder of
// the line locks, who this program is, and how long a busy line is waited for.
#include <functional>
#include <string>

namespace banvero {

struct TLineSharing {
  std::string lockFolder;    // a private folder ending in '/'; empty: no line locks
  std::string self;          // written into the lock, e.g. "banvero-cli (pid 42)"
  int waitMilliseconds = 0;  // how long a line in use is waited for; 0: not at all
  // Called about every 100 ms while the line is in use, with the line and who
  // holds it ("" when unknown); false gives up at once.
  std::function<bool(const std::string& line, const std::string& holder)> waiting;
};

// "PROGRAM (pid N)" for this process.
std::string LineHolderName(const std::string& program);

}  // namespace banvero
