// A ModBus RTU server that we did not write (libmodbus) on the far end of a
// pseudo-terminal: every programming block and clock request we send must be
// a valid write-multiple-registers request, CRC and lengths included.
#include <gtest/gtest.h>
#include <modbus.h>

#include "DeviceTestSupport.h"
#include "device/protocols/BoardTime.h"
#include "device/protocols/ModBusFraming.h"

namespace banvero::test {
namespace {

// Puts libmodbus on the master side of a pseudo-terminal while the code under test opens the other
// side by its path. A thread receives the frames, answers them and keeps what it saw: readable
// requests in requests_, frames with a bad CRC as a count. The tests send first, then Await the
// expected number of frames, and then look at Requests and CrcErrors, because sending can return
// before the server has handled the last frame.
class LibModbusServer {
 public:
  struct Request {
    int slave = 0;
    bool accepted = false;   // the reply carried no exception and the registers hold the data
    ByteList data;           // the request's register bytes
  };

  explicit LibModbusServer(int slave) {
    // The device name is a formality: modbus_connect is not called, and the context gets the
    // pseudo-terminal's descriptor below.
    context_ = modbus_new_rtu("/dev/null", 2400, 'N', 8, 1);
    modbus_set_slave(context_, slave);
    modbus_set_socket(context_, pty_.Master());
    // Receiving gives up after 20 ms without a request, so the loop in Serve gets to look at stop_
    // and the destructor can join.
    modbus_set_indication_timeout(context_, 0, 20000);
    mapping_ = modbus_mapping_new(0, 0, 256, 0);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LibModbusServer() {
    // The thread uses the context and the mapping, so it has to end before they are freed.
    stop_ = true;
    thread_.join();
    modbus_mapping_free(mapping_);
    modbus_free(context_);
  }
  const std::string& Path() const { return pty_.Path(); }
  std::vector<Request> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int CrcErrors() const { return crcErrors_; }
  // Waits until `count` requests (good or bad) came in, or a second passed.
  void Await(std::size_t count) {
    const auto start = Clock::now();
    while (MillisecondsSince(start) < 1000) {
      {
        std::lock_guard lock(mutex_);
        // Bad frames count as well; otherwise the error insertion tests would always wait the full
        // second.
        if (requests_.size() + static_cast<std::size_t>(crcErrors_) >= count) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  void Serve() {
    std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!stop_) {
      const int length = modbus_receive(context_, query);
      if (length < 0) {
        // A timeout also ends up here with a negative length, so the error code decides what is
        // counted.
        if (errno == EMBBADCRC) ++crcErrors_;
        continue;
      }
      if (length == 0) continue;  // for another slave
      Request request;
      request.slave = query[0];
      const int function = query[1];
      // The register count is in bytes 4 and 5, high byte first, the byte count in byte 6, and the
      // data starts at byte 7.
      const int count = (query[4] << 8) | query[5];
      const int bytes = query[6];
      request.data.assign(query + 7, query + 7 + bytes);
      const int reply = modbus_reply(context_, query, length, mapping_);
      // An exception reply also counts as sent, so reply alone proves nothing; the registers are
      // compared too. The bytes 0x12 0x34 must read back as 0x1234. The comparison starts at
      // register 0 and does not look at the request's start address.
      bool stored = function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS && bytes == 2 * count && reply >= 0;
      for (int i = 0; stored && i < count; ++i) {
        stored = mapping_->tab_registers[i] == ((request.data[2 * i] << 8) | request.data[2 * i + 1]);
      }
      request.accepted = stored;
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
  }

  Pty pty_;
  modbus_t* context_ = nullptr;
  modbus_mapping_t* mapping_ = nullptr;
  std::atomic<bool> stop_{false};
  std::atomic<int> crcErrors_{0};
  std::mutex mutex_;
  std::vector<Request> requests_;
  std::thread thread_;
};

std::tm FixedTime() { return LocalTime(2024, 5, 17, 8, 30, 5, 5); }

TEST(ModbusPeer, EveryProgrammingBlockIsAValidWriteRequest) {
  LibModbusServer server(5);
  TStrokeArray document;
  // The 500 characters make the stream too long for one request, so the split into blocks is
  // tested as well.
  Fill(document, 3, {{20, "HELLO"}, {9, "4"}, {255, std::string(500, 'm')}, {13, "end"}});
  PortRig rig(server.Path());
  document.Transfer = rig.control.Hooks();
  ASSERT_TRUE(rig.port.Open());
  // libmodbus answers with the standard echo of the register count; our rule
  // wants two more than that, so the run itself reports no valid answer.
  EXPECT_EQ(document.ProgramDevice(0, false, 5, 0x12, 128), 1);
  const ByteList stream = StreamOf(document);
  const auto blocks = CutModBusBlocks(stream);
  server.Await(blocks.size());
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), blocks.size());
  EXPECT_EQ(server.CrcErrors(), 0);
  ByteList joined;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_TRUE(requests[i].accepted) << "block " << i;
    EXPECT_EQ(requests[i].slave, 5);
    EXPECT_EQ(requests[i].data[1], 0x12) << "service byte";
    // The first four data bytes are not part of the stream, and dataBytes leaves out whatever
    // follows the block's share of it.
    joined.insert(joined.end(), requests[i].data.begin() + 4,
                  requests[i].data.begin() + 4 + blocks[i].dataBytes);
  }
  EXPECT_EQ(joined, stream) << "the blocks carry the command stream";
}

TEST(ModbusPeer, ABroadcastIsTakenWithoutAnswerAndSucceeds) {
  LibModbusServer server(5);
  TStrokeArray document;
  Fill(document, 8, {{255, "to all"}});
  PortRig rig(server.Path());
  document.Transfer = rig.control.Hooks();
  ASSERT_TRUE(rig.port.Open());
  // Address 0 reaches the server although its own number is 5. No answer is expected, so the run
  // returns 0.
  EXPECT_EQ(document.ProgramDevice(0, false, 0, 0, 128), 0);
  server.Await(2);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) EXPECT_TRUE(request.accepted);
}

TEST(ModbusPeer, ClockRequestsAreValidAndErrorInsertionIsACrcError) {
  SetLocalTimeSource(&FixedTime);
  LibModbusServer server(9);
  TStrokeArray document;
  document.SetLibrary(8);
  PortRig rig(server.Path());
  document.Transfer = rig.control.Hooks();
  ASSERT_TRUE(rig.port.Open());
  EXPECT_EQ(document.SetDeviceClock(false, 4, 9), 0);
  // Waiting here keeps the two clock frames apart. The second wait is for two frames in total: one
  // good and one with a bad CRC.
  server.Await(1);
  EXPECT_EQ(document.SetDeviceClock(true, 4, 9), 0);
  server.Await(2);
  SetLocalTimeSource(nullptr);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].accepted);
  // The time is sent as decimal digits in hex form: 05 30 08 is 8:30:05 backwards, and 17 05 24 is
  // 17 May 2024. The 06 between them is the weekday 5 plus one.
  EXPECT_EQ(ByteList(requests[0].data.begin() + 1, requests[0].data.end()),
            (ByteList{4, 0x20, 0x0A, 0x05, 0x30, 0x08, 0x06, 0x17, 0x05, 0x24, 0, 0, 0}));
  EXPECT_EQ(server.CrcErrors(), 1);
}

TEST(ModbusPeer, WithErrorInsertionNoBlockPassesTheCrcCheck) {
  LibModbusServer server(5);
  TStrokeArray document;
  Fill(document, 3, {{255, std::string(300, 'e')}});
  PortRig rig(server.Path());
  document.Transfer = rig.control.Hooks();
  ASSERT_TRUE(rig.port.Open());
  // The server does not answer a frame with a bad CRC, so the run reports failure, yet each block
  // was sent and is counted as an error.
  EXPECT_EQ(document.ProgramDevice(0, true, 5, 0, 128), 1);
  const std::size_t blocks = CutModBusBlocks(StreamOf(document)).size();
  server.Await(blocks);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(server.CrcErrors(), static_cast<int>(blocks));
}

}  // namespace
}  // namespace banvero::test
