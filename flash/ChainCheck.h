#pragma once
// The first damaged entry of a file table's chain, named with its field. The
// listing stops quietly at an entry it cannot follow (as the window does);
// a query that reports the table must not pass such a shortened list off as
// the whole one.
#include <cstdint>
#include <string>

#include "flash/SerialFat.h"

namespace banvero {

struct TChainDamage {
  int Row = 0;               // position in the chain, as `list` numbers it; 0 the table header
  std::int64_t Address = 0;  // flat address of the damaged entry (0 the header)
  std::string Problem;       // which field holds what, for the user
  bool LinkOnly = false;     // only the entry's link is bad: its own file is still readable
};

// What is wrong with the fields of the entry at `address` that place its
// file on the chip, or empty.
std::string EntryFileProblem(TSerialFat& table, std::int64_t address, const TFileEntry& entry);
// What is wrong with the link fields of an entry, or empty.
std::string EntryLinkProblem(TSerialFat& table, const TFileEntry& entry);

// True when every entry of the chain lies on the chip with sound fields and
// the chain ends; otherwise `damage` describes the first bad entry. Reads only.
bool CheckChain(TSerialFat& table, TChainDamage& damage);

}  // namespace banvero
