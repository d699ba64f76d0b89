#pragma once
// SHA-256 (FIPS 180-4) of a block of bytes or of a file, as lower-case hex:
// what the transfer log records so that a sent file can be recognised later.
#include <cstddef>
#include <cstdint>
#include <string>

namespace banvero {

std::string Sha256Hex(const std::uint8_t* data, std::size_t size);

// False when the file cannot be read.
bool FileSha256Hex(const std::string& file, std::string& hex);

}  // namespace banvero
