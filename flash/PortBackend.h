#pragma once
// One way of reaching the three registers of a parallel port. TsPort keeps
// the bookkeeping (open state, last error); a backend only moves bytes.
#include <cstdint>
#include <string>

namespace banvero {

class TPortBackend {
 public:
  virtual ~TPortBackend() = default;

  // Makes the registers reachable; on failure `error` holds an errno value.
  virtual bool Open(int& error) = 0;
  virtual void Close() = 0;
  // Port numbers are absolute I/O addresses (base, base + 1, base + 2).
  virtual bool Read(std::uint16_t port, std::uint8_t& value, int& error) = 0;
  virtual bool Write(std::uint16_t port, std::uint8_t value, int& error) = 0;
  // Starts a speaker tone with the timer divisor, or stops it for 0. True
  // when a tone really sounds (the caller then waits for its length).
  virtual bool Tone(std::uint16_t divisor) = 0;

  // I/O base address the registers are numbered from.
  virtual std::uint16_t BaseAddress() const = 0;
  // For messages: "ppdev /dev/parport0", "io 0x378", "sim module.img".
  virtual std::string Describe() const = 0;
};

}  // namespace banvero
