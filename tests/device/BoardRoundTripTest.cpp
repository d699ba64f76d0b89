// Whole transfers against the board model on a pseudo-terminal: every family
// programs and sets the clock, and every readable library gives the program
// back byte for byte.
#include <gtest/gtest.h>

#include "DeviceTestSupport.h"

namespace banvero::test {
namespace {

// A program with a bit of everything the library has.
void RichDocument(TStrokeArray& document, int library) {
  // The 300 x's make the stream long enough to test a bigger transfer. The empty texts stand
  // beside commands 1 and 45, so commands without an argument travel next to ones that have one.
  Fill(document, library,
       {{1, ""}, {20, "HELLO"}, {9, "2"}, {255, "running text"}, {13, "flash"}, {45, ""}, {255, std::string(300, 'x')}});
  // Command 47 goes in only where the library has a device byte for it, because DeviceByte gives 0
  // for a command the library cannot encode. The document therefore differs between libraries, and
  // the expected stream has to come from the document itself.
  if (DeviceByte(library, 47) != 0) document.Add(47, "-5");
  document.Add(255, "AB");
}

board::TBoardOptions Board(int library, int address = 1) {
  board::TBoardOptions options;
  options.library = library;
  options.address = address;
  return options;
}

TEST(BoardRoundTrip, EveryReadableLibraryGivesTheProgramBackByteForByte) {
  for (const int library : {0, 1, 2, 6, 9}) {
    PtyBoardThread board(Board(library, 4));
    PortRig rig(board.Path());
    TStrokeArray document;
    RichDocument(document, library);
    document.Transfer = rig.control.Hooks();
    ASSERT_TRUE(rig.port.Open());
    ASSERT_EQ(document.ProgramDevice(0, false, 4, 0, 128), 0) << library;
    TStrokeArray back;
    back.SetLibrary(library);
    back.Transfer = rig.control.Hooks();
    // The second document knows nothing but its library and the transfer hooks, so the equal
    // streams below can come only from what the board sent. Comparing streams rather than commands
    // makes the check byte for byte.
    ASSERT_EQ(back.ReadDevice(4), 0) << library;
    EXPECT_EQ(StreamOf(back), StreamOf(document)) << library;
    // The board logs in the order it is addressed, so the program comes first and the read second.
    const auto events = board.Events(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].ok) << events[0].error;
    EXPECT_EQ(events[1].event, "read");
  }
}

TEST(BoardRoundTrip, EachFamilyProgramsAndSetsTheClock) {
  struct Case {
    int library;
    int address;
    const char* protocol;
  };
  for (const Case& c : std::vector<Case>{{0, 1, "simple"}, {3, 7, "modbus"}, {8, 0, "modbus"}, {12, 2, "5c"}, {11, 3, "simple"}}) {
    // Address 0 is no board's own address. For library 8 the board listens at 1 while the program
    // goes to 0, and the event must still report the 0 that was on the wire.
    PtyBoardThread board(Board(c.library, c.address == 0 ? 1 : c.address));
    PortRig rig(board.Path());
    TStrokeArray document;
    RichDocument(document, c.library);
    document.Transfer = rig.control.Hooks();
    ASSERT_TRUE(rig.port.Open());
    EXPECT_EQ(document.ProgramDevice(0, false, c.address, 0x11, 128), 0) << c.library;
    EXPECT_EQ(document.SetDeviceClock(false, 0x11, c.address), 0) << c.library;
    const auto events = board.Events(2);
    ASSERT_EQ(events.size(), 2u) << c.library;
    EXPECT_EQ(events[0].event, "program");
    EXPECT_EQ(events[0].protocol, c.protocol);
    EXPECT_EQ(events[0].address, c.address);
    EXPECT_TRUE(events[0].ok) << c.library << ": " << events[0].error;
    EXPECT_EQ(events[0].stream, StreamOf(document)) << c.library;
    EXPECT_EQ(events[1].event, "clock");
    EXPECT_TRUE(events[1].ok) << c.library << ": " << events[1].error;
  }
}

TEST(BoardRoundTrip, ErrorInsertionMakesTheBoardRefuseAndStaySilent) {
  // ModBus with error insertion: every block's CRC is wrong, the board stays silent.
  PtyBoardThread modbus(Board(3, 6));
  {
    PortRig rig(modbus.Path());
    TStrokeArray document;
    RichDocument(document, 3);
    document.Transfer = rig.control.Hooks();
    ASSERT_TRUE(rig.port.Open());
    // The second argument turns error insertion on. A board that stays silent leaves the sender
    // without an answer, which ProgramDevice returns as 1.
    EXPECT_EQ(document.ProgramDevice(0, true, 6, 0, 128), 1);
  }
  const auto events = modbus.Events(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_FALSE(events[0].ok);
  EXPECT_EQ(events[0].error, "CRC error");

}

}  // namespace
}  // namespace banvero::test
