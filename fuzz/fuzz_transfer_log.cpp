// The transfer log as `banvero-cli log` reads it, on arbitrary file contents.
// Input: one byte choosing the filter, then the log. Checks that every line
// that is not empty counts once, as a record or as a damaged line; that a
// filter only keeps what it names; that a record read back is written out
// and read again unchanged; and that a time the reader takes survives being
// written out again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "shell/TransferLog.h"

namespace {

using namespace banvero;

void Check(bool condition) {
  if (!condition) std::abort();
}

int CountLines(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) count += line.empty() ? 0 : 1;
  return count;
}

TTransferLogFilter Filter(std::uint8_t choice) {
  TTransferLogFilter filter;
  if (choice & 1) filter.board = (choice & 2) ? "hall" : "/dev/ttyUSB0";
  if (choice & 4) {
    filter.hasSince = true;
    filter.since = (choice & 8) ? 0 : 1767225600;  // 2026-01-01 UTC
  }
  return filter;
}

void CheckRoundTrip(const TTransferRecord& record) {
  const TTransferLogRead back = ParseTransferLog(TransferRecordJson(record) + "\n", {});
  Check(back.ok && back.damagedLines == 0 && back.records.size() == 1);
  const TTransferRecord& again = back.records[0];
  Check(again.time == record.time && again.source == record.source && again.command == record.command);
  Check(again.board == record.board && again.port == record.port && again.address == record.address);
  Check(again.file == record.file && again.sha256 == record.sha256 && again.ok == record.ok);
  Check(again.confirmed == record.confirmed);
  if (record.message.size() <= 2000) Check(again.message == record.message);
  Check(again.bytes == (record.bytes < 0 ? -1 : record.bytes));
  // Seconds are kept to the millisecond.
  Check(std::fabs(again.seconds - record.seconds) <= 0.0005 + std::fabs(record.seconds) * 1e-12);
}

void CheckTime(const std::string& text) {
  std::time_t when = 0;
  if (!ParseLogTime(text, when)) return;
  std::time_t back = 0;
  const std::string written = LogTimeText(when);
  // A moment before 1970 (an early time with a large offset) is not one the log holds.
  if (when < 0 || written.empty()) return;
  Check(ParseLogTime(written, back) && back == when);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
  const TTransferLogFilter filter = Filter(data[0]);

  const TTransferLogRead all = ParseTransferLog(content, {});
  Check(all.ok && all.error.empty());
  Check(static_cast<int>(all.records.size()) + all.damagedLines == CountLines(content));

  const TTransferLogRead chosen = ParseTransferLog(content, filter);
  Check(chosen.damagedLines == all.damagedLines && chosen.records.size() <= all.records.size());
  for (const TTransferRecord& record : chosen.records) {
    if (!filter.board.empty()) Check(record.board == filter.board || record.port == filter.board);
    std::time_t when = 0;
    if (filter.hasSince) Check(ParseLogTime(record.time, when) && when >= filter.since);
  }
  for (const TTransferRecord& record : all.records) {
    CheckRoundTrip(record);
    CheckTime(record.time);
  }
  CheckTime(content.substr(0, 40));
  return 0;
}
