// Checks of the Win32 platform layer, run under Wine by win32_layer_test.sh:
//
//   win32-layer-check handover             instance mutex and mailslot hand-over
//   win32-layer-check ini FOLDER           the settings store against the profile rules
//   win32-layer-check ports N...           the registry's present-port list holds COM N...
//   win32-layer-check shell-open TARGET opened|refused
//   win32-layer-check settings-path beside|user
//
// Every check prints "ok: ..." or "FAIL: ..."; the exit code is 0 only when
// all passed. The hand-over starts this program again as the second start.
#include <windows.h>
// windows.h maps SendMessage to SendMessageW, which would rename ours.
#undef SendMessage

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "device/lines/SerialCommPorts.h"
#include "shell/InstanceLock.h"
#include "shell/MailSlotMessage.h"
#include "shell/ProfileText.h"
#include "shell/SettingsLocation.h"
#include "shell/sIni.h"
#include "shell/sMailSlot.h"
#include "shell/win32/ShellOpen.h"
#include "shell/win32/WideText.h"
#include "tests/windows/mingw/CheckReport.h"

namespace banvero {
namespace {

using check::Check;

// Makes line breaks visible so that a mismatch prints on one line. Backslashes are not escaped, so
// a real line feed and the two characters \n look the same in the output.
std::string Shown(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else {
      shown += c;
    }
  }
  return "'" + shown + "'";
}

// Both texts are added to the report only on a mismatch, so a passing check prints just its
// description.
void CheckEqual(const std::string& actual, const std::string& expected, const std::string& what) {
  Check(actual == expected, what + (actual == expected ? "" : ": " + Shown(actual) + ", expected " + Shown(expected)));
}

// ---------------------------------------------------------------- hand-over

// Texts a second start hands over, by index (command lines cannot carry line breaks).
const std::vector<std::string> kHandOverTexts = {
    "C:\\Табло\\программа дня.$$$\r\n2",  // a file and a library number, outside the ANSI code page
    "@send",
    "",  // the header alone: no event
    "a\nb\rc\r\n",
};

// Rebuilds a text the way the receiver should hand it on, with CR LF after each line whatever
// break the sender used: the lines "a" and "b" give "a\r\nb\r\n". A text without lines gives an
// empty string, which CheckHandOver takes to mean that no event may come.
std::string ExpectedText(const std::string& text) {
  std::string expected;
  for (const std::string& line : SplitMailLines(text)) expected += line + "\r\n";
  return expected;
}

// The null module handle stands for the running executable. The buffer starts zeroed, so a failed
// call yields an empty path.
std::wstring ThisProgram() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// Runs this program with the arguments; its exit code, or -1.
int RunSecondStart(const std::wstring& arguments) {
  // The path is quoted because it may hold blanks. The arguments are appended as they are, so a
  // caller must quote them itself where needed. CreateProcessW may write into its command line,
  // hence a modifiable string instead of a constant.
  std::wstring commandLine = L"\"" + ThisProgram() + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
    return -1;
  }
  ::CloseHandle(process.hThread);
  // Keeps -1 when the child has not ended within 60 seconds or its exit code cannot be read.
  // Closing the handles does not end a child that is still running.
  DWORD code = static_cast<DWORD>(-1);
  if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// The order of the words must match what Run passes to HandOverChild. Nothing is quoted, so the
// mailbox name must not contain blanks.
int SendAsSecondStart(const std::wstring& mailBox, int index, const std::wstring& expect) {
  return RunSecondStart(L"handover-child " + mailBox + L" " + std::to_wstring(index) + L" " + expect);
}

// The second start: finds the mutex held, sends, reports by exit code.
int HandOverChild(const std::string& mailBox, int index, const std::string& expect) {
  // Each step has its own exit code, which the parent prints for the numbered texts: 3 when the
  // mutex was not held elsewhere, 4 when the mailbox name was refused, 5 when sending ended in
  // another way than expected.
  TInstanceLock lock;
  if (lock.Acquire("") != TInstanceLockResult::HeldElsewhere) return 3;
  TsMailSlot messenger("");
  if (!messenger.SetMailBox(mailBox)) return 4;
  const TMailSendResult result = messenger.SendMessage(".", kHandOverTexts.at(static_cast<std::size_t>(index)));
  // Any word other than "sent" counts as expecting no receiver.
  const TMailSendResult wanted = expect == "sent" ? TMailSendResult::Sent : TMailSendResult::NoReceiver;
  return result == wanted ? 0 : 5;
}

// Runs in a new process, because the question is whether another start can take the mutex once the
// parent has released it. Exit code 6 means it could not.
int LockProbe() {
  TInstanceLock lock;
  return lock.Acquire("") == TInstanceLockResult::Acquired ? 0 : 6;
}

// Reads one raw message from a mailslot, waiting up to about ten seconds.
bool ReadRawMessage(HANDLE slot, std::string& bytes) {
  // 200 tries with a pause of 50 ms make the ten seconds.
  for (int tries = 0; tries < 200; ++tries) {
    DWORD next = MAILSLOT_NO_MESSAGE;
    if (::GetMailslotInfo(slot, nullptr, &next, nullptr, nullptr) && next != MAILSLOT_NO_MESSAGE) {
      // next is the size of the waiting message. The extra byte keeps the buffer from being empty
      // for a message of length zero; it does not reach the result, because only the bytes
      // actually read are copied.
      std::vector<char> buffer(next + 1);
      DWORD got = 0;
      if (!::ReadFile(slot, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return false;
      bytes.assign(buffer.data(), got);
      return true;
    }
    ::Sleep(50);
  }
  return false;
}

// Tests the shape only: two digits, two digits and four digits with one character between the
// groups, a blank, then three pairs of digits. The separators at positions 2, 5, 13 and 16 may be
// anything, and ranges are not checked, so an hour of 99 would pass.
bool LooksLikeMailTime(const std::string& time) {
  if (time.size() != 19) return false;
  for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u}) {
    if (time[i] < '0' || time[i] > '9') return false;
  }
  return time[10] == ' ';
}

// The steps build on one another. The lock taken first must stay held until the release near the
// end, since every sending child gives up with exit code 3 when it finds the mutex free.
void CheckHandOver() {
  TInstanceLock lock;
  Check(lock.Acquire("") == TInstanceLockResult::Acquired, "the first start takes the mutex BanveroWindowIdent");

  TsMailSlot slot("");
  Check(slot.SetMailBox("Banvero"), "mailbox Banvero");
  // The refused name must leave the earlier one in place, because the second starts below send to
  // "Banvero".
  Check(!slot.SetMailBox("Banvero12") && slot.MailBox() == "Banvero", "a 9-character mailbox name is refused");
  slot.SetCheckInterval(900);
  slot.SetActive(true);
  // With no descriptor to wait on, messages come in only when the slot is asked, so the steps
  // below call WaitAndDispatch themselves.
  Check(slot.FileDescriptor() == -1, "the mailslot is polled, not watched");
  // Filled by the handler below. Each step clears it before it looks for messages, so its size
  // counts the events of that step alone.
  std::vector<TMailSlotEvent> events;
  slot.OnNewMessage = [&events](TsMailSlot&, const std::string& computer, const std::string& user,
                                const std::string& time, const std::string& text) {
    events.push_back({computer, user, time, text});
  };

  for (std::size_t index = 0; index < kHandOverTexts.size(); ++index) {
    events.clear();
    // This returns only after the child has ended, so a message that was sent is already waiting
    // when the slot is polled.
    const int code = SendAsSecondStart(L"Banvero", static_cast<int>(index), L"sent");
    Check(code == 0, "second start " + std::to_string(index) + " found the mutex held and sent (exit " +
                         std::to_string(code) + ")");
    const std::string expected = ExpectedText(kHandOverTexts[index]);
    if (expected.empty()) {
      // Here the timeout running out is the good outcome, so the wait is shorter than the ten
      // seconds given to a text that must arrive.
      slot.WaitAndDispatch(1500);
      Check(events.empty(), "an empty text raises no event");
      continue;
    }
    slot.WaitAndDispatch(10000);
    // Both a lost and a doubled message fail here, and the continue keeps events[0] from being
    // read when there is none.
    if (events.size() != 1) {
      Check(false, "one event for text " + std::to_string(index) + ", got " + std::to_string(events.size()));
      continue;
    }
    CheckEqual(events[0].text, expected, "hand-over text " + std::to_string(index) + " arrives intact");
    // Sender and receiver run on the same machine under the same account, so the receiver's own
    // names are the expected ones.
    CheckEqual(events[0].user, slot.UserName(), "the sender's user name");
    CheckEqual(events[0].computer, slot.ComputerName(), "the sender's computer name");
    Check(LooksLikeMailTime(events[0].time), "the send time " + Shown(events[0].time));
  }

  // The bytes on the wire, read by a plain mailslot of our own.
  HANDLE raw = ::CreateMailslotW(L"\\\\.\\mailslot\\BvRaw", 0, 0, nullptr);
  // The slot was created without a limit on message size and with a read timeout of zero, so
  // reading does not block; ReadRawMessage does the waiting.
  Check(raw != INVALID_HANDLE_VALUE, "a raw mailslot for the wire check");
  if (raw != INVALID_HANDLE_VALUE) {
    Check(SendAsSecondStart(L"BvRaw", 0, L"sent") == 0, "second start sends to the raw mailslot");
    std::string bytes;
    Check(ReadRawMessage(raw, bytes), "the raw message arrives");
    const std::vector<std::string> lines = SplitMailLines(bytes);
    // The marker and three header fields must be there before lines[1] to lines[3] can be used.
    if (lines.size() >= 4) {
      CheckEqual(lines[0], kMailSlotMarker, "wire line 1 is the marker");
      // The header fields are taken from the message itself, since the send time cannot be known
      // beforehand. What is tested is that building the message again from its parts gives exactly
      // the received bytes.
      CheckEqual(bytes, BuildMailSlotMessage(lines[1], lines[2], lines[3], kHandOverTexts[0]),
                 "the wire bytes are the message format (header, CR LF lines, no zero)");
      Check(bytes.find('\0') == std::string::npos, "no zero byte on the wire");
    } else {
      Check(false, "the raw message has a header: " + Shown(bytes));
    }
    ::CloseHandle(raw);
  }

  // A second receiver of the same name counts as active but gets nothing.
  TsMailSlot other("");
  other.SetMailBox("Banvero");
  other.SetActive(true);
  Check(other.Active(), "a second receiver of the name counts as active");
  events.clear();
  Check(SendAsSecondStart(L"Banvero", 1, L"sent") == 0, "send while two receivers claim the name");
  slot.WaitAndDispatch(10000);
  Check(events.size() == 1 && other.DispatchPending() == 0, "only the first receiver gets the message");
  // The second receiver has to go before the next step, which needs the name to be without any
  // active receiver.
  other.SetActive(false);

  // While inactive (the editor's busy lock) the message is lost and the sender sees no receiver.
  slot.SetActive(false);
  Check(SendAsSecondStart(L"Banvero", 1, L"noreceiver") == 0, "an inactive mailbox has no receiver");
  slot.SetActive(true);
  // The slot is active again, so a message that had been kept somewhere would show up within this
  // second.
  events.clear();
  slot.WaitAndDispatch(1000);
  Check(events.empty(), "a message sent while inactive is lost");

  Check(SendAsSecondStart(L"Nobody", 1, L"noreceiver") == 0, "a mailbox nobody serves has no receiver");

  // The probe must come after the release, as until here this process holds the mutex.
  lock.Release();
  Check(RunSecondStart(L"lock-probe") == 0, "after release a new start takes the mutex");
}

// ---------------------------------------------------------------- settings

std::wstring Wide(const std::string& utf8) { return WideFromUtf8(utf8); }

// An existing file is replaced as a whole. The file is opened without sharing, so the call fails
// while another handle to it is open for reading or writing.
bool WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // Empty content skips the write; written then stays 0 and still matches the size.
  const BOOL ok = bytes.empty() || ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
  return ok && written == bytes.size();
}

