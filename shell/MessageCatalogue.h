#pragma once
// The numbered messages: every error, warning and question of the editor is
// cited by number, and this is the only place that holds their wording.
#include <string>
#include <string_view>
#include <vector>

#include "shell/MessageBox.h"

namespace banvero {

inline constexpr unsigned kMessageCount = 22;

// Text and caption of a message, each piece translated on its own. The extra
// text is used by message 16 only (the library name, already translated).
// Numbers outside the catalogue give "Unknown Error." with the caption "Error".
TMessageText BuildNumberedMessage(unsigned number, std::string_view extraText);

// Every English piece and caption of the catalogue: the translation keys.
std::vector<std::string> NumberedMessageKeys();

// The buttons and icon that every call site uses for the message.
TMessageStyle NumberedMessageStyle(unsigned number);

// The presenter that shows the boxes; nullptr (the start) shows nothing and
// answers kMessageNone. The caller keeps ownership.
void SetMessagePresenter(TMessagePresenter* presenter);
TMessagePresenter* MessagePresenter();

// Builds the message and shows it through the presenter, unless the quiet
// flag is set: then nothing is shown and the result is kMessageNone.
int ShowNumberedMessage(unsigned number, std::string_view extraText, TMessageStyle style);
// The same with the message's usual style.
int ShowNumberedMessage(unsigned number, std::string_view extraText = {});
// The message in its usual style with the exact reason as its detail.
int ShowNumberedMessageWithDetail(unsigned number, std::string_view detail);

// A board's failure that no numbered message names (already translated), in
// the box and caption of message 2; quiet like the numbered messages.
int ShowCommunicationError(std::string_view text);

}  // namespace banvero
