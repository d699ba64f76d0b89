#pragma once
// The serial link as the document sees it: plain hooks that the host installs
// (send bytes, collect the answer after the answer delay, report progress), and
// the exchange functions that the device layer registers for each protocol.
#include <cstdint>
#include <string>

#include "Codec.h"
#include "DeviceLibrary.h"

namespace banvero {

// Hands bytes to the port; 0 when they were queued, non-zero on failure.
using TSendFunc = int (*)(void* user, const std::uint8_t* data, int count);
// Waits the answer delay and returns what arrived (count bytes, possibly 0).
using TAnswerFunc = const std::uint8_t* (*)(void* user, int& count);
// Reports a transfer percentage 0..100.
using TProgressFunc = void (*)(void* user, int percent);
// Tells the host that the board refused a request: the function it refused
// and the exception code of the refusal (-1 when the refusal carries none).
using TRefusalFunc = void (*)(void* user, int function, int exception);

struct TTransferHooks {
  TSendFunc send = nullptr;
  TAnswerFunc answer = nullptr;
  TProgressFunc progress = nullptr;
  void* user = nullptr;
  // Optional, with its own user: the host that runs the command hears of a
  // refusal, whoever owns the line.
  TRefusalFunc refused = nullptr;
  void* refusalUser = nullptr;
};

// Everything a programming exchange needs from the document.
struct TProgramRequest {
  TContext context = 0;
  int library = -1;
  int symbolsPerLine = 8;
  TDeviceByteFunc deviceByte = nullptr;
  TGetCommandFunc getCommand = nullptr;
  int count = 0;
  int address = 0;
  std::uint32_t header = 0;   // ModBus header value V
  std::uint8_t service = 0;   // Protocol-5C service byte (already AND 0x7F)
  TTransferHooks hooks;
};

struct TReadRequest {
  int library = -1;
  int address = 0;
  int symbolsPerLine = 8;
  TDeviceByteFunc deviceByte = nullptr;
  TAddCommandFunc addCommand = nullptr;  // always called with context 0
  TTransferHooks hooks;
};

struct TClockRequest {
  int library = -1;
  int address = 0;
  std::uint32_t value = 0;    // ModBus value
  std::uint8_t service = 0;   // Protocol-5C service byte (already AND 0x7F)
  TTransferHooks hooks;
};

// The board exchanges, one set per protocol family, registered by the device layer.
struct TBoardExchanges {
  int (*program)(TProtocol protocol, const TProgramRequest& request) = nullptr;
  int (*read)(const TReadRequest& request) = nullptr;
  int (*setClock)(TProtocol protocol, const TClockRequest& request) = nullptr;
};

void RegisterBoardExchanges(const TBoardExchanges& exchanges);
const TBoardExchanges& BoardExchanges();

}  // namespace banvero
