/*
 * Joins the support and bug report mailto addresses from a recipient and a version; the recipient
 * goes in unescaped, so it should come from SupportRecipient, which checks it first.
 */
#include "support/SupportMail.h"

namespace banvero {

namespace {

bool IsSafeRecipient(const std::string& recipient) {
  if (recipient.empty()) return false;
  for (char c : recipient) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // The byte is compared unsigned, so UTF-8 bytes from 0x80 up in a display name pass instead of
    // counting as negative and below 0x20.
    if (byte < 0x20 || byte == 0x7F || c == '?' || c == '&' || c == '#' || c == '%') return false;
  }
  return true;
}

}  // namespace

std::string SupportRecipient(const TSettingsSource& settings) {
  const std::string recipient =
      settings.ReadString(kSupportRecipientSection, kSupportRecipientKey, kDefaultSupportRecipient);
  return IsSafeRecipient(recipient) ? recipient : std::string(kDefaultSupportRecipient);
}

std::string SupportMailAddress(const std::string& recipient, const std::string& version) {
  return "mailto:" + recipient + "?Subject=Banvero%20" + version;
}

std::string BugReportMailAddress(const std::string& recipient, const std::string& version) {
  return "mailto:" + recipient + "?Subject=Bug%20Report:%20\"Banvero%20" + version +
         "\"&body=Please%20Describe%20Your%20Problem%20Here:";
}

}  // namespace banvero
