// Windows has no FIFOs or device files under ordinary names and no ownership
// rule of ssh's kind: a regular file is asked for, links are judged by what
// they point to, and the owner is not checked.
#include "core/RegularFile.h"

#include <filesystem>
#include <fstream>

namespace banvero {

namespace {

// Turns a file status into a reason. RegularFileProblem, WriteTargetProblem and, through the
// first, ReadRegularFile share it, so a folder is worded alike for reading and writing. A status
// that could not be determined is neither missing nor regular and is refused by the third test.
std::string StatusProblem(const std::string& path, std::filesystem::file_status status) {
  if (status.type() == std::filesystem::file_type::not_found) return "";
  if (status.type() == std::filesystem::file_type::directory) return path + " is a folder, not a regular file";
  if (status.type() != std::filesystem::file_type::regular) return path + " is not a regular file";
  return "";
}

}  // namespace

// The error code is passed so that status reports failure through its result instead of throwing.
std::string RegularFileProblem(const std::string& path, const TRegularFileRules&) {
  std::error_code error;
  return StatusProblem(path, std::filesystem::status(path, error));
}

TRegularFileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, const TRegularFileRules& rules) {
  TRegularFileRead result;
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  // Tested apart from the problem text, because RegularFileProblem gives "" both for a usable file
  // and for a missing one.
  if (status.type() == std::filesystem::file_type::not_found) {
    result.missing = true;
    return result;
  }
  result.error = RegularFileProblem(path, rules);
  if (!result.error.empty()) return result;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.error = "cannot open " + path;
    return result;
  }
  char buffer[65536];
  // The last, shorter block makes read fail although it delivered bytes, hence gcount. For 70000
  // bytes the blocks are 65536 and 4464; the next read delivers 0 and ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    // Checked before the block is added, so content stays within maxBytes; a file of exactly that
    // size passes.
    if (result.content.size() + static_cast<std::size_t>(in.gcount()) > maxBytes) {
      result.content.clear();
      result.error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
      return result;
    }
    result.content.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  result.ok = true;
  return result;
}

std::string WriteTargetProblem(const std::string& path) {
  std::error_code error;
  const std::string problem = StatusProblem(path, std::filesystem::status(path, error));
  // The ending is added only to a real reason, since CannotWriteText takes an empty text as none
  // found.
  return problem.empty() ? "" : problem + "; nothing is written there";
}

std::string CannotWriteText(const std::string& path) {
  const std::string problem = WriteTargetProblem(path);
  return problem.empty() ? "cannot write " + path : problem;
}

}  // namespace banvero
