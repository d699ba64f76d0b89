#pragma once
// The seven time fields a board's clock takes, packed decimal (BCD), in the
// order second, minute, hour, day of week, day, month, year.
#include <array>
#include <cstdint>
#include <ctime>

namespace banvero {

using TBoardTimeFields = std::array<std::uint8_t, 7>;

// (v div 10) * 16 + (v mod 10) for v in 0..99.
std::uint8_t ToBcd(int value);
// The fields of a broken-down local time; day of week 1 = Sunday .. 7 = Saturday.
TBoardTimeFields BoardTimeFields(const std::tm& local);

// Where the exchanges take "now" from: the platform's local time unless a
// test installs its own source (nullptr restores the platform's).
using TLocalTimeSource = std::tm (*)();
void SetLocalTimeSource(TLocalTimeSource source);
std::tm CurrentLocalTime();

}  // namespace banvero