// A file that cannot be opened and an empty file both give an empty string.
std::string ReadBytes(const std::string& path) {
  HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  ::CloseHandle(file);
  return bytes;
}

// Writes the byte-order mark FF FE and then each 16-bit unit with its low byte first: U+041F
// becomes 1F 04.
std::string Utf16File(const std::string& utf8) {
  const std::wstring wide = Wide(utf8);
  std::string bytes = "\xFF\xFE";
  for (const wchar_t c : wide) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
  }
  return bytes;
}

// The content of a settings file as UTF-8, whichever way it is stored.
std::string ContentOf(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::wstring wide;
    // Starts behind the byte-order mark; a single byte left over at the end is ignored.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      // The casts to unsigned char matter: a plain char of FF would be widened to a negative
      // number and overwrite the high byte. With them 1F 04 gives 0x041F.
      wide += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return Utf8FromWide(wide);
  }
  // Bytes without the mark are returned unchanged, with no code page conversion, so this suits
  // content that is ASCII.
  return bytes;
}

// Holds no expected value, because CheckIniReads works it out from the same content with
// TProfileText.
struct TReadCase {
  const char* what;
  std::string content;  // UTF-8; stored as UTF-16 when utf16 is set
  const char* section;
  const char* key;
  bool utf16 = false;
};

