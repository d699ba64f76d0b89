#pragma once
// The fleet's status in the text format a metrics exporter's text-file
// collector reads: one gauge a board for each figure, the board as a label.
#include <string>
#include <vector>

#include "shell/FleetStatus.h"

namespace banvero {

std::string FleetMetricsText(const std::vector<TBoardStatus>& rows);

// A label value with backslash, double quote and line feed escaped.
std::string MetricLabelValue(const std::string& text);

}  // namespace banvero
