/*
 * The first match wins: for tags {7, 9, 9}, stored 9 gives 1 and stored 5 gives 2.
 */
#include "shell/SpellerChoice.h"

namespace banvero {

int CheckedSpellerEntry(const std::vector<int>& tags, int storedTag) {
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (tags[i] == storedTag) return static_cast<int>(i);
  }
  return static_cast<int>(tags.size()) - 1;
}

}  // namespace banvero
