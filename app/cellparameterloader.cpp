/*
 * Copies one cell's parameter set from the board into a grid cell's atomics. The bridge pages or
 * an expansion cell's blocks are read first, and only a complete read leads to words, masks and
 * view range being stored. The single-board reload also marks cell (0, 0) measured and sets the
 * grid's over-indication from the global block. An expansion load makes the cell's settings the
 * link's copy before decoding them.
 */
#include "app/cellparameterloader.h"

#include "device/parameterreads.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// 32 little-endian words of a page or memory block.
void StoreWords(std::atomic<std::uint16_t> (&target)[GRID_CHANNELS], const CUSBChannel::Block& bytes) {
  for (std::size_t k = 0; k < GRID_CHANNELS; ++k) {
    // Word k comes from byte 2k (low) and byte 2k+1 (high): bytes 0x34, 0x12 give 0x1234.
    target[k].store(static_cast<std::uint16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8)), kRelaxed);
  }
}

// The first 32 bytes: one mask per channel.
void StoreMask(std::atomic<std::uint8_t> (&target)[GRID_CHANNELS], const CUSBChannel::Block& bytes) {
  for (std::size_t k = 0; k < GRID_CHANNELS; ++k) target[k].store(bytes[k], kRelaxed);
}

void StoreViewRange(GridCell& cell, const GlobalBlock& fields) {
  cell.viewMax.store(fields.U16(GlobalBlock::VIEWDATARANGE_MAX), kRelaxed);
  cell.viewMin.store(fields.U16(GlobalBlock::VIEWDATARANGE_MIN), kRelaxed);
}

}  // namespace

bool CellParameterLoader::ReloadSingleCell() {
  GridCell& cell = m_grid.m_cells[0][0];
  const std::optional<GlobalBlock> global = LoadSingleBoard(cell);
  if (!global) return false;
  cell.measured.store(true, kRelaxed);
  m_grid.m_overIndication.store(global->U8(GlobalBlock::GUIOVERD), kRelaxed);
  return true;
}

bool CellParameterLoader::LoadExpansionCell(int row, int col, int cols) {
  // Cells are indexed [column][row], while the cell number runs row by row: row 1, column 2 of a
  // layout 4 wide is number 6.
  return LoadExpansionCell(cols * row + col, m_grid.m_cells[col][row]).has_value();
}

std::optional<GlobalBlock> CellParameterLoader::LoadSingleBoard(GridCell& cell) {
  const std::optional<parameterreads::BridgePages> pages = parameterreads::ReadBridgePages(m_device);
  if (!pages) return std::nullopt;
  StoreWords(cell.reference, (*pages)[0]);
  StoreWords(cell.thresholdHigh, (*pages)[1]);
  StoreWords(cell.thresholdLow, (*pages)[2]);
  StoreMask(cell.mask, (*pages)[3]);
  // The view range comes from the link's stored global block, not from the pages just read.
  const GlobalBlock global = m_device.GetGlobalBlock();
  StoreViewRange(cell, global);
  return global;
}

std::optional<GlobalBlock> CellParameterLoader::LoadExpansionCell(int number, GridCell& cell) {
  const std::optional<parameterreads::ExpansionCell> parts = parameterreads::ReadExpansionCell(m_device, number);
  if (!parts) return std::nullopt;
  m_device.SetCellSettings(parts->settings);
  StoreWords(cell.reference, parts->reference);
  StoreWords(cell.thresholdHigh, parts->high);
  StoreWords(cell.thresholdLow, parts->low);
  StoreMask(cell.mask, parts->mask);
  const GlobalBlock fields = GlobalBlock::FromCellSettings(parts->settings);
  StoreViewRange(cell, fields);
  return fields;
}
