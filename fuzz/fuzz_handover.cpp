// The hand-over receiver: a datagram as another process may send it, through
// the message parser and the hand-over decision. Checks that a message built
// by a sender always parses back to its own text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/HandOver.h"
#include "shell/MailSlotMessage.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// What the sender's text becomes on the receiving side.
std::string ExpectedText(std::string_view text) {
  std::string expected;
  for (const std::string& line : banvero::SplitMailLines(text)) expected += line + "\r\n";
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  banvero::THandOverState state;
  state.busy = size > 0 && (data[0] & 1) != 0;
  // No file system: a name "exists" when its length is even.
  state.fileExists = [](const std::string& file) { return file.size() % 2 == 0; };
  for (const banvero::TMailSlotEvent& event : banvero::ParseMailSlotMessage(bytes)) {
    const banvero::THandOverDecision decision = banvero::DecideHandOver(event.text, state);
    Check(decision.CloseToolWindows());
  }
  // The same bytes as the text of a well-formed message: one event with that text, unless the text is empty.
  const std::string_view text = bytes.substr(0, bytes.find('\0'));
  const std::string message = banvero::BuildMailSlotMessage("user", "SHOP", "01/01/2024 00:00:00", text);
  const auto events = banvero::ParseMailSlotMessage(message);
  const std::string expected = ExpectedText(text);
  if (expected.empty()) {
    Check(events.empty());
  } else {
    Check(!events.empty() && events[0].text == expected && events[0].computer == "SHOP");
  }
  return 0;
}
