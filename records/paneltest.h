#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/boardfacts.h"
#include "records/cyclesample.h"
#include "records/record.h"

// Cuts one panel's test out of the continuous measurement and judges it. The presence and
// verdict rules are the two tables in README.md ("Test records").
//
// Pure logic without threads or clocks: the caller passes every time in. Not thread-safe; the
// recorder serialises the calls. A cycle costs O(cells x 32) and allocates nothing unless the
// layout changed; a record is built only when a test ends.
namespace records {

class PanelTest {
 public:
  struct Rules {
    // Presence, over good cycles: a cycle "reads present" when more than presentPercent of
    // the measured open channels read at or above their lower limit, and "reads absent" when
    // at most absentPercent do. Between the two nothing changes.
    int presentPercent = 50;
    int absentPercent = 10;
    int enterCycles = 3;   // consecutive cycles reading present to make the panel present
    int leaveCycles = 3;   // consecutive cycles reading absent to make it absent
    int settleCycles = 5;  // cycles averaged into the rest values once present
  };

  explicit PanelTest(std::string station);
  PanelTest(std::string station, Rules rules);

  void SetBoard(const BoardFacts& facts) { m_board = facts; }

  // Each returns the record that ended because of the call, if one did.
  std::optional<Record> OnCycle(const CycleSample& sample);
  // A serial given to a test still without one is its serial; otherwise it ends the open
  // test (NEXT_SERIAL) and opens the next one.
  std::optional<Record> OnSerial(const std::string& serial, std::int64_t nowMs);
  std::optional<Record> OnBoardLost(std::int64_t nowMs);
  std::optional<Record> OnClose(std::int64_t nowMs);

  bool PanelPresent() const { return m_present; }
  bool TestOpen() const { return m_open; }
  const std::string& Serial() const { return m_serial; }

 private:
  struct ChannelTrack {
    std::uint32_t restSum = 0;
    std::uint16_t minimum = 0xFFFF;
    std::uint16_t maximum = 0;
    std::int64_t firstTouchMs = -1;
  };
  struct CellTrack {
    CycleCell limits;  // measured flag, references, limits and mask of the latest good cycle
    std::array<ChannelTrack, verdict::kChannels> channels{};
  };

  void Reshape(int rows, int cols);
  void Open(std::int64_t startMs, std::string serial);
  void ClearTracks();
  bool ReadsPresent(const CycleSample& sample, bool& readsAbsent) const;
  void KeepLimits(const CycleSample& sample);
  void Track(const CycleSample& sample);
  std::optional<Record> End(Ending ending, std::int64_t endMs);
  void Judge(Record& record, bool judgeSweep) const;

  std::string m_station;
  Rules m_rules;
  BoardFacts m_board;
  int m_rows = 0;
  int m_cols = 0;
  std::vector<CellTrack> m_cells;

  bool m_present = false;
  int m_streak = 0;  // consecutive cycles reading the other way than m_present
  std::int64_t m_streakStartMs = 0;

  bool m_open = false;
  std::string m_serial;
  std::int64_t m_startMs = 0;
  bool m_indication = false;
  int m_noReadingCycles = 0;
  int m_trackedCycles = 0;  // cycles tracked since the panel became present in this test
};

}  // namespace records
