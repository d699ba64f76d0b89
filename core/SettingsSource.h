#pragma once
// Read access to the settings file as lower layers see it. The settings store
// of the shell implements it; tests may use any small implementation.
#include <string>

namespace banvero {

class TSettingsSource {
 public:
  virtual ~TSettingsSource() = default;
  virtual std::string ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const = 0;
  virtual int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const = 0;
};

}  // namespace banvero
