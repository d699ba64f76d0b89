// Prints "<name> <value> <unit>" lines: settings reads and writes on a file
// like the editor's, loading the Russian catalogue and one hand-over message
// through the mailbox.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell/InterfaceLanguage.h"
#include "shell/MoCatalogue.h"
#include "shell/SettingsLocation.h"
#include "shell/sIni.h"
#include "shell/sMailSlot.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads the clock once on entry and returns the mean per repetition as a fraction: 2000 reads in
// 5000 us give 2.5.
double MicrosecondsSince(Clock::time_point start, int repetitions) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / repetitions;
}

// A settings file with the editor's sections and some history.
std::string TypicalSettings() {
  std::string text = "[Common]\n";
  for (const char* key : {"Lang", "FormWidth", "FormHeight", "TopPosition", "LeftPosition", "FormState", "ComPort",
                          "LastLibrary", "Address", "Address2", "SpellLang", "PortSpeed", "InsertError"}) {
    text += std::string(key) + "=1\n";
  }
  text += "LastFolder=/home/operator/boards\n\n[Colors]\nGrid=32896\nAccessPart=16711680\nFilledPart=8388608\n";
  text += "CommandFont=65535\n\n[Fonts]\nGridFontName=DejaVu Sans Mono\nGridFontCharSet=204\nGridFontStyle=0\n";
  text += "GridFontColor=0\n\n[History]\n";
  // The loop ends with Item3, so the key that the read benchmark asks for stands on the file's
  // last line.
  for (int i = 0; i < 4; ++i) text += "Item" + std::to_string(i) + "=/home/operator/boards/shop" + std::to_string(i) + ".$$$\n";
  return text;
}

void Print(const char* name, double value, const char* unit) { std::printf("%s %.2f %s\n", name, value, unit); }

}  // namespace

int main() {
  // mkdtemp overwrites the X's in place, so this must be a writable array; afterwards it holds the
  // real folder name.
  char pattern[] = "/tmp/bench-shell-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::string folder = std::string(pattern) + "/";
  const std::string file = folder + "Banvero.ini";
  {
    // Closing the file flushes the text, so it is complete before ini is built on it.
    FILE* out = std::fopen(file.c_str(), "w");
    std::fputs(TypicalSettings().c_str(), out);
    std::fclose(out);
  }
  banvero::TsIni ini(file);

  constexpr int kReads = 2000;
  auto start = Clock::now();
  for (int i = 0; i < kReads; ++i) (void)ini.ReadString("History", "Item3", "");
  Print("ini_read_last_key", MicrosecondsSince(start, kReads), "us");

  constexpr int kWrites = 200;
  start = Clock::now();
  // The values run from 500 to 699 and the file starts with 1, so each call stores something new.
  for (int i = 0; i < kWrites; ++i) ini.WriteInteger("Common", "FormWidth", 500 + i);
  Print("ini_write_changed", MicrosecondsSince(start, kWrites), "us");
  start = Clock::now();
  // Only the first call changes the value, from 699 to 42; the other 199 repeat what is stored, so
  // the mean includes one changing write.
  for (int i = 0; i < kWrites; ++i) ini.WriteInteger("Common", "FormWidth", 42);
  Print("ini_write_unchanged", MicrosecondsSince(start, kWrites), "us");

  const std::string catalogue = banvero::CataloguePath(banvero::ProgramFolder(), "ru");
  constexpr int kLoads = 200;
  start = Clock::now();
  // A fresh object per pass keeps one load from profiting from the last; its construction and
  // destruction are timed too.
  for (int i = 0; i < kLoads; ++i) {
    banvero::TMoCatalogue mo;
    mo.LoadFile(catalogue);
  }
  Print("catalogue_load_ru", MicrosecondsSince(start, kLoads), "us");

  // Both ends share the folder and the mailbox name, which is how they meet; only the receiver is
  // activated.
  banvero::TsMailSlot receiver(folder);
  receiver.SetMailBox("Banvero");
  receiver.SetActive(true);
  int received = 0;
  receiver.OnNewMessage = [&](banvero::TsMailSlot&, const std::string&, const std::string&, const std::string&,
                              const std::string&) { ++received; };
  banvero::TsMailSlot sender(folder);
  sender.SetMailBox("Banvero");
  constexpr int kMessages = 500;
  start = Clock::now();
  // Sending and dispatching alternate on this one thread, so one pass is a full round trip and
  // messages do not pile up.
  for (int i = 0; i < kMessages; ++i) {
    sender.Send(".", "/home/operator/boards/shop.$$$ 3");
    receiver.WaitAndDispatch(1000);
  }
  Print("handover_round_trip", MicrosecondsSince(start, kMessages), "us");
  // The receiver is shut down while its folder still exists.
  receiver.SetActive(false);

  std::error_code error;
  // The error_code overload does not throw, and a failed removal leaves the exit code alone.
  std::filesystem::remove_all(pattern, error);
  // Fails the run unless exactly 500 messages reached the handler, since timings with lost
  // messages would mean nothing.
  return received == kMessages ? 0 : 1;
}
