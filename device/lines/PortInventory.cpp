/*
 * Reads the property lines of a udev database file, and the COM entries of the settings' Ports
 * section. An entry that ParsePortEntry refuses is kept with its reason and an empty device, so it
 * can still be shown.
 */
#include "device/lines/PortInventory.h"

#include <sstream>

#include "core/SettingsSource.h"
#include "device/lines/PortList.h"

namespace banvero {

std::map<std::string, std::string> ParseUdevProperties(const std::string& text) {
  std::map<std::string, std::string> properties;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("E:")) continue;
    const std::size_t equals = line.find('=');
    // Position 2 would mean an empty key. The split is at the first equals sign, so "E:A=b=c"
    // gives key "A" and value "b=c".
    if (equals == std::string::npos || equals == 2) continue;
    properties[line.substr(2, equals - 2)] = line.substr(equals + 1);
  }
  return properties;
}

std::vector<TPortMapping> PortMappings(const TSettingsSource* settings) {
  std::vector<TPortMapping> mappings;
  if (settings == nullptr) return mappings;
  for (int com = 1; com <= kMaxComNumber; ++com) {
    const std::string entry = settings->ReadString("Ports", "COM" + std::to_string(com), "");
    if (entry.empty()) continue;
    TPortMapping mapping;
    mapping.com = com;
    mapping.entry = entry;
    TPortEntry parsed;
    if (ParsePortEntry(entry, parsed, mapping.error)) {
      mapping.device = parsed.device;
      mapping.answerMs = parsed.answerMs;
    }
    mappings.push_back(mapping);
  }
  return mappings;
}

}  // namespace banvero
