#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "records/cyclesample.h"

// Cycle samples of a made-up panel on a rows x cols layout: every channel rests at 1000 with a
// little noise against limits 900..1100; a touch reads 1500, an open channel about 5, a stuck
// one 1300 whatever happens, an absent panel about 5.
namespace records::testing {

struct ChannelId {
  int cell = 0;
  int channel = 0;
  friend auto operator<=>(const ChannelId&, const ChannelId&) = default;
};

class SyntheticPanel {
 public:
  static constexpr std::uint16_t kLow = 900;
  static constexpr std::uint16_t kHigh = 1100;
  static constexpr std::int64_t kStartMs = 1'760'000'000'000;
  static constexpr std::int64_t kCycleMs = 10;

  SyntheticPanel(int rows, int cols) : m_rows(rows), m_cols(cols) {
    m_sample.rows = rows;
    m_sample.cols = cols;
    m_sample.cells.resize(static_cast<std::size_t>(rows * cols));
    for (CycleCell& cell : m_sample.cells) {
      cell.reference.fill(1000);
      cell.low.fill(kLow);
      cell.high.fill(kHigh);
      cell.mask.fill(verdict::MASK_OPEN);
    }
  }

  int Cells() const { return m_rows * m_cols; }
  CycleSample& Sample() { return m_sample; }
  std::int64_t NowMs() const { return m_sample.timeMs; }

  std::set<ChannelId> open;
  std::set<ChannelId> stuck;
  bool indication = true;
  int noise = 3;
  int restLevel = 1000;

  // The next cycle: the panel placed or not, with `touched` (cell * 32 + channel) pressed.
  const CycleSample& Cycle(bool placed, int touched = -1) {
    Advance();
    m_sample.hasReading = true;
    m_sample.indication = indication;
    for (int i = 0; i < Cells(); ++i) {
      for (int k = 0; k < verdict::kChannels; ++k) {
        m_sample.cells[i].values[k] = Value(placed, {i, k}, touched == i * verdict::kChannels + k);
      }
    }
    return m_sample;
  }

  // A cycle whose exchange failed: its values are the zero-filled reply.
  const CycleSample& Failed() {
    Advance();
    m_sample.hasReading = false;
    for (CycleCell& cell : m_sample.cells) cell.values.fill(0);
    return m_sample;
  }

 private:
  void Advance() { m_sample.timeMs = kStartMs + kCycleMs * m_cycles++; }

  std::uint16_t Value(bool placed, ChannelId id, bool touched) {
    if (stuck.count(id)) return 1300;
    if (!placed || open.count(id)) return static_cast<std::uint16_t>(5 + Noise(3));
    if (touched) return 1500;
    return static_cast<std::uint16_t>(restLevel + Noise(noise));
  }

  int Noise(int amplitude) {
    m_random ^= m_random << 13;
    m_random ^= m_random >> 17;
    m_random ^= m_random << 5;
    return amplitude == 0 ? 0 : static_cast<int>(m_random % (2u * amplitude + 1)) - amplitude;
  }

  int m_rows;
  int m_cols;
  CycleSample m_sample;
  std::int64_t m_cycles = 0;
  std::uint32_t m_random = 0x9E3779B9u;
};

}  // namespace records::testing
