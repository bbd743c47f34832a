/*
 * Copies one GridCell's atomic fields into a plain CellSnapshot and derives the verdict, the drawn
 * over-marks and the channel counts from that copy, so a paint never rereads the live cell.
 */
#include "display/cellsnapshot.h"

#include <cstring>

namespace {
// Each field is loaded on its own, so a snapshot taken during a measurement may mix values from
// different writes.
constexpr auto kRelaxed = std::memory_order_relaxed;
}

// SameAs compares the bytes; the fields leave no padding between them.
static_assert(sizeof(CellSnapshot) == 5 * 2 * GRID_CHANNELS + GRID_CHANNELS + 2 * sizeof(double) + sizeof(uint64_t));

CellSnapshot CellSnapshot::Of(const GridCell& cell, bool noReading) {
  CellSnapshot s;
  const bool measured = cell.measured.load(kRelaxed);
  // A missing reading only counts for a measured cell; an unmeasured cell gets every mask closed
  // instead, so none of its channels is open.
  s.noReading = noReading && measured ? 1 : 0;
  for (int k = 0; k < GRID_CHANNELS; ++k) {
    s.thresholdHigh[k] = cell.thresholdHigh[k].load(kRelaxed);
    s.thresholdLow[k] = cell.thresholdLow[k].load(kRelaxed);
    s.mask[k] = measured ? cell.mask[k].load(kRelaxed) : MASK_CLOSED;
    // Without a reading the data are zero, so two such snapshots compare equal whatever the live
    // data hold.
    s.data[k] = s.noReading != 0 ? 0 : cell.data[k].load(kRelaxed);
    s.reference[k] = cell.reference[k].load(kRelaxed);
    s.overMark[k] = cell.overMark[k].load(kRelaxed);
  }
  s.viewMax = cell.viewMax.load(kRelaxed);
  s.viewMin = cell.viewMin.load(kRelaxed);
  return s;
}

int CellSnapshot::Verdict() const {
  if (noReading != 0) return CELL_NO_READING;
  return verdict::JudgeCell(data, {thresholdHigh, thresholdLow, mask});
}

CellSnapshot CellSnapshot::AsDrawn(bool overIndication) const {
  CellSnapshot drawn = *this;
  // A mark stays only when the indication is on, its channel is open and it was set; with
  // overIndication false every mark becomes 0.
  for (int k = 0; k < GRID_CHANNELS; ++k) drawn.overMark[k] = overIndication && IsOpen(k) && overMark[k] != 0 ? 1 : 0;
  return drawn;
}

bool CellSnapshot::SameAs(const CellSnapshot& other) const { return std::memcmp(this, &other, sizeof other) == 0; }

uint32_t CellSnapshot::AboveChannels() const {
  uint32_t above = 0;
  // Without a reading no bit is set, so nothing becomes over-marked.
  if (noReading != 0) return above;
  for (int k = 0; k < GRID_CHANNELS; ++k)
    if (IsOpen(k) && IsAbove(k)) above |= 1u << k;
  return above;
}

int CellSnapshot::OpenCount() const {
  int open = 0;
  for (int k = 0; k < GRID_CHANNELS; ++k) open += IsOpen(k) ? 1 : 0;
  return open;
}

int CellSnapshot::MarkedCount() const {
  int marked = 0;
  for (int k = 0; k < GRID_CHANNELS; ++k) marked += overMark[k] != 0 ? 1 : 0;
  return marked;
}
