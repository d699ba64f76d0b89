/*
 * Turns a module text or the saved setting into a TModuleSpec, and a spec into an opened file
 * table. ParseModuleSpec picks the kind by prefix and leaves the options of a simulated module to
 * ParseSimulated; ModuleSpecFromSettings falls back to the first usable port when the setting is
 * empty. OpenFlashModule then builds the chain of backend, port, memory and table, each owning the
 * one before, and copies out what callers need before ownership moves on.
 */
#include "flash/ModuleSpec.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "flash/HardwareBackend.h"
#include "flash/SerialMem.h"
#include "flash/SimulatedModule.h"

namespace banvero {

namespace {

// Base 0 lets strtol take decimal, 0x hexadecimal and leading-zero octal, so "010" is 8 here.
// errno is cleared first because strtol sets it only on failure, and the check of `end` refuses
// trailing characters such as "12x". `value` may be changed even when the result is false.
bool ParseNumber(const std::string& text, long minimum, long maximum, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text.c_str(), &end, 0);
  return errno == 0 && *end == '\0' && value >= minimum && value <= maximum;
}

constexpr const char* kSimOptions = "chip=0xNN, busy=MICROSECONDS, cut-after=N";
// Far above the page programs of any one command on the largest chip.
constexpr long kMostCutAfter = 1000000000;

// A count written in decimal digits only ("010" is ten, not octal eight).
bool ParseCount(const std::string& text, long maximum, long& value) {
  // Ten digits hold the largest allowed count. Where long has 32 bits, strtol stops at 2147483647
  // for larger numbers, which is still above that limit, so they are refused too.
  if (text.empty() || text.size() > 10) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  value = std::strtol(text.c_str(), nullptr, 10);
  return value <= maximum;
}

// A trailing part written as an option ("word=..."), as opposed to a comma
// that belongs to the image's name.
bool LooksLikeOption(const std::string& part) {
  const std::size_t equals = part.find('=');
  // Without a name before the equals sign the part belongs to the path. So does "v2=b.img",
  // because a digit is not accepted in an option name.
  if (equals == 0 || equals == std::string::npos) return false;
  for (std::size_t i = 0; i < equals; ++i) {
    const char c = part[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_')) return false;
  }
  return true;
}

// Peels options off the end, one comma at a time: "a,b.img,chip=0xA0,busy=50" loses busy, then
// chip, and stops at "b.img", leaving the path "a,b.img". As the scan runs from right to left, the
// leftmost of two equal options wins. Kind is set only at the end, so a failed parse leaves it at
// None even if some options were already stored.
bool ParseSimulated(const std::string& rest, TModuleSpec& spec, std::string& error) {
  // Options are the trailing ",key=value" parts; everything before is the path.
  // The busy time must stay below the time the chip is given to become ready.
  const long longestBusy = std::chrono::duration_cast<std::chrono::microseconds>(kChipReadyTimeout).count() - 1;
  std::string path = rest;
  for (std::size_t comma = path.rfind(','); comma != std::string::npos; comma = path.rfind(',')) {
    const std::string option = path.substr(comma + 1);
    long value = 0;
    if (option.rfind("chip=", 0) == 0) {
      // The range check must come before the cast to a byte; otherwise 0x188 would pass as 0x88.
      if (!ParseNumber(option.substr(5), 0, 0xFF, value) ||
          ChipForStatus(static_cast<std::uint8_t>(value)) == nullptr) {
        error = "unknown chip identity in \"" + option + "\" (0x88, 0x90, 0x98, 0xA0, 0xA8 or 0xB0)";
        return false;
      }
      spec.Chip = static_cast<int>(value);
    } else if (option.rfind("busy=", 0) == 0) {
      if (!ParseNumber(option.substr(5), 0, longestBusy, value)) {
        error = "bad busy time in \"" + option + "\" (microseconds, 0 to " + std::to_string(longestBusy) +
                "; the chip must be ready within " + std::to_string(kChipReadyTimeout.count()) + " ms)";
        return false;
      }
      spec.BusyMicros = value;
    } else if (option.rfind("cut-after=", 0) == 0) {
      if (!ParseCount(option.substr(10), kMostCutAfter, value)) {
        error = "bad page program count in \"" + option + "\" (a whole number, 0 to " +
                std::to_string(kMostCutAfter) + "); the simulated module takes " + kSimOptions;
        return false;
      }
      spec.CutAfter = value;
    } else if (LooksLikeOption(option)) {
      error = "unknown option \"" + option + "\" of the simulated module; it takes " + kSimOptions;
      return false;
    } else {
      // This comma is part of the file name, so anything further left stays in the path, even text
      // that looks like an option.
      break;
    }
    path.erase(comma);
  }
  if (path.empty()) {
    error = "the simulated module needs an image file: sim:IMAGE";
    return false;
  }
  spec.Kind = TModuleKind::Simulated;
  spec.Path = path;
  return true;
}

}  // namespace

bool ParseModuleSpec(const std::string& text, TModuleSpec& spec, std::string& error) {
  spec = TModuleSpec{};
  if (text == "none") return true;
  if (text.rfind("sim:", 0) == 0) return ParseSimulated(text.substr(4), spec, error);
  // A bare "ppdev:" has no device and falls through to the error below.
  if (text.rfind("ppdev:", 0) == 0 && text.size() > 6) {
    spec.Kind = TModuleKind::Ppdev;
    spec.Path = text.substr(6);
    return true;
  }
  long base = 0;
  // The upper limit keeps base + 2, the last register, at 0xFFFE, within 16 bits.
  if (text.rfind("io:", 0) == 0 && ParseNumber(text.substr(3), 1, 0xFFFC, base)) {
    spec.Kind = TModuleKind::RawIo;
    spec.IoBase = static_cast<std::uint16_t>(base);
    return true;
  }
  error = "bad module \"" + text + "\": use sim:IMAGE[,chip=0xNN][,busy=US][,cut-after=N], ppdev:/dev/parportN, io:0xNNN or none";
  return false;
}

// A port with a device wins over an earlier one without: if the first port has none and the second
// does, the second is used. Raw I/O at the first port is the fallback on x86 only; elsewhere, or
// with no ports at all, the kind stays None.
TModuleSpec DefaultModuleSpec(const TLptTable& table) {
  TModuleSpec spec;
  if (table.Count == 0) return spec;
  const int first = table.Numbers[0];
  for (int i = 0; i < table.Count; ++i) {
    const std::string& device = table.Device[table.Numbers[i]];
    if (!device.empty()) {
      spec.Kind = TModuleKind::Ppdev;
      spec.Path = device;
      return spec;
    }
  }
#if defined(__x86_64__) || defined(__i386__)
  spec.Kind = TModuleKind::RawIo;
  spec.IoBase = table.BaseAddress[first];
#else
  (void)first;
#endif
  return spec;
}

bool ModuleSpecFromSettings(const TSettingsSource* settings, TModuleSpec& spec, std::string& error) {
  // Null settings count as an empty setting.
  const std::string text = settings != nullptr ? settings->ReadString("Flash", "Module", "") : std::string();
  if (text.empty()) {
    spec = DefaultModuleSpec(LptTable());
    return true;
  }
  return ParseModuleSpec(text, spec, error);
}

// Every kind of spec runs through the same construction, even when no backend was made, so the
// caller gets a table in each case and learns from the other fields what went wrong.
TOpenedModule OpenFlashModule(const TModuleSpec& spec, bool beeps, TFatOpening opening) {
  TOpenedModule opened;
  std::unique_ptr<TPortBackend> backend;
  switch (spec.Kind) {
    case TModuleKind::Simulated: {
      TSimOptions options;
      options.ImagePath = spec.Path;
      options.ReadOnly = spec.ReadOnlyImage;
      options.ChipStatus = spec.Chip;
      // A negative value means the spec gave no busy time, so the default in TSimOptions stays.
      if (spec.BusyMicros >= 0) options.BusyTime = std::chrono::microseconds(spec.BusyMicros);
      options.CutAfterPrograms = spec.CutAfter;
      std::unique_ptr<TSimulatedModule> module = TSimulatedModule::Create(options, opened.Problem);
      // The raw pointer has to be taken before the move, which empties `module`.
      opened.Simulation = module.get();
      backend = std::move(module);
      break;
    }
    case TModuleKind::Ppdev:
    case TModuleKind::RawIo:
      backend = MakeHardwareBackend(spec, opened.Problem);
      opened.NoPortDriver = !HasParallelPortDriver();
      break;
    case TModuleKind::None:
      opened.Problem = spec.Problem.empty() ? "no flash module port" : spec.Problem;
      break;
  }
  // The text is fetched now because the backend is moved into the port on the next line, while the
  // message below still needs it.
  const std::string description = backend ? backend->Describe() : std::string();
  auto port = std::make_unique<TsPort>(std::move(backend), PortNumbersOf(LptTable()));
  auto memory = std::make_unique<TSerialMem>(std::move(port), beeps);
  opened.DriverFailed = !memory->Port().Opened();
  opened.OpenError = memory->OpenError();
  // A problem reported while the backend was made is kept, as it says more than the system error.
  if (opened.DriverFailed && opened.Problem.empty()) {
    opened.Problem = description + ": " + std::strerror(opened.OpenError);
  }
  opened.Ports = memory->Port().Numbers();
  // The table's constructor detects the chip and, unless `opening` is ReadOnly, may write a fresh
  // header over an invalid one. `memory` is empty afterwards, so the port's state is read above.
  opened.Table = std::make_unique<TSerialFat>(std::move(memory), opening);
  return opened;
}

}  // namespace banvero
