/*
 * Turns stored settings into the values a transfer works with. Keys kept as text pass through
 * NumberOr, which swaps unusable text for a fallback, while the answer delay is clamped rather
 * than replaced.
 */
#include "device/transfer/TransferSettings.h"

#include <algorithm>
#include <climits>

#include "core/Codec.h"
#include "core/SettingsSource.h"

namespace banvero {

namespace {
constexpr int kMinAnswerDelay = 40;
constexpr int kMaxAnswerDelay = 1000;
}  // namespace

int NumberOr(const std::string& text, int fallback) {
  long value = 0;
  // The range is tested before the cast because long can be wider than int; a value such as
  // 3000000000 then ends in the fallback, not in a wrapped number.
  if (!ParseStreamInteger(text, value) || value < INT_MIN || value > INT_MAX) return fallback;
  return static_cast<int>(value);
}

TTransferSettings ReadTransferSettings(const TSettingsSource* settings) {
  TTransferSettings values;
  if (settings == nullptr) return values;
  values.portSpeed = settings->ReadInteger(kTransferSection, "PortSpeed", 0);
  values.reservedByte = NumberOr(settings->ReadString(kTransferSection, "ReservedByte", "128"), 128);
  values.service = NumberOr(settings->ReadString(kTransferSection, "SlujPhraze", "0"), 0);
  values.insertError = settings->ReadInteger(kTransferSection, "InsertError", 0) > 0;
  values.verify = settings->ReadInteger(kTransferSection, "VerifyAfterProgram", 0) > 0;
  return values;
}

int ReadAnswerDelay(const TSettingsSource* settings) {
  const int delay = settings == nullptr ? 50 : settings->ReadInteger(kTransferSection, "AnswerDelay", 50);
  // A stored 5 becomes 40 and 5000 becomes 1000.
  return std::clamp(delay, kMinAnswerDelay, kMaxAnswerDelay);
}

}  // namespace banvero