// Each case is read twice, from the file through TsIni and from memory through TProfileText, and
// the two must agree. A new case therefore needs only its content and the names to look up.
void CheckIniReads(const std::string& folder) {
  const std::string path = folder + "read.ini";
  const std::vector<TReadCase> cases = {
      {"plain", "[Main]\r\nPort=COM2\r\n", "Main", "Port"},
      {"names without regard to letter case", "[MAIN]\nport=3\n", "main", "PORT"},
      {"blanks around names and value", "[ Main ]\n  Port  =  COM 2  \n", "Main", "Port"},
      {"tabs around names and value", "[Main]\n\tPort\t=\tx y\t\n", "Main", "Port"},
      {"double quotes removed", "[M]\nK=\"  quoted  \"\n", "M", "K"},
      {"single quotes removed", "[M]\nK='x'\n", "M", "K"},
      {"one quote kept", "[M]\nK=\"x\n", "M", "K"},
      {"mixed quotes kept", "[M]\nK=\"x'\n", "M", "K"},
      {"only one pair of quotes", "[M]\nK=\"\"x\"\"\n", "M", "K"},
      {"empty value", "[M]\nK=\n", "M", "K"},
      {"equals sign inside the value", "[M]\nK=a=b\n", "M", "K"},
      {"line without equals sign", "[M]\nX\nK=v\n", "M", "K"},
      {"first of two keys", "[M]\nK=1\nK=2\n", "M", "K"},
      {"missing key", "[M]\nK=1\n", "M", "L"},
      {"missing section", "[M]\nK=1\n", "N", "K"},
      {"key before any section", "K=v\n[M]\nL=1\n", "M", "K"},
      {"key of another section", "[A]\nK=1\n[B]\nL=2\n", "B", "K"},
      {"last line without line break", "[M]\nK=end", "M", "K"},
      {"UTF-16 file, Cyrillic value", "[Main]\r\nName=Привет, табло\r\n", "Main", "Name", true},
      {"UTF-16 file, case of Latin names", "[Main]\r\nPORT=COM4\r\n", "main", "port", true},
  };
  // No case contains this text, so a missing key can be told from an empty value.
  const std::string fallback = "<default>";
  for (const TReadCase& test : cases) {
    WriteBytes(path, test.utf16 ? Utf16File(test.content) : test.content);
    const std::string expected = TProfileText(test.content).Find(test.section, test.key).value_or(fallback);
    CheckEqual(TsIni(path).ReadString(test.section, test.key, fallback), expected, std::string("read: ") + test.what);
  }

  // Where the platform's reader differs: a bare line of the key's name is that
  // key without a value and hides a later entry; our reader skips the line.
  WriteBytes(path, "[M]\nK\nK=v\n");
  CheckEqual(TsIni(path).ReadString("M", "K", fallback), fallback,
             "read: a bare line of the key's name hides a later entry (the platform's rule)");

  WriteBytes(path, "[M]\nHex=$FF\nC=0x10\nN=-5\nBad=12abc\n");
  // The same object serves the files written further down, so these checks also need each read to
  // see the file as it is at that moment.
  const TsIni ini(path);
  // $FF is 255 and 0x10 is 16. 12abc must give the default 7 and not the leading 12.
  Check(ini.ReadInteger("M", "Hex", 0) == 255 && ini.ReadInteger("M", "C", 0) == 16 &&
            ini.ReadInteger("M", "N", 0) == -5 && ini.ReadInteger("M", "Bad", 7) == 7,
        "integers: $ and 0x hexadecimal, sign, anything else the default");

  const std::string longValue(3000, 'v');
  WriteBytes(path, "[M]\nK=" + longValue + "\n");
  Check(ini.ReadString("M", "K", "").size() == kMaxSettingsValue, "a long value is cut to the limit");

  std::string huge = "[M]\nK=1\n";
  // Padding with semicolons makes the file one byte longer than the limit. The entry K=1 stands at
  // its start, so getting the default shows that the size decided and not a missing key.
  huge.resize(kMaxSettingsFileBytes + 1, ';');
  WriteBytes(path, huge);
  CheckEqual(ini.ReadString("M", "K", "default"), "default", "a file beyond the size limit is not read");
  ::DeleteFileW(Wide(path).c_str());
  CheckEqual(ini.ReadString("M", "K", "default"), "default", "a missing file gives the default");
}

