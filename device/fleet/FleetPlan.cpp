/*
 * Predicts a transfer without sending anything. The program, and for a double board its companion,
 * is decoded and encoded again for the board's library, since the encoded stream and not the
 * file's size decides the bytes on the line. Those streams with the addresses and the answer wait
 * give a wire shape, which the baud rate turns into seconds.
 */
#include "device/fleet/FleetPlan.h"

#include <filesystem>

#include "core/Codec.h"
#include "core/DeviceLibrary.h"
#include "core/StrokeArray.h"
#include "device/fleet/FleetProgram.h"
#include "device/fleet/FleetTransfer.h"
#include "device/fleet/WirePlan.h"
#include "device/lines/ComPortTypes.h"
#include "device/lines/PortList.h"
#include "device/transfer/TransferSettings.h"

namespace banvero::fleet {

namespace {

// The rate SelectTransferSpeed sets: the library's, unless "PortSpeed" names another.
int TransferBaud(int library, const TSettingsSource* settings) {
  // Position 0, or one that IsBaudRatePosition refuses, leaves the library's own rate in force.
  const int position = ReadTransferSettings(settings).portSpeed;
  if (position > 0 && IsBaudRatePosition(position)) return BaudRateValue(static_cast<TComPortBaudRate>(position));
  return LibraryBaudRate(library);
}

// The answer wait the transfer control uses: the board's, the line's, the settings'.
int AnswerMilliseconds(const TFleetBoard& board, const TSettingsSource* settings) {
  // The first positive wait wins: with 0 for the board, 200 for its port entry and 500 in the
  // settings, the answer is 200.
  if (board.answerMs > 0) return board.answerMs;
  TPortError error;
  const TPortEntry entry = ResolvePortEntry(board.port, settings, PresentPorts(), error);
  if (entry.answerMs > 0) return entry.answerMs;
  return ReadAnswerDelay(settings);
}

bool StreamFor(const std::string& file, const std::vector<std::uint8_t>& bytes, int library,
               std::vector<std::uint8_t>& stream, std::string& error) {
  TStrokeArray document;
  if (!DecodeForBoard(file, bytes, library, document, error)) return false;
  TByteStream encoded;
  if (document.EncodeStream(0, encoded) != kCodecOk) {
    error = file + ": cannot be encoded for library " + std::to_string(library);
    return false;
  }
  stream.assign(encoded.begin(), encoded.end());
  return true;
}

}  // namespace

TBoardPrediction PredictProgram(const TFleetBoard& board, const TFleetProgram& program,
                                const TSettingsSource* settings) {
  TBoardPrediction prediction;
  TWireBoard wire;
  wire.library = board.library;
  wire.address = board.address;
  wire.answerMs = AnswerMilliseconds(board, settings);
  if (!StreamFor(program.file, program.bytes, board.library, wire.stream, prediction.error)) return prediction;
  // A companion beside a program for a single board is ignored. Its bytes are already loaded, so
  // the name built here, "rose.$$1" for "rose.$$$", serves only the error text.
  if (IsDoubleBoard(board.library) && program.hasCompanion) {
    const std::string companion = std::filesystem::path(program.file).replace_extension(".$$1").string();
    if (!StreamFor(companion, program.companion, board.library, wire.secondStream, prediction.error))
      return prediction;
    // A companion that encodes to no bytes counts as no second half.
    wire.hasSecond = !wire.secondStream.empty();
    wire.address2 = board.address2;
  }
  const TWireShape shape = ProgramWireShape(wire);
  // Set only once both streams are made; the returns above leave ok false with the reason in
  // error.
  prediction.ok = true;
  prediction.bytes = shape.bytes;
  prediction.baud = TransferBaud(board.library, settings);
  prediction.seconds = WireSeconds(shape, prediction.baud);
  return prediction;
}

}  // namespace banvero::fleet
