// The status line's reason for a port that did not open: each kind of
// failure in the user's words, in the interface language, with the device
// and any wording of the system kept.
#include "editor/model/PortErrorText.h"

#include <gtest/gtest.h>

#include "shell/InterfaceLanguage.h"

namespace banvero {
namespace {

const std::string kProgramFolder = std::string(BANVERO_PROGRAM_DIR) + "/";

class PortErrorTextTest : public ::testing::Test {
 protected:
  // The language set by UseLanguage outlasts a test. GoogleTest runs TearDown even after a failed
  // ASSERT, so the English texts expected above do not depend on which test ran before.
  void TearDown() override { UseLanguage(kProgramFolder, "en"); }
};

TEST_F(PortErrorTextTest, EachKindHasItsReason) {
  struct Case {
    TPortErrorKind kind;
    const char* device;
    // The wording of the layer that tried to open the port, usually with the device and a colon in
    // front. It may be empty.
    const char* detail;
    const char* expected;
  };
  // The rows show three ways of using the detail. It is kept as it is when it already names the
  // holder or the group. It is replaced by a fixed reason, as with the refused bit rate. Or it
  // loses its device prefix and goes into brackets: "/dev/ttyS0: Input/output error" ends as
  // "(Input/output error)" after the general reason.
  const Case cases[] = {
      {TPortErrorKind::None, "/dev/ttyS0", "", ""},
      {TPortErrorKind::Missing, "/dev/ttyUSB3", "/dev/ttyUSB3: no such serial port", "/dev/ttyUSB3: no such serial port"},
      {TPortErrorKind::Missing, "COM5", "COM5: no serial port with that number",
       "COM5: no serial port has this number (see the section [Ports] of the settings)"},
      {TPortErrorKind::Busy, "/dev/ttyS0", "", "/dev/ttyS0: the port is in use by another program"},
      {TPortErrorKind::Busy, "/dev/ttyS0", "/dev/ttyS0: the port is in use by banvero-cli (pid 42)",
       "/dev/ttyS0: the port is in use by banvero-cli (pid 42)"},
      {TPortErrorKind::NoRights, "/dev/ttyACM0",
       "/dev/ttyACM0: no permission to open the port; add your user to the group 'uucp' and log in again",
       "/dev/ttyACM0: no permission to open the port; add your user to the group 'uucp' and log in again"},
      // Without a group in the detail, the usual one.
      {TPortErrorKind::NoRights, "/dev/ttyS1", "/dev/ttyS1: denied",
       "/dev/ttyS1: no permission to open the port; add your user to the group 'dialout' and log in again"},
      {TPortErrorKind::NotSerial, "/tmp/file", "", "/tmp/file: not a serial device"},
      {TPortErrorKind::RateRefused, "/dev/ttyS0", "/dev/ttyS0: the device does not take 2400 bit/s",
       "/dev/ttyS0: the device does not take the bit rate of the library"},
      {TPortErrorKind::Unreachable, "tcp://localhost:7", "tcp://localhost:7: Connection refused",
       "tcp://localhost:7: the serial server does not answer (Connection refused)"},
      {TPortErrorKind::WrongProtocol, "tcp://h:2001", "tcp://h:2001: the server speaks telnet",
       "tcp://h:2001: the serial server speaks telnet; name the port rfc2217:// instead of tcp://"},
      {TPortErrorKind::BadName, "", "no port given", "no port is chosen"},
      {TPortErrorKind::BadName, "COM0x", "COM0x: COM numbers go from 1 to 8", "COM0x: the port name cannot be used"},
      {TPortErrorKind::Other, "/dev/ttyS0", "/dev/ttyS0: Input/output error",
       "/dev/ttyS0: the port cannot be opened (Input/output error)"},
  };
  for (const Case& c : cases) {
    // The detail labels a failing row, since several rows share a kind or a device.
    EXPECT_EQ(PortErrorStatusText({c.kind, c.device, c.detail}), c.expected) << c.detail;
  }
}

TEST_F(PortErrorTextTest, ReasonsAreTranslated) {
  // An ASSERT, because without the Russian catalogue the comparisons below would say nothing about
  // the translation.
  ASSERT_TRUE(UseLanguage(kProgramFolder, "ru"));
  EXPECT_EQ(PortErrorStatusText({TPortErrorKind::Busy, "/dev/ttyS0", ""}), "/dev/ttyS0: порт занят другой программой");
  // The detail is only a fragment around the quoted group. The whole sentence comes from the
  // catalogue, and the group name stands in it untranslated.
  EXPECT_EQ(PortErrorStatusText({TPortErrorKind::NoRights, "/dev/ttyS0", "x: group 'dialout' and"}),
            "/dev/ttyS0: нет прав на открытие порта; добавьте пользователя в группу 'dialout' и войдите в систему заново");
  ASSERT_TRUE(UseLanguage(kProgramFolder, "ka"));
  // The bracketed "timed out" is the system's wording and stays as it came inside the Georgian
  // sentence.
  EXPECT_EQ(PortErrorStatusText({TPortErrorKind::Unreachable, "tcp://h:1", "tcp://h:1: timed out"}),
            "tcp://h:1: სერიული პორტის სერვერი არ პასუხობს (timed out)");
}

}  // namespace
}  // namespace banvero