// The writes build on one another and must begin without a file, because the encoding of a newly
// created one is checked too.
void CheckIniWrites(const std::string& folder) {
  const std::string path = folder + "Banvero.ini";
  ::DeleteFileW(Wide(path).c_str());
  TsIni ini(path);
  const std::string cyrillic = "Привет, табло";
  Check(ini.WriteString("Main", "Port", "COM2"), "write into a missing file");
  Check(ini.WriteString("Main", "Name", cyrillic), "write a Cyrillic value");
  Check(ini.WriteInteger("Window", "Left", -12), "write an integer into a new section");
  const std::string bytes = ReadBytes(path);
  Check(bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE,
        "a new settings file is UTF-16 with a byte-order mark");
  // Decodes and parses the bytes without TsIni, so a mistake shared by its writing and reading
  // would still show.
  const TProfileText written(ContentOf(bytes));
  CheckEqual(written.Find("Main", "Port").value_or("<none>"), "COM2", "the file holds Port under our rules");
  CheckEqual(written.Find("Main", "Name").value_or("<none>"), cyrillic, "the file holds the Cyrillic value");
  CheckEqual(written.Find("Window", "Left").value_or("<none>"), "-12", "the file holds the new section");
  CheckEqual(ini.ReadString("main", "name", ""), cyrillic, "the store reads back the Cyrillic value");
  Check(ini.ReadInteger("WINDOW", "left", 0) == -12, "the store reads back the integer");

  Check(ini.WriteString("MAIN", "PORT", "COM3"), "overwrite in another letter case");
  const TProfileText overwritten(ContentOf(ReadBytes(path)));
  CheckEqual(overwritten.Find("Main", "Port").value_or("<none>"), "COM3", "the value changed");
  // This search respects letter case, so it fails if the key was rewritten as PORT.
  Check(ContentOf(ReadBytes(path)).find("Port=COM3") != std::string::npos, "the key keeps its spelling in the file");

  // Taken before the repeated write, so the comparison below covers that one as well as the
  // refused ones.
  const std::string before = ReadBytes(path);
  Check(ini.WriteString("Main", "Port", "COM3"), "writing the same value succeeds");
  // Such names and values could not be read back: K=ey with the value x would read as key K with
  // the value ey=x, a bracket would end the section name early, a line break would start a new
  // line, and outer blanks are dropped on reading.
  Check(!ini.WriteString("Main", "K=ey", "x"), "a key with '=' is refused");
  Check(!ini.WriteString("Ma]in", "Key", "x"), "a section with ']' is refused");
  Check(!ini.WriteString("Main", "Key", "two\nlines"), "a value with a line break is refused");
  Check(!ini.WriteString("Main", " Key", "x"), "a key with blanks around is refused");
  Check(ReadBytes(path) == before, "refused and unchanged writes leave the file as it was");

  // An existing file in the ANSI code page keeps it: what it cannot hold is refused, not changed.
  const std::string ansiPath = folder + "ansi.ini";
  WriteBytes(ansiPath, "[Main]\r\nPort=COM1\r\n");
  TsIni ansi(ansiPath);
  Check(ansi.WriteString("Main", "Port", "COM5"), "an ASCII value into an ANSI file");
  CheckEqual(ansi.ReadString("Main", "Port", ""), "COM5", "read back from the ANSI file");
  const std::string ansiBefore = ReadBytes(ansiPath);
  // Rests on the system's ANSI code page having no Japanese characters.
  Check(!ansi.WriteString("Main", "Name", "日本"), "a value outside the ANSI code page is refused");
  Check(ReadBytes(ansiPath) == ansiBefore, "and the ANSI file is unchanged");
}

