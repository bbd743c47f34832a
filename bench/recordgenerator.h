#pragma once

#include <QUuid>
#include <array>
#include <cmath>
#include <random>
#include <string>

#include "records/cellblob.h"
#include "records/record.h"

// Records as a line of stations makes them: a few stations taking turns, panels every 20 to
// 40 s during the two day shifts (06:00 to 22:00 UTC, nothing at night), a failed panel tested
// again later under the same serial, failures that cluster on a few weak channels and come in
// bursts, rest values that drift over the weeks and differ a little by station, and now and
// then (about every 8000 panels) an engineer moving one channel's lower limit, which gives the
// records a new limits fingerprint.
class RecordGenerator {
 public:
  RecordGenerator(int rows, int cols, std::uint32_t seed) : m_rows(rows), m_cols(cols), m_random(seed) {
    for (int k = 0; k < verdict::kChannels; ++k) m_reference[k] = static_cast<std::uint16_t>(980 + (k * 7) % 41);
  }

  records::Record Next() {
    const int station = Pick(kStations);
    NextTime();
    if (Pick(8000) == 0) m_lowTrim[static_cast<std::size_t>(Pick(verdict::kChannels))] += 5;
    records::Record record;
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    record.serial = NextSerial();
    record.station = "line-" + std::to_string(station + 1);
    record.deviceId = "DEV-" + std::to_string(1000 + station);
    record.model = m_rows * m_cols == 1 ? "single" : "expansion";
    record.firmware = "2.4";
    record.rows = m_rows;
    record.cols = m_cols;
    record.startMs = m_timeMs;
    record.endMs = m_timeMs + 8'000 + Pick(6'000);
    record.indication = true;
    record.noReadingCycles = Pick(50) == 0 ? 1 + Pick(5) : 0;
    const bool removedEarly = Pick(40) == 0;
    record.ending = Pick(200) == 0 ? records::Ending::BoardLost : records::Ending::PanelRemoved;
    // Bursts: now and then a bad batch raises the failure rate for a while.
    if (Pick(500) == 0) m_burst = 200;
    const double failRate = m_burst-- > 0 ? 0.25 : 0.03;
    const double driftMs = static_cast<double>(m_timeMs - kEpochMs);
    const int drift = static_cast<int>(15.0 * std::sin(driftMs / 6.0e8));
    record.cells.resize(static_cast<std::size_t>(m_rows * m_cols));
    for (int i = 0; i < m_rows * m_cols; ++i) FillCell(record, i, drift + station, failRate);
    record.limitsFingerprint = records::CellBlob::Fingerprint(records::CellBlob::PackLimits(m_rows, m_cols, record.cells));
    if (record.ending == records::Ending::BoardLost || removedEarly) {
      record.verdict = records::Verdict::Incomplete;
      record.failures.clear();
    } else {
      record.verdict = record.failures.empty() ? records::Verdict::Pass : records::Verdict::Fail;
    }
    if (record.verdict == records::Verdict::Fail && Pick(3) != 0) m_retest = record.serial;
    return record;
  }

 private:
  static constexpr int kStations = 4;
  static constexpr std::int64_t kEpochMs = 1'760'000'000'000;

  static constexpr std::int64_t kHourMs = 3'600'000;

  // The next panel 20 to 40 s after the last; after 22:00 the line stands until 06:00.
  void NextTime() {
    m_timeMs += 20'000 + Pick(20'000);
    const std::int64_t hour = m_timeMs / kHourMs % 24;
    if (hour >= 22) m_timeMs += (24 - hour + 6) * kHourMs;
    if (hour < 6) m_timeMs += (6 - hour) * kHourMs;
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_random) < p; }

  std::string NextSerial() {
    if (!m_retest.empty() && Pick(4) == 0) return std::exchange(m_retest, std::string());
    if (Pick(100) == 0) return {};  // a panel tested without a scan
    return "PNL-" + std::to_string(++m_serial);
  }

  void FillCell(records::Record& record, int index, int drift, double failRate) {
    records::CellResult& cell = record.cells[static_cast<std::size_t>(index)];
    cell.row = index / m_cols;
    cell.col = index % m_cols;
    bool failed = false;
    for (int k = 0; k < verdict::kChannels; ++k) {
      const std::uint16_t reference = m_reference[k];
      cell.reference[k] = reference;
      cell.high[k] = static_cast<std::uint16_t>(reference * 11 / 10);
      cell.low[k] = static_cast<std::uint16_t>(reference * 9 / 10 - m_lowTrim[k]);
      cell.mask[k] = k == 31 ? verdict::MASK_CLOSED : verdict::MASK_OPEN;
      records::ChannelResult& channel = cell.channels[k];
      const int rest = reference + drift + Pick(9) - 4;
      channel.rest = static_cast<std::uint16_t>(rest);
      channel.minimum = static_cast<std::uint16_t>(rest - 3 - Pick(4));
      channel.maximum = static_cast<std::uint16_t>(rest + 480 + Pick(60));
      channel.firstTouchMs = 2'000 + (index * verdict::kChannels + k) * 15 + Pick(10);
      // Weak channels (every 8th of the first and the middle cell) fail far more often.
      const bool weak = k % 8 == 3 && (index == 0 || index == m_rows * m_cols / 2);
      if (cell.mask[k] != verdict::MASK_OPEN || !Chance(failRate * (weak ? 0.3 : 0.0005))) continue;
      failed = true;
      const int kind = Pick(10);
      if (kind < 5) {
        channel.rest = channel.minimum = static_cast<std::uint16_t>(Pick(8));
        channel.maximum = static_cast<std::uint16_t>(channel.minimum + 5);
        channel.firstTouchMs = -1;
        record.failures.push_back({cell.row, cell.col, k, records::Reason::Open});
      } else if (kind < 7) {
        channel.rest = channel.minimum = channel.maximum = 0xFFFF;
        record.failures.push_back({cell.row, cell.col, k, records::Reason::Short});
      } else {
        channel.maximum = static_cast<std::uint16_t>(rest + 40);
        channel.firstTouchMs = -1;
        record.failures.push_back({cell.row, cell.col, k, records::Reason::NeverTouched});
      }
    }
    cell.verdict = failed ? verdict::CELL_FAIL : verdict::CELL_PASS;
  }

  int m_rows;
  int m_cols;
  std::mt19937 m_random;
  std::array<std::uint16_t, verdict::kChannels> m_reference{};
  std::array<int, verdict::kChannels> m_lowTrim{};
  std::int64_t m_timeMs = kEpochMs;
  int m_serial = 0;
  int m_burst = 0;
  std::string m_retest;
};
