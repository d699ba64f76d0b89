// banvero-cli ports: the serial lines of this machine with their COM numbers,
// what each device is (adapter, serial number, stable names), and the COM
// numbers the settings map to other devices or serial servers.
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "CliCommon.h"
#include "core/FillIn.h"
#include "CliSettings.h"
#include "device/lines/PortInventory.h"
#include "device/lines/PortList.h"
#include "shell/sIni.h"

namespace banvero::cli {

namespace {

// Shows the serial ports found on this machine and the COM mappings from the settings, as text or
// as one JSON object with two arrays. Ports checks the settings file, gathers both lists, and only
// then picks the output form. An empty port list or an unusable mapping is shown as such and is
// not a failure.
struct PortsOptions {
  std::string ini;
  bool json = false;
};

// Joins the parts that are present with single spaces, so a missing vendor leaves no leading
// blank. Vendor V, model M and the ids 1a2b and 3c4d give "V M [1a2b:3c4d]"; the ids depend on
// vendorId alone being set.
std::string Adapter(const TSerialPortInfo& port) {
  std::string text = port.vendor;
  if (!port.model.empty()) text += (text.empty() ? "" : " ") + port.model;
  if (!port.vendorId.empty()) text += (text.empty() ? "" : " ") + ("[" + port.vendorId + ":" + port.modelId + "]");
  return text;
}

nlohmann::ordered_json PortJson(const TSerialPortInfo& port) {
  nlohmann::ordered_json entry = {{"device", port.device}};
  // A port without a COM number has com at 0 or below and gets null, so the key is there for every
  // port.
  entry["com"] = port.com > 0 ? nlohmann::ordered_json(port.com) : nlohmann::ordered_json(nullptr);
  entry["driver"] = port.driver;
  entry["vendor"] = port.vendor;
  entry["model"] = port.model;
  entry["vendor_id"] = port.vendorId;
  entry["model_id"] = port.modelId;
  entry["serial"] = port.serial;
  entry["links"] = port.links;
  return entry;
}

nlohmann::ordered_json MappingJson(const TPortMapping& mapping) {
  nlohmann::ordered_json entry = {{"com", mapping.com}, {"entry", mapping.entry}};
  // An unusable mapping carries error and stops here, without device or answer_ms; a reader can
  // tell the two kinds apart by the error key.
  if (!mapping.error.empty()) {
    entry["error"] = mapping.error;
    return entry;
  }
  entry["device"] = mapping.device;
  // The key is left out when no answer time above 0 is set.
  if (mapping.answerMs > 0) entry["answer_ms"] = mapping.answerMs;
  return entry;
}

void PrintPort(const TSerialPortInfo& port) {
  const std::string com = port.com > 0 ? "COM" + std::to_string(port.com) : "-";
  std::string about = Adapter(port);
  // The comma is added only when something already stands before it, so a port with just a driver
  // does not start with one.
  if (!port.serial.empty()) about += (about.empty() ? "" : ", ") + FillIn(T("serial %1"), {port.serial});
  if (!port.driver.empty()) about += (about.empty() ? "" : ", ") + FillIn(T("driver %1"), {port.driver});
  std::printf("%-5s %-16s %s\n", com.c_str(), port.device.c_str(), about.c_str());
  // Six spaces match the 5-wide COM column and its blank, which puts each link under the device
  // path.
  for (const std::string& link : port.links) std::printf("      %s\n", link.c_str());
}

int Ports(const PortsOptions& options) {
  // The settings file is checked before TsIni is built on it, and a failed check returns its own
  // exit code.
  if (const int checked = CheckCliSettingsFile(options.ini); checked != kExitDone) return checked;
  const TsIni settings(CliSettingsFile(options.ini));
  const std::vector<TSerialPortInfo> ports = ListSerialPorts();
  const std::vector<TPortMapping> mappings = PortMappings(&settings);
  if (options.json) {
    nlohmann::ordered_json out = {{"ports", nlohmann::ordered_json::array()},
                                  {"mappings", nlohmann::ordered_json::array()}};
    for (const TSerialPortInfo& port : ports) out["ports"].push_back(PortJson(port));
    for (const TPortMapping& mapping : mappings) out["mappings"].push_back(MappingJson(mapping));
    // The replace handler keeps dump from throwing when a device text is not valid UTF-8.
    std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return kExitDone;
  }
  // No return here: mappings can still exist on a machine without serial ports, and they are
  // printed below.
  if (ports.empty()) std::printf("%s\n", T("no serial ports found").c_str());
  for (const TSerialPortInfo& port : ports) PrintPort(port);
  if (mappings.empty()) return kExitDone;
  std::printf("%s\n", FillIn(T("mapped in [Ports] of %1 (these win over the ports above):"),
                             {CliSettingsFile(options.ini)})
                          .c_str());
  for (const TPortMapping& mapping : mappings) {
    // One unusable mapping is shown with its entry and reason, and the loop goes on to the others.
    if (!mapping.error.empty()) {
      std::printf("COM%-2d %s\n", mapping.com,
                  FillIn(T("%1: unusable: %2"), {mapping.entry, mapping.error}).c_str());
      continue;
    }
    // The pointer from c_str stays valid because the temporary string lives until the printf call
    // has ended.
    std::printf("COM%-2d %s%s\n", mapping.com, mapping.device.c_str(),
                mapping.answerMs > 0 ? FillIn(T(", answer %1 ms"), {std::to_string(mapping.answerMs)}).c_str() : "");
  }
  return kExitDone;
}

void AddPortsCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<PortsOptions>();
  auto* ports = app.add_subcommand(
      "ports", "List the serial lines with their COM numbers and adapters, and the \"Ports\" mappings of the settings");
  ports->add_flag("--json", options->json, "Print one JSON document");
  ports->add_option("--ini", options->ini, "Settings file whose \"Ports\" map the COM numbers (default: the editor's)");
  ports->callback([&run, options] { run = [options] { return Ports(*options); }; });
}

}  // namespace

BANVERO_CLI_COMMAND(AddPortsCommand);

}  // namespace banvero::cli
