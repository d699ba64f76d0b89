#pragma once
// Which flash module to drive, as one text shared by the window's setting
// ("Module" in section "Flash") and banvero-cli's --module:
//   sim:IMAGE[,chip=0xNN][,busy=MICROSECONDS][,cut-after=N]
//                                                the simulated module on an image file;
//                                                cut-after: its power fails after N page programs
//   ppdev:/dev/parportN                          the kernel's parallel-port device
//   io:0xNNN                                     raw port I/O at that base (root only)
//   none                                         no module
// Without a setting: ppdev on the first port that has a device, else raw
// port I/O at the first port's address.
#include <cstdint>
#include <memory>
#include <string>

#include "core/SettingsSource.h"
#include "flash/SerialFat.h"
#include "flash/Vic_Res.h"
#include "flash/sPort.h"

namespace banvero {

class TSimulatedModule;

enum class TModuleKind { None, Simulated, Ppdev, RawIo };

struct TModuleSpec {
  TModuleKind Kind = TModuleKind::None;
  std::string Path;       // image or device
  int Chip = -1;          // simulated chip identity; -1 from the image
  long BusyMicros = -1;   // simulated busy time; -1 the chip's own
  long CutAfter = -1;     // simulated power cut after this many page programs; -1 none
  std::uint16_t IoBase = 0;
  bool ReadOnlyImage = false;  // a query: the simulated module's image is only read, never created
  std::string Problem;    // no module: why, for the user (empty for "none")
};

bool ParseModuleSpec(const std::string& text, TModuleSpec& spec, std::string& error);
TModuleSpec DefaultModuleSpec(const TLptTable& table);
// The "Module" setting of section "Flash", or the default when it is empty.
bool ModuleSpecFromSettings(const TSettingsSource* settings, TModuleSpec& spec, std::string& error);

struct TOpenedModule {
  std::unique_ptr<TSerialFat> Table;
  bool DriverFailed = false;  // the port could not be opened
  bool NoPortDriver = false;  // a real port was asked for, and this build cannot drive one
  std::string Problem;        // why, for the user
  int OpenError = 0;          // the system error of opening the port
  TPortNumbers Ports;         // the registers driven (the caption shows DataPort)
  TSimulatedModule* Simulation = nullptr;  // owned by Table, for checks
};

// Opens the port (with the opening tones when `beeps`), recognises the chip
// and validates the file table. Always gives a table; without a module it
// reports kFatNoModule.
TOpenedModule OpenFlashModule(const TModuleSpec& spec, bool beeps,
                              TFatOpening opening = TFatOpening::FormatInvalidHeader);

}  // namespace banvero
