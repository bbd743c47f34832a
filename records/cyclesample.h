#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "verdict/verdict.h"

// What the measurement loop hands to the recorder after each cycle. The loop keeps one sample
// and refills it every cycle, so handing it over costs no allocation once the layout is set.
namespace records {

struct CycleCell {
  bool measured = true;  // false: no channel group is mapped to the cell; the rest is ignored
  std::array<std::uint16_t, verdict::kChannels> values{};
  std::array<std::uint16_t, verdict::kChannels> reference{};
  std::array<std::uint16_t, verdict::kChannels> high{};
  std::array<std::uint16_t, verdict::kChannels> low{};
  std::array<std::uint8_t, verdict::kChannels> mask{};
};

struct CycleSample {
  std::int64_t timeMs = 0;   // UTC, milliseconds since the epoch
  bool hasReading = false;   // false: the cycle failed; nothing else in the sample counts
  int rows = 0;
  int cols = 0;
  bool indication = false;   // the indication switch
  std::vector<CycleCell> cells;  // rows x cols, row-major
};

}  // namespace records
