#pragma once

#include <functional>
#include <optional>

#include "device/globalblock.h"

class CColorBar;
class CUSBChannel;
struct GridCell;

// What the reference dialog works on, handed in by its opener: the board link, the main
// window's grid whose live values feed "Read", and the opener's loader of a cell's parameters,
// so that the dialog reads a parameter set the way the rest of the program does.
struct SettingDlgContext {
  CUSBChannel& device;
  const CColorBar& grid;
  // Fill `cell` with the single board's parameter set; the global block's fields, nothing when
  // the read did not come through.
  std::function<std::optional<GlobalBlock>(GridCell& cell)> loadSingleBoard;
  // Fill `cell` with expansion cell `number`'s parameter set; its settings decoded, nothing
  // when the read did not come through.
  std::function<std::optional<GlobalBlock>(int number, GridCell& cell)> loadExpansionCell;
};
