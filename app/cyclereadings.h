#pragma once

#include <array>
#include <cstdint>

#include "device/usbchannel.h"
#include "display/colorbar.h"

// What one measurement cycle read: the 32 values of each cell it polled, kept apart from the
// grid until the cycle has gone through, so that no verdict, lamp or screen rests on a reading
// the board did not give.
struct CycleReadings {
  std::array<std::array<CUSBChannel::ChannelValues, GRID_MAX_ROWS>, GRID_MAX_COLS> values{};  // [column][row]
  std::array<std::array<bool, GRID_MAX_ROWS>, GRID_MAX_COLS> read{};

  void Store(int row, int col, const CUSBChannel::ChannelValues& cell) {
    values[static_cast<std::size_t>(col)][static_cast<std::size_t>(row)] = cell;
    read[static_cast<std::size_t>(col)][static_cast<std::size_t>(row)] = true;
  }

  // The cells in use of `grid` that fail, judged by the verdict rule against the grid's
  // limits and masks; a cell this cycle did not read counts as one without open channels.
  int FailingCells(const CColorBar& grid) const;
  // Puts the values into the grid's cells, which the paint then shows and judges.
  void Publish(CColorBar& grid) const;
};
