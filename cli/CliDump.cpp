// banvero-cli dump: decode a string file as the editor loads it.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "CliCommon.h"
#include "core/CodePage.h"
#include "core/CommandCatalogue.h"
#include "core/HexText.h"
#include "core/Codec.h"
#include "core/DeviceLibrary.h"
#include "core/FillIn.h"

namespace banvero::cli {

namespace {

struct DumpOptions {
  std::string file;
  // -1 means that no --library was given; FindCliLibrary then relies on the marker alone.
  int library = -1;
  bool json = false;
};

// Writes each command the moment the decoder delivers it, so memory stays at
// the file's bytes and one command, however many commands the file holds.
class CommandWriter {
 public:
  CommandWriter(int library, bool json) : library_(library), json_(json) {}

  // The decoder takes a plain function and a context value, so the context carries the writer's
  // address. It must come from a CommandWriter pointer that outlives the decoding.
  static void Add(TContext context, std::uint8_t code, const std::string& text) {
    reinterpret_cast<CommandWriter*>(context)->Write(code, text);
  }

  // Must run before the first command: in JSON it leaves the array open for Write to fill and End
  // to close.
  void Begin(bool hasMarker) const {
    if (json_)
      std::fputs("{\n  \"commands\": [", stdout);
    else
      std::printf("Library %d: %s%s\n", library_, LibraryEnglishName(library_), hasMarker ? "" : " (no marker)");
  }

  // The JSON keeps the layout of an indented dump: keys in order, two spaces a level.
  void End(int marker, int result) const {
    if (!json_) return;
    // Write leaves no newline after a command, so one is added here; with no commands the array
    // closes at once as "[]".
    std::fputs(count_ == 0 ? "],\n" : "\n  ],\n", stdout);
    std::printf("  \"library\": %d,\n", library_);
    // 0 is a valid library, so only a negative marker becomes null.
    if (marker >= 0)
      std::printf("  \"marker\": %d,\n", marker);
    else
      std::fputs("  \"marker\": null,\n", stdout);
    std::printf("  \"result\": %d\n}\n", result);
  }

 private:
  void Write(std::uint8_t code, const std::string& stored) {
    // Counting first numbers the commands from 1 and lets the comma test below recognise the first
    // one.
    ++count_;
    const char* name = CommandEnglishName(library_, code);
    if (!json_) {
      std::printf("%4ld  %3d  %-45s \"%s\"\n", count_, code, name, Ibm866ToUtf8(stored).c_str());
      return;
    }
    // The comma goes before each command but the first, because the writer cannot know which
    // command is the last.
    std::printf("%s\n    {\n      \"code\": %d,\n", count_ == 1 ? "" : ",", code);
    // Hex keeps the stored bytes exactly, and encode prefers it to "text", so a dump can be
    // encoded again without loss from the code page.
    std::printf("      \"hex\": %s,\n", Quoted(ToHex(stored)).c_str());
    std::printf("      \"name\": %s,\n", Quoted(name).c_str());
    std::printf("      \"text\": %s\n    }", Quoted(Ibm866ToUtf8(stored)).c_str());
  }

  // Adds the quotes and escapes; dump() throws on invalid UTF-8, so stored bytes must be converted
  // before they come here.
  static std::string Quoted(const std::string& text) { return nlohmann::json(text).dump(); }

  int library_;
  bool json_;
  long count_ = 0;
};

int Dump(const DumpOptions& options) {
  int library = -1;
  int marker = -1;
  // A file cut short is still dumped; its warning goes to stderr, so the JSON on stdout stays
  // parseable.
  if (const int failed = FindCliLibrary(options.file, options.library, library, marker, TCutFile::Warn);
      failed != kExitDone)
    return failed;
  // The file must open before anything is printed, so a failure leaves no half output.
  if (std::FILE* probe = std::fopen(options.file.c_str(), "rb"); probe != nullptr)
    std::fclose(probe);
  else
    return Fail(kExitFailed, FillIn(T("cannot open %1"), {options.file}));
  CommandWriter writer(library, options.json);
  writer.Begin(marker >= 0);
  const int result = LoadStringFile(reinterpret_cast<TContext>(&writer), library, options.file, &CommandWriter::Add,
                                    LibraryGeometry(library).symbols);
  // Runs even when decoding failed, so the JSON document is closed and carries the result code.
  writer.End(marker, result);
  // Pushes the dump out before an error line is written to stderr, which keeps their order on a
  // shared terminal.
  std::fflush(stdout);
  if (result == kCodecCannotOpen) return Fail(kExitFailed, FillIn(T("cannot open %1"), {options.file}));
  if (result == kCodecBadFormat) return Fail(kExitBadInput, FillIn(T("%1: a byte that is no command of the library"), {options.file}));
  return kExitDone;
}

}  // namespace

void AddDumpCommand(CLI::App& app, Action& run) {
  // Parsing fills the options after this function has returned, so the lambdas share ownership of
  // them. The callback only stores the action in run, which is held by reference and must outlive
  // parsing.
  auto options = std::make_shared<DumpOptions>();
  auto* command = app.add_subcommand("dump", "Decode a string file into its commands");
  command->add_option("FILE", options->file, "String file")->required();
  command->add_option("--library", options->library, "Library when the file has no marker")
      ->check(CLI::Range(0, kLibraryCount - 1));
  command->add_flag("--json", options->json, "Print one JSON document");
  command->callback([&run, options] { run = [options] { return Dump(*options); }; });
}

// Registers during static initialisation, before main asks for the commands.
BANVERO_CLI_COMMAND(AddDumpCommand);

}  // namespace banvero::cli
