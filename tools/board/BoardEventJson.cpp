/*
 * Turns a board event into one line of JSON with its keys in a fixed order, the stream as hex
 * text, and the board key only when it is not 0.
 */
#include "BoardEventJson.h"

#include <nlohmann/json.hpp>

#include "core/HexText.h"

namespace banvero::board {

std::string EventJsonLine(const TBoardEvent& event) {
  nlohmann::ordered_json line = {
      {"event", event.event},
      {"protocol", event.protocol},
      {"address", event.address},
      {"ok", event.ok},
      {"error", event.error},
      {"stream", ToHex(std::string(event.stream.begin(), event.stream.end()))},
      {"time", event.time},
  };
  if (event.board != 0) line["board"] = event.board;
  return line.dump();
}

}  // namespace banvero::board
