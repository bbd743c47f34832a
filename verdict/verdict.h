#pragma once

#include <cstdint>
#include <span>

// The verdict rule, shared by whoever judges readings: the measurement loop for each good
// cycle, the grid while it paints, and the test records. Plain values in, plain values out.
namespace verdict {

inline constexpr int kChannels = 32;

// Channel mask values: only an open channel is judged.
inline constexpr std::uint8_t MASK_OPEN = 0;
inline constexpr std::uint8_t MASK_CLOSED = 1;
inline constexpr std::uint8_t MASK_SHOWN = 2;

// Cell verdicts.
inline constexpr int CELL_PASS = 0;
inline constexpr int CELL_FAIL = 1;
inline constexpr int CELL_LOAD = 2;

enum class ChannelState : std::uint8_t { Within, Above, Below };

// Unsigned comparisons; a value equal to a limit is within.
constexpr ChannelState Classify(std::uint16_t value, std::uint16_t high, std::uint16_t low) {
  if (value > high) return ChannelState::Above;
  if (value < low) return ChannelState::Below;
  return ChannelState::Within;
}

// What one cell is judged against.
struct CellLimits {
  std::span<const std::uint16_t, kChannels> high;
  std::span<const std::uint16_t, kChannels> low;
  std::span<const std::uint8_t, kChannels> mask;
};

// CELL_LOAD without an open channel; CELL_FAIL when an open channel is above or below.
int JudgeCell(std::span<const std::uint16_t, kChannels> values, const CellLimits& limits);

}  // namespace verdict
