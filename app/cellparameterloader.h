#pragma once

#include <optional>

#include "device/globalblock.h"
#include "device/usbchannel.h"
#include "display/colorbar.h"
#include "display/gridcell.h"

// Reads one cell's parameter set from the board into a grid cell: the bridge board's four
// pages, or an expansion cell's four blocks and settings. The one place that does so, for
// identification, the measurement loop's reload, the settings commands and the reference
// dialog. A cell takes the values only once every read of the sequence came in step, so it
// never holds half of one set.
//
// Threads: called on a dispatcher (identification) and on the user-interface thread (the
// settings commands, the reference dialog); the link's read sequence keeps them apart. The
// cell's fields are atomics, so the paint may read them meanwhile.
class CellParameterLoader {
 public:
  CellParameterLoader(CUSBChannel& device, CColorBar& grid) : m_device(device), m_grid(grid) {}

  // Into the main grid. The single board's cell (0, 0), which then counts as measured, and the
  // indication switch from the global block; false when a read failed.
  bool ReloadSingleCell();
  // The expansion cell at `row`, `col` of a layout `cols` wide; false when a read failed.
  bool LoadExpansionCell(int row, int col, int cols);

  // Into any cell (the reference dialog's preview). References, limits and mask from the
  // bridge board's pages, the view range from the link's copy of the global block, which is
  // returned; nothing when a read failed.
  std::optional<GlobalBlock> LoadSingleBoard(GridCell& cell);
  // Expansion cell `number`: its settings become the link's copy and are returned decoded;
  // nothing when a read failed.
  std::optional<GlobalBlock> LoadExpansionCell(int number, GridCell& cell);

 private:
  CUSBChannel& m_device;
  CColorBar& m_grid;
};
