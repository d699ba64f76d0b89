// banvero-cli encode: build a string file (or a bare command stream) from JSON.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>
#include <nlohmann/json.hpp>

#include "CliCommon.h"
#include "core/CodePage.h"
#include "core/FileIO.h"
#include "core/RegularFile.h"
#include "core/HexText.h"
#include "core/StrokeArray.h"
#include "core/FillIn.h"

namespace banvero::cli {

namespace {

struct EncodeOptions {
  std::string input;
  std::string output;
  bool stream = false;
};

// The format nests three deep: the document, its command list, one command.
constexpr int kDeepestNesting = 3;

// The deepest nesting of arrays and objects in JSON text, counted without
// parsing, so a hostile file cannot exhaust the stack of the parser or of the
// value it would build. Stops counting once past `limit`.
int NestingDepth(const std::string& text, int limit) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// Splits UTF-8 text into its characters (a broken sequence counts as one byte).
std::vector<std::string> Utf8Characters(const std::string& text) {
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    length = std::min(length, text.size() - i);
    characters.push_back(text.substr(i, length));
    i += length;
  }
  return characters;
}

// Reports each character of a command's text that the board cannot show (it is sent as '?').
void ReportUnshowable(std::size_t command, const std::string& utf8) {
  for (const std::string& character : Utf8Characters(utf8)) {
    if (character == "?") continue;
    if (Utf8ToWin1251(character) == "?" || Utf8ToIbm866(character) == "?") {
      std::cerr << "banvero-cli: command " << command << ": the board's code page has no \"" << character
                << "\"; it is sent as \"?\"\n";
    }
  }
}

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
      const std::string utf8 = item["text"].get<std::string>();
      ReportUnshowable(i + 1, utf8);
      const std::string windows = Utf8ToWin1251(utf8);
      if (windows.find('\0') != std::string::npos) return where + "texts cannot hold zero bytes";
      document.SetText(document.Count() - 1, windows);  // translated as typing it in the editor
    }
  }
  return {};
}

// Decodes the stream as loading the file would; an error text, or "" when it loads.
std::string LoadsBack(const TStrokeArray& document, const TByteStream& stream) {
  if (stream.size() + 4 > kMaxStringFileSize) return "the file would be larger than a string file can be";
  struct Sink {
    static void Add(TContext, std::uint8_t, const std::string&) {}
  };
  const int result = DecodeCommandStream(0, document.Library(), stream.data(), stream.size(), &Sink::Add,
                                         document.SymbolsPerLine());
  return result == kCodecOk ? std::string() : "the commands make a file that loading would refuse";
}

int Encode(const EncodeOptions& options) {
  int failed = kExitDone;
  if (!RegularFileOrFail(options.input, failed)) return failed;
  if (const std::string problem = WriteTargetProblem(options.output); !problem.empty())
    return Fail(kExitFailed, problem);
  std::ifstream in(options.input, std::ios::binary);
  if (!in) return Fail(kExitFailed, FillIn(T("cannot open %1"), {options.input}));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (NestingDepth(text, kDeepestNesting) > kDeepestNesting) {
    return Fail(kExitBadInput, options.input + " nests deeper than the format (document, commands, command)");
  }
  const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return Fail(kExitBadInput, FillIn(T("%1 is not a JSON object"), {options.input}));
  if (!root.contains("library") || !root["library"].is_number_integer())
    return Fail(kExitBadInput, "\"library\" must be an integer 0..12");
  const auto library = root["library"].get<long long>();
  if (library < 0 || library >= kLibraryCount) return Fail(kExitBadInput, "\"library\" must be an integer 0..12");

  TStrokeArray document;
  document.SetLibrary(static_cast<int>(library));
  const std::string error = FillDocument(root.value("commands", nlohmann::json::array()), document);
  if (!error.empty()) return Fail(kExitBadInput, error);

  TByteStream stream;
  if (document.EncodeStream(0, stream) != kCodecOk) return Fail(kExitBadInput, "the commands make too large a stream");
  if (const std::string refused = LoadsBack(document, stream); !refused.empty()) return Fail(kExitBadInput, refused);
  if (options.stream) {
    if (!WriteFileAtomically(options.output, stream.data(), stream.size()))
      return Fail(kExitFailed, CannotWriteText(options.output));
    return kExitDone;
  }
  if (document.SaveToFile(0, options.output) != kCodecOk) return Fail(kExitFailed, CannotWriteText(options.output));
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
