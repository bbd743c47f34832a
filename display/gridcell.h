#pragma once

#include <atomic>
#include <cstdint>

#include "verdict/verdict.h"

// Grid limits and channel count of one cell.
inline constexpr int GRID_MAX_ROWS = 10;
inline constexpr int GRID_MAX_COLS = 10;
inline constexpr int GRID_CHANNELS = verdict::kChannels;

using verdict::CELL_FAIL;
using verdict::CELL_LOAD;
using verdict::CELL_PASS;
using verdict::MASK_CLOSED;
using verdict::MASK_OPEN;
using verdict::MASK_SHOWN;

// Not a verdict: the measurement's last cycle gave no reading, so nothing is judged.
inline constexpr int CELL_NO_READING = 3;

// One grid cell of 32 channels. Measurement threads write it while the user-interface
// thread paints it, without a lock: every field is atomic so no read is torn; relaxed
// order is enough because a paint tolerates values of two consecutive cycles.
struct GridCell {
  std::atomic<uint16_t> thresholdHigh[GRID_CHANNELS] = {};
  std::atomic<uint16_t> thresholdLow[GRID_CHANNELS] = {};
  std::atomic<uint8_t> mask[GRID_CHANNELS] = {};
  std::atomic<uint16_t> data[GRID_CHANNELS] = {};
  std::atomic<uint16_t> reference[GRID_CHANNELS] = {};
  std::atomic<double> viewMax{0.0};
  std::atomic<double> viewMin{0.0};
  std::atomic<uint16_t> overMark[GRID_CHANNELS] = {};
  // False for a cell the measurement loop does not read (no channel group is mapped to it): it
  // is judged and drawn as a cell whose channels are all closed, never from values it never got.
  std::atomic<bool> measured{true};
};
