/*
 * Turns one cycle's readings into a count of failing cells and copies them into the grid. Both
 * walk the [column][row] arrays and skip cells the cycle did not read; judging first copies the
 * grid's atomic limits and masks into plain arrays.
 */
#include "app/cyclereadings.h"

#include "verdict/verdict.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

template <class T, std::size_t N>
std::array<T, N> Load(const std::atomic<T> (&source)[N]) {
  std::array<T, N> copy;
  for (std::size_t k = 0; k < N; ++k) copy[k] = source[k].load(kRelaxed);
  return copy;
}

}  // namespace

int CycleReadings::FailingCells(const CColorBar& grid) const {
  // The stored layout is clamped to the array bounds, so a larger row or column count cannot index
  // past them.
  const int rows = std::min(grid.m_rows.load(kRelaxed), GRID_MAX_ROWS);
  const int cols = std::min(grid.m_cols.load(kRelaxed), GRID_MAX_COLS);
  int failing = 0;
  for (int c = 0; c < cols; ++c) {
    for (int r = 0; r < rows; ++r) {
      if (!read[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)]) continue;
      const GridCell& cell = grid.m_cells[c][r];
      const auto high = Load(cell.thresholdHigh);
      const auto low = Load(cell.thresholdLow);
      const auto mask = Load(cell.mask);
      const auto& cellValues = values[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
      failing += verdict::JudgeCell(cellValues, {high, low, mask}) == CELL_FAIL ? 1 : 0;
    }
  }
  return failing;
}

void CycleReadings::Publish(CColorBar& grid) const {
  for (std::size_t c = 0; c < GRID_MAX_COLS; ++c) {
    for (std::size_t r = 0; r < GRID_MAX_ROWS; ++r) {
      if (!read[c][r]) continue;
      for (std::size_t k = 0; k < GRID_CHANNELS; ++k) grid.m_cells[c][r].data[k].store(values[c][r][k], kRelaxed);
    }
  }
  // Set unconditionally, so the grid counts as read again even when this cycle read no cell.
  grid.m_noReading.store(false, kRelaxed);
}
