// banvero-cli encode: build a string file (or a bare command stream) from JSON.
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "CliCommon.h"
#include "core/CodePage.h"
#include "core/FileIO.h"
#include "core/HexText.h"
#include "core/StrokeArray.h"

namespace banvero::cli {

namespace {

struct EncodeOptions {
  std::string input;
  std::string output;
  bool stream = false;
};

// Fills the document from the JSON commands; returns an error text or "".
std::string FillDocument(const nlohmann::json& commands, TStrokeArray& document) {
  if (!commands.is_array()) return "\"commands\" must be an array";
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const nlohmann::json& item = commands[i];
    const std::string where = "command " + std::to_string(i + 1) + ": ";
    if (!item.is_object() || !item.contains("code") || !item["code"].is_number_integer())
      return where + "needs an integer \"code\"";
    const auto code = item["code"].get<long long>();
    if (code < 1 || code > 255) return where + "code must be 1..255";
    if (item.contains("hex")) {
      std::string bytes;
      if (!item["hex"].is_string() || !FromHex(item["hex"].get<std::string>(), bytes))
        return where + "\"hex\" is not hexadecimal text";
      if (bytes.find('\0') != std::string::npos) return where + "texts cannot hold zero bytes";
      document.Add(static_cast<std::uint8_t>(code), bytes);  // stored bytes, as given
      continue;
    }
    document.Add(static_cast<std::uint8_t>(code), {});
    if (item.contains("text")) {
      if (!item["text"].is_string()) return where + "\"text\" must be a string";
      const std::string windows = Utf8ToWin1251(item["text"].get<std::string>());
      if (windows.find('\0') != std::string::npos) return where + "texts cannot hold zero bytes";
      document.SetText(document.Count() - 1, windows);  // translated as typing it in the editor
    }
  }
  return {};
}

int Encode(const EncodeOptions& options) {
  std::ifstream in(options.input);
  if (!in) return Fail(kExitFailed, "cannot open " + options.input);
  const nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return Fail(kExitBadInput, options.input + " is not a JSON object");
  if (!root.contains("library") || !root["library"].is_number_integer())
    return Fail(kExitBadInput, "\"library\" must be an integer 0..12");
  const auto library = root["library"].get<long long>();
  if (library < 0 || library >= kLibraryCount) return Fail(kExitBadInput, "\"library\" must be an integer 0..12");

  TStrokeArray document;
  document.SetLibrary(static_cast<int>(library));
  const std::string error = FillDocument(root.value("commands", nlohmann::json::array()), document);
  if (!error.empty()) return Fail(kExitBadInput, error);

  if (options.stream) {
    TByteStream stream;
    document.EncodeStream(0, stream);
    if (!WriteFileAtomically(options.output, stream.data(), stream.size()))
      return Fail(kExitFailed, "cannot write " + options.output);
    return kExitDone;
  }
  if (document.SaveToFile(0, options.output) != kCodecOk) return Fail(kExitFailed, "cannot write " + options.output);
  return kExitDone;
}

}  // namespace

void AddEncodeCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<EncodeOptions>();
  auto* command = app.add_subcommand("encode", "Write a string file from a JSON list of commands");
  command->add_option("IN", options->input, "JSON input")->required();
  command->add_option("OUT", options->output, "String file to write")->required();
  command->add_flag("--stream", options->stream, "Write the bare command stream without the library marker");
  command->callback([&run, options] { run = [options] { return Encode(*options); }; });
}

BANVERO_CLI_COMMAND(AddEncodeCommand);

}  // namespace banvero::cli
