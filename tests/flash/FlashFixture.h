#pragma once
// Shared pieces of the flash tests: a simulated module the test keeps
// (the port only borrows it), and the serial flash and file table over it.
#include <fstream>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flash/SerialFat.h"
#include "flash/SerialMem.h"
#include "flash/SimulatedModule.h"

namespace banvero::test {

// Lets a port drive a simulated module that the test owns and inspects
// after the port is gone.
class TBorrowedModule : public TPortBackend {
 public:
  explicit TBorrowedModule(TSimulatedModule& module) : module_(module) {}
  bool Open(int& error) override { return module_.Open(error); }
  void Close() override { module_.Close(); }
  bool Read(std::uint16_t port, std::uint8_t& value, int& error) override { return module_.Read(port, value, error); }
  bool Write(std::uint16_t port, std::uint8_t value, int& error) override {
    return module_.Write(port, value, error);
  }
  bool Tone(std::uint16_t divisor) override { return module_.Tone(divisor); }
  std::uint16_t BaseAddress() const override { return module_.BaseAddress(); }
  std::string Describe() const override { return module_.Describe(); }

 private:
  TSimulatedModule& module_;
};

inline std::unique_ptr<TSimulatedModule> MakeModule(int chip = 0x90, const std::string& image = "",
                                                    std::chrono::microseconds busy = std::chrono::microseconds(0)) {
  TSimOptions options;
  options.ImagePath = image;
  options.ChipStatus = chip;
  options.BusyTime = busy;
  std::string error;
  auto module = TSimulatedModule::Create(options, error);
  EXPECT_NE(module, nullptr) << error;
  return module;
}

inline std::unique_ptr<TSerialMem> MakeMem(TSimulatedModule& module, bool beeps = false) {
  return std::make_unique<TSerialMem>(std::make_unique<TsPort>(std::make_unique<TBorrowedModule>(module)), beeps);
}

inline std::unique_ptr<TSerialFat> MakeFat(TSimulatedModule& module) {
  return std::make_unique<TSerialFat>(MakeMem(module));
}

// Rewrites the first entry of the image's file table (at flat address 9), as a
// damaged module would hold it.
inline void AlterFirstEntry(const std::string& image, int chip, const std::function<void(TFileEntry&)>& alter) {
  auto module = MakeModule(chip, image);
  auto fat = MakeFat(*module);
  TFileEntry entry = fat->ReadEntry(9);
  alter(entry);
  ASSERT_TRUE(fat->WriteEntry(9, entry));
}

// Changes one byte of a module image in place, as a damaged module holds it.
inline void ChangeImageByte(const std::string& image, std::streamoff at, char value) {
  std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(file.is_open()) << image;
  file.seekp(at);
  file.put(value);
  ASSERT_TRUE(file.good()) << image;
}

inline std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
  return bytes;
}

inline std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t count) {
  return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
}

inline std::uint16_t Le16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace banvero::test
