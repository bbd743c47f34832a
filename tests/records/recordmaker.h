#pragma once

#include <string>

#include "records/paneltest.h"
#include "tests/records/syntheticpanel.h"

namespace records::testing {

// A finished record as the tracker makes it: the panel placed, swept up to `touched`
// channels (all by default) and removed; `open` channels read near 0.
inline Record MakeRecord(int rows, int cols, const std::string& serial, std::set<ChannelId> open = {},
                         int touched = -1) {
  SyntheticPanel panel(rows, cols);
  panel.open = std::move(open);
  PanelTest test("station-" + std::to_string(rows * 10 + cols));
  test.SetBoard({"DEV-" + serial, rows * cols == 1 ? "single" : "expansion", "2.7"});
  test.OnSerial(serial, SyntheticPanel::kStartMs);
  std::optional<Record> record;
  for (int i = 0; i < 10; ++i) test.OnCycle(panel.Cycle(true));
  const int all = rows * cols * verdict::kChannels;
  for (int i = 0; i < (touched < 0 ? all : touched); ++i) test.OnCycle(panel.Cycle(true, i));
  for (int i = 0; i < 5 && !record; ++i) record = test.OnCycle(panel.Cycle(false));
  return *record;
}

}  // namespace records::testing
