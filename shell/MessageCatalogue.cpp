/*
 * Builds message boxes from a constant table and hands them to one registered presenter. The
 * message number is the index into the table, which holds English keys; they go through Tr only
 * when a message is built, so the table itself does not depend on the language. The show functions
 * share one rule: with the quiet flag set or no presenter registered they answer kMessageNone,
 * otherwise they pass on the presenter's answer unchanged. The presenter is a bare global pointer,
 * so it must stay alive until another one or nullptr is set.
 */
#include "shell/MessageCatalogue.h"

#include <array>

#include "core/Translation.h"
#include "shell/QuietFlag.h"

namespace banvero {

namespace {

using B = TMessageButtons;
using I = TMessageIcon;

struct TCatalogueEntry {
  const char* first;
  // When present, it is translated separately and follows the first piece after a CR LF.
  const char* second;  // nullptr for one-piece texts
  const char* caption;
  TMessageStyle style;
};

constexpr const char* kCommunicationError = N_("Communication Error");
constexpr const char* kLoadError = N_("Load Error");
constexpr const char* kConfirmation = N_("Confirmation");
constexpr const char* kError = N_("Error");
constexpr const char* kInformation = N_("Information");
constexpr const char* kReinstallProgram = N_("Try to Reinstall the Program.");

// The position of an entry is its message number, counted from 0, so entries cannot be reordered
// or inserted in the middle: the constants below cite 15 and 16, and the plug-in launch cites 12
// and 19 among others. An entry too many does not compile, but one too few does: the last would be
// zero-filled, with a null first piece and caption.
constexpr std::array<TCatalogueEntry, kMessageCount> kCatalogue{{
    {N_("COM-Port not Present or Busy."), nullptr, kCommunicationError, {B::Ok, I::Warning}},
    {N_("Device Transfer Error."), nullptr, kCommunicationError, {B::Ok, I::Warning}},
    {N_("Device not Respond."), nullptr, kCommunicationError, {B::Ok, I::Warning}},
    {N_("Error Opening File."), nullptr, kLoadError, {B::Ok, I::Warning}},
    {N_("Incorrect File Format."), nullptr, kLoadError, {B::Ok, I::Warning}},
    {N_("WorkFile Modified. Are You want to Save?"), nullptr, kConfirmation, {B::YesNoCancel, I::Question}},
    {N_("Error Saving File."), nullptr, N_("Save Error"), {B::Ok, I::Warning}},
    {N_("Thread Process Create Error."), nullptr, kError, {B::Ok, I::Error}},
    {N_("File Alredy Present in Project. Continue?"), nullptr, kConfirmation, {B::YesNo, I::Question}},
    {N_("Preview Function Need Additional Library."),
     N_("It Can be Loaded from a Site of the Program or through an option \"Check for Updates\" in the Menu \"Help\"."),
     kInformation, {B::Ok, I::Information}},
    {N_("Preview Library is Damaged."), kReinstallProgram, kInformation, {B::Ok, I::Error}},
    {N_("The Program Can Simultaneously Load Only one File."), nullptr, kLoadError, {B::Ok, I::Warning}},
    {N_("The Library of Previewing Requires Updating."), nullptr, kLoadError, {B::Ok, I::Error}},
    {N_("The Size of a file exceeds 4000 bytes. It can cause occurrence of errors on the final device."), N_("Continue?"),
     kConfirmation, {B::OkCancel, I::Warning}},
    {N_("Program work with sceeen Size not lower 640x480."), nullptr, kError, {B::Ok, I::Error}},
    {N_("Program require COMCTL32.DLL version 4.70.0.0 or higher."), N_("Install newest version from Microsoft Web SIte:"),
     kError, {B::Ok, I::Warning}},
    {N_("The file is designed for library"), N_("Switch Library?"), kConfirmation, {B::OkCancel, I::Question}},
    {N_("SpellCheck Library is Damaged."), kReinstallProgram, kError, {B::Ok, I::Error}},
    {N_("The addresses of devices should be various."), nullptr, kError, {B::Ok, I::Error}},
    {N_("The module does not work with this library."), nullptr, kInformation, {B::Ok, I::Information}},
    {N_("Font Library is Damaged."), N_("Try to Reinstall the Library."), kError, {B::Ok, I::Error}},
    {N_("The Font Library Requires Updating."), nullptr, kError, {B::Ok, I::Error}},
}};

// Both numbers are indexes into kCatalogue and must move with their entries.
constexpr unsigned kLibraryQuestion = 16;
constexpr unsigned kCommonControlsTooOld = 15;
// Not translated: an address of the platform vendor's site.
constexpr const char* kCommonControlsAddress = "http://www.microsoft.com/msdownload/ieplatform/ie/comctrlx86.asp";
constexpr const char* kLineBreak = "\r\n";

TMessagePresenter* g_presenter = nullptr;

// For message 16 and the extra text "X" the line ends in "library X."; for other numbers the extra
// text is ignored.
std::string FirstLine(unsigned number, const TCatalogueEntry& entry, std::string_view extraText) {
  std::string line = Tr(entry.first);
  if (number == kLibraryQuestion) line += " " + std::string(extraText) + ".";
  return line;
}

// Must be called only for an entry with a second piece, since that piece goes straight to Tr;
// BuildNumberedMessage checks this first.
std::string SecondLine(unsigned number, const TCatalogueEntry& entry) {
  std::string line = Tr(entry.second);
  if (number == kCommonControlsTooOld) line += " " + std::string(kCommonControlsAddress) + ".";
  return line;
}

}  // namespace

TMessageText BuildNumberedMessage(unsigned number, std::string_view extraText) {
  // The number is unsigned, so a negative value converted on the way in is huge and lands here
  // too.
  if (number >= kMessageCount) return {Tr("Unknown Error."), Tr(kError)};
  const TCatalogueEntry& entry = kCatalogue[number];
  std::string text = FirstLine(number, entry, extraText);
  // Message 13 becomes the sentence about the file size, CR LF, and "Continue?".
  if (entry.second != nullptr) text += kLineBreak + SecondLine(number, entry);
  return {std::move(text), Tr(entry.caption)};
}

std::vector<std::string> NumberedMessageKeys() {
  // This text stands outside the table and is added by hand; its caption "Error" comes in with the
  // entries that use it. Captions shared by several entries appear once for each of them, so the
  // list holds duplicates.
  std::vector<std::string> keys{"Unknown Error."};
  for (const TCatalogueEntry& entry : kCatalogue) {
    for (const char* piece : {entry.first, entry.second, entry.caption}) {
      if (piece != nullptr) keys.emplace_back(piece);
    }
  }
  return keys;
}

TMessageStyle NumberedMessageStyle(unsigned number) {
  // The fallback is the style for the "Unknown Error." box that BuildNumberedMessage makes for the
  // same numbers.
  return number < kMessageCount ? kCatalogue[number].style : TMessageStyle{B::Ok, I::Error};
}

void SetMessagePresenter(TMessagePresenter* presenter) { g_presenter = presenter; }

TMessagePresenter* MessagePresenter() { return g_presenter; }

int ShowNumberedMessage(unsigned number, std::string_view extraText, TMessageStyle style) {
  const TMessageText message = BuildNumberedMessage(number, extraText);
  if (QuietFlag() || g_presenter == nullptr) return kMessageNone;
  return g_presenter->Present(message, style);
}

int ShowNumberedMessage(unsigned number, std::string_view extraText) {
  return ShowNumberedMessage(number, extraText, NumberedMessageStyle(number));
}

int ShowNumberedMessageWithDetail(unsigned number, std::string_view detail) {
  // No extra text is passed, so message 16 would lack its library name here.
  TMessageText message = BuildNumberedMessage(number, {});
  message.detail = std::string(detail);
  if (QuietFlag() || g_presenter == nullptr) return kMessageNone;
  return g_presenter->Present(message, NumberedMessageStyle(number));
}

int ShowCommunicationError(std::string_view text) {
  // Message 2 lends only its style, an OK button and the warning icon; the caption comes from the
  // same constant that its entry uses.
  constexpr unsigned kDeviceNotResponding = 2;
  if (QuietFlag() || g_presenter == nullptr) return kMessageNone;
  const TMessageText message{std::string(text), Tr(kCommunicationError)};
  return g_presenter->Present(message, NumberedMessageStyle(kDeviceNotResponding));
}

}  // namespace banvero
