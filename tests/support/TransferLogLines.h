#pragma once
// The transfer log a test's programs wrote, one JSON object per line; a line
// that is not JSON comes back as a discarded value, so a test can say so.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace banvero::test {

inline std::vector<nlohmann::json> TransferLogLines(const std::string& file) {
  std::vector<nlohmann::json> lines;
  const std::string text = ReadBytes(file);
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
    lines.push_back(nlohmann::json::parse(text.substr(from, end - from), nullptr, false));
  return lines;
}

}  // namespace banvero::test
