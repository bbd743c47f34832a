/*
 * Judges one cell: every channel whose mask is MASK_OPEN must classify as Within, and a cell with
 * no such channel gets CELL_LOAD instead of a pass.
 */
#include "verdict/verdict.h"

namespace verdict {

int JudgeCell(std::span<const std::uint16_t, kChannels> values, const CellLimits& limits) {
  bool loaded = false;
  for (int k = 0; k < kChannels; ++k) {
    if (limits.mask[k] != MASK_OPEN) continue;
    loaded = true;
    if (Classify(values[k], limits.high[k], limits.low[k]) != ChannelState::Within) return CELL_FAIL;
  }
  return loaded ? CELL_PASS : CELL_LOAD;
}

}  // namespace verdict
