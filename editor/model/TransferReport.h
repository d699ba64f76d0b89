#pragma once
// The one status line a board transfer ends with: what was done, to which
// board (both addresses of a double board), over which port and device, how
// many bytes and how long; or, when it failed, the port, the address and the
// reason. Built from plain values so the wording is checked without a window.
#include <string>
#include <vector>

namespace banvero {

enum class TReportedTransfer { Program, Read, Clock };

struct TReportedBoard {
  int address = 0;
  int result = 0;      // 0 done, 1 no answer, 2 broken transfer, more: see reason
  std::string reason;  // the device layer's words for results beyond 2, or empty
};

// What reading a program back after sending it found, when the setting asks for it.
enum class TVerification { Off, Verified, Failed, Unreadable };

struct TProgramCheck {
  TVerification verification = TVerification::Off;
  std::string failure;  // Failed: what the read-back found
  int library = 0;      // Unreadable: the library that cannot be read
};

struct TTransferFacts {
  TReportedTransfer command = TReportedTransfer::Program;
  int comNumber = 1;
  std::string device;      // the device behind the COM number, empty when unknown
  bool opened = true;
  std::string openReason;  // why the port did not open (names the device)
  std::vector<TReportedBoard> boards;
  bool addressesEqual = false;
  int equalAddress = 0;
  long long bytes = 0;     // put on the line (program) or received (read); not shown for the clock
  long milliseconds = 0;   // the line's time, without message boxes
  TProgramCheck check;     // a program read back after sending it
};

struct TStatusLine {
  std::string text;
  bool success = false;
};

// "COM1 (/dev/ttyUSB0)", or "COM1" when no device is known.
std::string PortLabel(int comNumber, const std::string& device);

TStatusLine TransferStatusLine(const TTransferFacts& facts);

// The line beside a failed board's message box, while the transfer goes on.
std::string BoardFailureText(TReportedTransfer command, const TReportedBoard& board, const std::string& port);

// Replaces "%1", "%2"... in a translated text.
std::string FillPlaceholders(std::string text, const std::vector<std::string>& values);

}  // namespace banvero
