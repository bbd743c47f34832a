#pragma once

#include <array>
#include <optional>

#include "device/usbchannel.h"

// The read sequences of a cell's parameters, as identification, the measurement loop's reload
// and the reference dialog need them; each hands out nothing unless every read came in step.
namespace parameterreads {

// The bridge board's own pages, in this order: reference, upper limit, lower limit, mask.
using BridgePages = std::array<CUSBChannel::Block, 4>;
std::optional<BridgePages> ReadBridgePages(CUSBChannel& link);

// An expansion cell's four blocks and its settings, each read after the cell transfer pause.
struct ExpansionCell {
  CUSBChannel::Block reference, high, low, mask;
  CUSBChannel::CellSettings settings;
};
std::optional<ExpansionCell> ReadExpansionCell(CUSBChannel& link, int cell);

}  // namespace parameterreads
