#include "BoardEventJson.h"

#include <nlohmann/json.hpp>

#include "core/HexText.h"

namespace banvero::board {

std::string EventJsonLine(const TBoardEvent& event) {
  const nlohmann::ordered_json line = {
      {"event", event.event},
      {"protocol", event.protocol},
      {"address", event.address},
      {"ok", event.ok},
      {"error", event.error},
      {"stream", ToHex(std::string(event.stream.begin(), event.stream.end()))},
      {"time", event.time},
  };
  return line.dump();
}

}  // namespace banvero::board
