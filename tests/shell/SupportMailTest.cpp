/*
 * Checks the mailto addresses for bug reports and support, and the recipient setting that goes
 * into them. Decode turns the escapes back into text, so the tests compare both the exact address
 * and what a mail program would show. A recipient that could change the structure of the address
 * must give way to the default.
 */
#include "support/SupportMail.h"

#include <gtest/gtest.h>

#include "shell/sIni.h"
#include "support/TempDir.h"

namespace banvero {
namespace {

// Decodes %XX escapes, as a mail program reads the address.
std::string Decode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must be present: in "%20" index 0 + 2 is below size 3 and is decoded, while the
    // "%" of "%2" is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      // std::stoi throws when no hex digit follows, so the text must hold proper escapes.
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

TEST(SupportMailTest, BugReportAddress) {
  const std::string address = BugReportMailAddress("Banvero Support<help@shop.example>", "1.0.0.21");
  EXPECT_EQ(address,
            "mailto:Banvero Support<help@shop.example>?Subject=Bug%20Report:%20\"Banvero%201.0.0.21\""
            "&body=Please%20Describe%20Your%20Problem%20Here:");
  // The subject runs from behind "?Subject=", 9 characters long, up to "&body=".
  const std::string subject = address.substr(address.find("?Subject=") + 9, address.find("&body=") - address.find("?Subject=") - 9);
  EXPECT_EQ(Decode(subject), "Bug Report: \"Banvero 1.0.0.21\"");
  EXPECT_EQ(Decode(address.substr(address.find("&body=") + 6)), "Please Describe Your Problem Here:");
}

TEST(SupportMailTest, SupportAddress) {
  EXPECT_EQ(SupportMailAddress("Maker<m@x.example>", "1.2.0.5"), "mailto:Maker<m@x.example>?Subject=Banvero%201.2.0.5");
  EXPECT_EQ(SupportMailAddress("Maker<m@x.example>", ""), "mailto:Maker<m@x.example>?Subject=Banvero%20");
}

TEST(SupportMailTest, RecipientIsASetting) {
  test::TempDir dir;
  TsIni settings(dir.File("Banvero.ini"));
  EXPECT_EQ(SupportRecipient(settings), kDefaultSupportRecipient);
  settings.WriteString("Common", "SupportRecipient", "Shop Service<service@shop.example>");
  EXPECT_EQ(SupportRecipient(settings), "Shop Service<service@shop.example>");
  // The characters ?, &, # and % have a meaning of their own in an address and could add fields or
  // cut it off; an empty setting counts as none.
  for (const char* unsafe : {"a@b.example?cc=x@y.example", "a@b.example&bcc=x", "a@b.example#x", "a%0Ab", ""}) {
    settings.WriteString("Common", "SupportRecipient", unsafe);
    EXPECT_EQ(SupportRecipient(settings), kDefaultSupportRecipient) << unsafe;
  }
  EXPECT_FALSE(kCheckForUpdatesEnabled);
}

}  // namespace
}  // namespace banvero
