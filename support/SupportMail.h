#pragma once
// The "mailto:" addresses of the support mail and the bug report. The
// recipient (display name followed by the address in angle brackets) is a
// setting, "Common"/"SupportRecipient".
#include <string>

#include "core/SettingsSource.h"

namespace banvero {

inline constexpr const char* kSupportRecipientSection = "Common";
inline constexpr const char* kSupportRecipientKey = "SupportRecipient";
inline constexpr const char* kDefaultSupportRecipient = "Banvero Support<support@banvero.example>";

// "Check for Updates..." has no function behind it and stays disabled.
inline constexpr bool kCheckForUpdatesEnabled = false;

// The recipient from the settings; the default when it is missing or holds
// characters that would change the address's meaning (query or fragment
// marks, control characters).
std::string SupportRecipient(const TSettingsSource& settings);

// "mailto:<recipient>?Subject=Banvero%20<version>"
std::string SupportMailAddress(const std::string& recipient, const std::string& version);
// "mailto:<recipient>?Subject=Bug%20Report:%20"Banvero%20<version>"&body=Please%20Describe%20Your%20Problem%20Here:"
std::string BugReportMailAddress(const std::string& recipient, const std::string& version);

}  // namespace banvero
