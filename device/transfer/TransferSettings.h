#pragma once
// The settings a transfer reads (section "Common"), each with the default and
// the fallback the editor has always used.
#include <string>

namespace banvero {

class TSettingsSource;

inline constexpr const char* kTransferSection = "Common";

struct TTransferSettings {
  int portSpeed = 0;       // "PortSpeed": a position of the baud-rate list, 0 keeps the library's speed
  int reservedByte = 128;  // "ReservedByte"
  int service = 0;         // "SlujPhraze"
  bool insertError = false;  // "InsertError" > 0
  bool verify = false;       // "VerifyAfterProgram" > 0: read a program back after sending it
};

// Reads the keys anew; a null source gives the defaults.
TTransferSettings ReadTransferSettings(const TSettingsSource* settings);

// "AnswerDelay" (default 50) brought into 40..1000 milliseconds.
int ReadAnswerDelay(const TSettingsSource* settings);

// A number kept as text: the integer it holds, or the fallback when it holds none.
int NumberOr(const std::string& text, int fallback);

}  // namespace banvero
