/*
 * Turns the stream of measurement cycles and serial scans into one Record per tested panel.
 * OnCycle decides presence from the share of open channels that read at or above their lower
 * limit, and it needs a streak of enterCycles or leaveCycles cycles before presence switches. A
 * test opens when a panel becomes present or a serial is scanned. It ends on removal, on the next
 * serial, on board loss, on a layout change or on close. While the test is open and the panel
 * present, Track keeps each channel's minimum, maximum, settling sum and first touch; End builds
 * the Record from these and Judge assigns failures and the verdict.
 */
#include "records/paneltest.h"

#include <QUuid>
#include <algorithm>

#include "records/cellblob.h"

namespace records {
namespace {

constexpr int kChannels = verdict::kChannels;

}  // namespace

PanelTest::PanelTest(std::string station) : PanelTest(std::move(station), Rules{}) {}

PanelTest::PanelTest(std::string station, Rules rules) : m_station(std::move(station)), m_rules(rules) {}

std::optional<Record> PanelTest::OnCycle(const CycleSample& sample) {
  if (!sample.hasReading) {
    // Cycles without a reading count only while a test is open, and they end up in
    // record.noReadingCycles.
    if (m_open) ++m_noReadingCycles;
    return std::nullopt;
  }
  std::optional<Record> ended;
  if (sample.rows != m_rows || sample.cols != m_cols ||
      sample.cells.size() != static_cast<std::size_t>(sample.rows) * static_cast<std::size_t>(sample.cols)) {
    // Another layout is another board set-up: a test that measured on the old one cannot go
    // on. One that only has its serial yet (scanned before the first cycle) keeps it.
    if (m_present || m_trackedCycles > 0) ended = End(Ending::BoardLost, sample.timeMs);
    Reshape(sample.rows, sample.cols);
    // Reshape sizes m_cells from rows x cols, so a sample whose cell count disagrees stays
    // mismatched; the cycle then tracks nothing and returns only any test the layout change ended.
    if (m_cells.size() != sample.cells.size()) return ended;  // a malformed sample judges nothing
  }
  // The limits are copied on every cycle with a reading, so the record carries the limits of the
  // last such cycle.
  KeepLimits(sample);

  bool readsAbsent = false;
  const bool readsPresent = ReadsPresent(sample, readsAbsent);
  // Only a reading that points away from the current state builds the streak. A reading between
  // absentPercent and presentPercent, or one that confirms the current state, resets the streak.
  const bool readsOtherWay = m_present ? readsAbsent : readsPresent;
  if (!readsOtherWay) {
    m_streak = 0;
  } else {
    // A switch is dated at the first cycle of its streak; with enterCycles 3 and readings at 100,
    // 110 and 120 ms, the test opens at 100.
    if (m_streak++ == 0) m_streakStartMs = sample.timeMs;
    if (m_streak >= (m_present ? m_rules.leaveCycles : m_rules.enterCycles)) {
      m_present = !m_present;
      m_streak = 0;
      // Removal returns at once, so neither the indication nor the tracks are updated on that
      // cycle.
      if (!m_present) return End(Ending::PanelRemoved, m_streakStartMs);
      // If a scanned serial already opened the test, that test and its serial are kept.
      if (!m_open) Open(m_streakStartMs, {});
    }
  }
  if (m_open) m_indication = sample.indication;
  // Tracking also needs this cycle itself to read present, so in-between readings during presence
  // are not tracked.
  if (m_present && readsPresent && m_open) Track(sample);
  return ended;
}

std::optional<Record> PanelTest::OnSerial(const std::string& serial, std::int64_t nowMs) {
  // A serial scanned into an open test that has no serial yet is attached to it. Otherwise any
  // open test ends and a new one opens at nowMs with this serial.
  if (m_open && m_serial.empty()) {
    m_serial = serial;
    return std::nullopt;
  }
  std::optional<Record> ended = End(Ending::NextSerial, nowMs);
  Open(nowMs, serial);
  return ended;
}

std::optional<Record> PanelTest::OnBoardLost(std::int64_t nowMs) {
  std::optional<Record> ended = End(Ending::BoardLost, nowMs);
  // Presence is reset, so the next panel has to complete enterCycles again.
  m_present = false;
  m_streak = 0;
  return ended;
}

std::optional<Record> PanelTest::OnClose(std::int64_t nowMs) { return End(Ending::ProgramClosed, nowMs); }

void PanelTest::Reshape(int rows, int cols) {
  m_rows = std::max(rows, 0);
  m_cols = std::max(cols, 0);
  // assign replaces every track, including the kept limits.
  m_cells.assign(static_cast<std::size_t>(m_rows) * static_cast<std::size_t>(m_cols), CellTrack{});
  m_present = false;
  m_streak = 0;
}

void PanelTest::Open(std::int64_t startMs, std::string serial) {
  m_open = true;
  m_serial = std::move(serial);
  m_startMs = startMs;
  m_noReadingCycles = 0;
  ClearTracks();
}

void PanelTest::ClearTracks() {
  m_trackedCycles = 0;
  // The kept limits stay; only the channel tracks and the settling count are reset.
  for (CellTrack& cell : m_cells) cell.channels.fill(ChannelTrack{});
}

// More than presentPercent at or above the lower limit reads present; at most absentPercent
// reads absent. Without a measured open channel it reads neither.
bool PanelTest::ReadsPresent(const CycleSample& sample, bool& readsAbsent) const {
  int open = 0;
  int atOrAbove = 0;
  for (const CycleCell& cell : sample.cells) {
    if (!cell.measured) continue;
    for (int k = 0; k < kChannels; ++k) {
      if (cell.mask[k] != verdict::MASK_OPEN) continue;
      ++open;
      if (cell.values[k] >= cell.low[k]) ++atOrAbove;
    }
  }
  // The comparison is in percent and needs no division. With 40 open channels and absentPercent
  // 10, the panel reads absent when at most 4 are at or above the lower limit (400 <= 400); with
  // presentPercent 50 it reads present from 21 upward (2100 > 2000).
  readsAbsent = open > 0 && atOrAbove * 100 <= open * m_rules.absentPercent;
  return open > 0 && atOrAbove * 100 > open * m_rules.presentPercent;
}

void PanelTest::KeepLimits(const CycleSample& sample) {
  for (std::size_t i = 0; i < m_cells.size(); ++i) {
    CycleCell& kept = m_cells[i].limits;
    const CycleCell& now = sample.cells[i];
    kept.measured = now.measured;
    kept.reference = now.reference;
    kept.high = now.high;
    kept.low = now.low;
    kept.mask = now.mask;
  }
}

// Every channel is tracked, masked or not, so that the record can be judged again later with
// another mask.
void PanelTest::Track(const CycleSample& sample) {
  // Rest values are summed only over the first settleCycles tracked cycles, and m_trackedCycles
  // stops counting there, so End divides by the number of cycles actually summed.
  const bool settling = m_trackedCycles < m_rules.settleCycles;
  const std::int64_t sinceStart = sample.timeMs - m_startMs;
  for (std::size_t i = 0; i < m_cells.size(); ++i) {
    const CycleCell& now = sample.cells[i];
    if (!now.measured) continue;
    for (int k = 0; k < kChannels; ++k) {
      ChannelTrack& channel = m_cells[i].channels[k];
      const std::uint16_t value = now.values[k];
      channel.minimum = std::min(channel.minimum, value);
      channel.maximum = std::max(channel.maximum, value);
      if (settling) channel.restSum += value;
      // The first touch is the time since the test started when a value first goes above the upper
      // limit, clamped at 0 for cycles dated before the start.
      if (channel.firstTouchMs < 0 && value > now.high[k]) channel.firstTouchMs = std::max<std::int64_t>(sinceStart, 0);
    }
  }
  if (settling) ++m_trackedCycles;
}

std::optional<Record> PanelTest::End(Ending ending, std::int64_t endMs) {
  if (!m_open) return std::nullopt;
  m_open = false;

  Record record;
  record.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  record.serial = m_serial;
  record.station = m_station;
  record.deviceId = m_board.deviceId;
  record.model = m_board.model;
  record.firmware = m_board.firmware;
  record.rows = m_rows;
  record.cols = m_cols;
  record.startMs = m_startMs;
  record.endMs = std::max(endMs, m_startMs);
  record.ending = ending;
  record.indication = m_indication;
  record.noReadingCycles = m_noReadingCycles;
  record.cells.resize(m_cells.size());
  // With settleCycles 0 the test never counts as settled, so every record comes out Incomplete.
  const bool settled = m_trackedCycles >= m_rules.settleCycles && m_rules.settleCycles > 0;
  for (std::size_t i = 0; i < m_cells.size(); ++i) {
    const CellTrack& track = m_cells[i];
    CellResult& cell = record.cells[i];
    cell.row = static_cast<int>(i) / std::max(m_cols, 1);
    cell.col = static_cast<int>(i) % std::max(m_cols, 1);
    cell.measured = track.limits.measured;
    cell.reference = track.limits.reference;
    cell.high = track.limits.high;
    cell.low = track.limits.low;
    cell.mask = track.limits.mask;
    if (!cell.measured) continue;
    for (int k = 0; k < kChannels; ++k) {
      const ChannelTrack& channel = track.channels[k];
      ChannelResult& result = cell.channels[k];
      // When the minimum exceeds the maximum, the channel is taken as never seen and both are
      // reported as 0.
      const bool seen = channel.minimum <= channel.maximum;
      result.rest = m_trackedCycles > 0
                        ? static_cast<std::uint16_t>((channel.restSum + m_trackedCycles / 2) / m_trackedCycles)
                        : 0;
      result.minimum = seen ? channel.minimum : 0;
      result.maximum = seen ? channel.maximum : 0;
      result.firstTouchMs = channel.firstTouchMs;
    }
  }
  // The fingerprint covers the limits as packed, with unmeasured cells zeroed.
  record.limitsFingerprint = CellBlob::Fingerprint(CellBlob::PackLimits(m_rows, m_cols, record.cells));

  if (!settled) {
    record.verdict = Verdict::Incomplete;
    // An unsettled test judges nothing: every cell, measured or not, gets CELL_LOAD.
    for (CellResult& cell : record.cells) cell.verdict = verdict::CELL_LOAD;
  } else {
    const bool operatorEnded = ending == Ending::PanelRemoved || ending == Ending::NextSerial;
    // The sweep is judged only when the operator ended the test and the indication switch was on.
    Judge(record, operatorEnded && record.indication);
    if (!record.failures.empty()) {
      record.verdict = Verdict::Fail;
    } else {
      // With no failures, a test ended by board loss, a layout change or closing stays Incomplete.
      record.verdict = operatorEnded ? Verdict::Pass : Verdict::Incomplete;
    }
  }
  // The tracks and serial are cleared, so a test opened later starts without the old values.
  ClearTracks();
  m_serial.clear();
  return record;
}

// One reason per failing open channel, the first that applies: OPEN (rest below the lower
// limit), SHORT (never came down to the upper limit while present), NEVER_TOUCHED (only when
// the sweep is judged).
void PanelTest::Judge(Record& record, bool judgeSweep) const {
  for (CellResult& cell : record.cells) {
    if (!cell.measured) {
      cell.verdict = verdict::CELL_LOAD;
      continue;
    }
    bool anyOpen = false;
    bool failed = false;
    for (int k = 0; k < kChannels; ++k) {
      if (cell.mask[k] != verdict::MASK_OPEN) continue;
      anyOpen = true;
      const ChannelResult& channel = cell.channels[k];
      std::optional<Reason> reason;
      if (channel.rest < cell.low[k]) {
        reason = Reason::Open;
      } else if (channel.minimum > cell.high[k]) {
        reason = Reason::Short;
      } else if (judgeSweep && channel.firstTouchMs < 0) {
        reason = Reason::NeverTouched;
      }
      if (!reason) continue;
      failed = true;
      record.failures.push_back({cell.row, cell.col, k, *reason});
    }
    // A measured cell without any open channel gets CELL_LOAD.
    cell.verdict = failed ? verdict::CELL_FAIL : anyOpen ? verdict::CELL_PASS : verdict::CELL_LOAD;
  }
}

}  // namespace records
