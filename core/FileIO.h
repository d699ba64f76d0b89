#pragma once
// File access shared by the codec, the settings store and the tools: bounded
// reads and atomic replacement, so a failed write never destroys the old file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace banvero {

enum class TReadResult { Ok, CannotOpen, TooLarge };

// Reads a whole regular file of at most maxBytes.
TReadResult ReadWholeFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out);

// Writes the bytes to a temporary file in the target's folder, flushes it and
// renames it over the target. Returns false (and leaves the target as it was)
// on any failure, also when the target exists and may not be written or is
// no regular file (WriteTargetProblem says why). A symbolic link is followed,
// so the link itself survives.
// `flush` false leaves the flush to the caller, who writes many files and
// syncs their folder's file system once (FlushFileSystemOf).
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, bool flush = true);

// For the suite's own files (settings): as above, but a symbolic link at the
// name is refused, a new file is made for this user alone (0600) and an
// existing one loses any group or other write permission.
bool WritePrivateFileAtomically(const std::string& path, const void* data, std::size_t size);

// Flushes the file system holding `path` to its device; false on failure.
bool FlushFileSystemOf(const std::string& path);

}  // namespace banvero