// ---------------------------------------------------------------- ports, shell, location

void CheckPorts(const std::vector<int>& wanted) {
  const std::vector<TSerialCommEntry> entries = ReadSerialCommEntries();
  for (const TSerialCommEntry& entry : entries) std::printf("   SERIALCOMM %s = %s\n", entry.first.c_str(), entry.second.c_str());
  const std::vector<int> numbers = ComNumbersOf(entries);
  const std::vector<std::string> slots = ComSlotsOf(numbers);
  for (const int number : wanted) {
    const std::string name = "COM" + std::to_string(number);
    // The list is indexed by port number less one, so COM3 is looked up at index 2 and must hold
    // \\.\COM3. A number outside the list makes at() throw.
    Check(slots.at(static_cast<std::size_t>(number - 1)) == "\\\\.\\" + name, name + " is in the present-port list");
  }
}

// A refusal can be the expected outcome; its reason is printed whether the check passes or fails.
void CheckShellOpen(const std::string& target, bool wanted) {
  const TShellOpenResult result = ShellOpen(target);
  Check(result.opened == wanted,
        target + (result.opened ? " was opened" : " was not opened (" + result.reason + ")"));
}

void CheckSettingsPath(bool beside) {
  const std::string program = ProgramFolder();
  const std::string path = SettingsFilePath(program);
  std::printf("   program folder %s, settings %s\n", program.c_str(), path.c_str());
  // File names are appended to the folder without a separator, so the backslash must already be
  // there.
  Check(!program.empty() && program.back() == '\\', "the program folder ends in a backslash");
  if (beside) {
    CheckEqual(path, program + "Banvero.ini", "the settings file is beside the program");
  } else {
    // 20 is the length of \Banvero\Banvero.ini. Asking for a longer path keeps the subtraction
    // from going below zero and requires a folder in front. The first comparison is needed because
    // a program folder itself named Banvero would have the same ending.
    Check(path != program + "Banvero.ini" && path.size() > 20 &&
              path.compare(path.size() - 20, 20, "\\Banvero\\Banvero.ini") == 0,
          "the settings file is in the user's application data");
  }
}

