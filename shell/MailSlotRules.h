#pragma once
// The messenger's rules that do not depend on the platform's mailbox: which
// names a mailbox may have, which computer names mean this one, and the
// activation datagram that a second start may send ahead of its hand-over.
#include <optional>
#include <string>
#include <string_view>

namespace banvero {

// One path element: not empty, not "." or "..", no '/', '\' or zero byte.
bool IsPlainMailBoxName(const std::string& name);

// "" and "." name this computer, as does its own name in any ASCII letter case.
bool IsLocalComputer(const std::string& computer, const std::string& local);

// Printable ASCII without blanks, 1..kMaxActivationToken characters.
bool IsActivationToken(std::string_view token);

// The token of an activation datagram ("SACTIVATE", CR LF, token, CR LF), or
// nullopt for anything else.
std::optional<std::string> ActivationTokenOf(std::string_view bytes);

// "dd/mm/yyyy hh:nn:ss" of now, with the user's regional separators.
std::string CurrentMailTime();

}  // namespace banvero