// Leaves out handover-child and lock-probe, which CheckHandOver starts by itself.
int Usage() {
  std::fputs("usage: win32-layer-check handover | ini FOLDER | ports N... | shell-open TARGET opened|refused | "
             "settings-path beside|user\n",
             stderr);
  return 2;
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) return Usage();
  const std::string& command = args[0];
  // The two child commands return their own exit code at once, without the summary line, because
  // the parent judges them by that code alone.
  if (command == "handover-child" && args.size() == 4) return HandOverChild(args[1], std::stoi(args[2]), args[3]);
  if (command == "lock-probe") return LockProbe();
  if (command == "handover") {
    CheckHandOver();
  } else if (command == "ini" && args.size() == 2) {
    std::string folder = args[1];
    // The checks append their file names directly to the folder.
    if (folder.back() != '\\') folder += '\\';
    CheckIniReads(folder);
    CheckIniWrites(folder);
  } else if (command == "ports") {
    // Without numbers nothing is checked, and the command just prints the ports found.
    std::vector<int> wanted;
    for (std::size_t i = 1; i < args.size(); ++i) wanted.push_back(std::stoi(args[i]));
    CheckPorts(wanted);
  } else if (command == "shell-open" && args.size() == 3) {
    CheckShellOpen(args[1], args[2] == "opened");
  } else if (command == "settings-path" && args.size() == 2) {
    CheckSettingsPath(args[1] == "beside");
  } else {
    return Usage();
  }
  std::printf("-- %d failed\n", check::Failures());
  return check::ExitStatus();
}

}  // namespace
}  // namespace banvero

// The wide entry point keeps arguments that the ANSI code page cannot hold. The program name is
// skipped, so args[0] is the command.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(banvero::Utf8FromWide(argv[i]));
  return banvero::Run(args);
}
