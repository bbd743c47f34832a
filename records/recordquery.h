#pragma once

#include <QSqlDatabase>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "records/record.h"

// What the engineer's window asks of the records, on either driver. The rules (which records
// count, how periods and shifts are cut, sample standard deviation, Cpk) are in the README's
// "Test records" section.
namespace records {

class ChannelSums;

struct QueryFilter {
  std::optional<std::int64_t> fromMs{}, toMs{};  // end_ms in [from, to), UTC ms
  QString serial{};                              // exact serial; empty = any
  std::optional<Verdict> verdict{};
  QString station{};      // empty = any
  QString fingerprint{};  // limits fingerprint; empty = any
};

struct HistoryRow {
  QString id, serial, station, fingerprint, deviceId, model;
  std::int64_t startMs = 0, endMs = 0;
  Verdict verdict = Verdict::Incomplete;
  Ending ending = Ending::PanelRemoved;
  int failureCount = 0;
  int rows = 0, cols = 0;
};

// Hours and days in local time; shifts 06:00-14:00, 14:00-22:00 and 22:00-06:00 local time,
// the night shift belonging to the day it starts on.
enum class YieldPeriod { Hour, Shift, Day };

struct YieldPoint {
  std::int64_t startMs = 0;  // the period's start, UTC ms
  int panels = 0;            // panels whose first judged attempt ended in the period
  int firstPassPassed = 0;   // of those, the ones whose first attempt passed
  double firstPassYield = 0;
  int finalPassed = 0;  // of those, the ones whose last judged attempt passed
  double finalYield = 0;
};

struct ParetoEntry {
  int row = 0, col = 0, channel = 0;  // channel -1: the whole cell
  int count = 0;                      // failing channels; for a cell, records in which it failed
  std::array<int, 3> byReason{};      // indexed by records::Reason; all zero for a cell
  double share = 0, cumulativeShare = 0;
};

struct ChannelKey {
  int row = 0, col = 0, channel = 0;
  friend bool operator==(const ChannelKey&, const ChannelKey&) = default;
};

struct Histogram {
  ChannelKey key;
  QString fingerprint;  // the limit set the limits come from
  double binStart = 0, binWidth = 1;
  std::vector<int> bins;
  std::optional<double> low, high;  // limits of that set; none for a channel it does not judge
  int n = 0;
  double mean = 0, stddev = 0;
  std::optional<double> cpk;
};

struct ChannelCapability {
  ChannelKey key;
  int n = 0;
  double mean = 0, stddev = 0;
  std::optional<double> low, high, cpk;
  int failures = 0;
  double failureRate = 0;  // failures / n
};

class RecordQuery {  // one per connection; the connection's thread calls it
 public:
  explicit RecordQuery(QSqlDatabase& db);

  // Each returns nullopt with `error` set when the store fails; never writes.

  // Newest first (by end time), at most `limit`.
  std::optional<std::vector<HistoryRow>> History(const QueryFilter& filter, int limit, QString& error);
  // Oldest period first; periods without panels are left out. The verdict filter is ignored.
  std::optional<std::vector<YieldPoint>> Yield(const QueryFilter& filter, YieldPeriod period, QString& error);
  // Failing channels, most frequent first, at most `limit`; shares of all failing channels.
  std::optional<std::vector<ParetoEntry>> Pareto(const QueryFilter& filter, int limit, QString& error);
  // Failing cells (channel -1), most frequent first; shares of all cell failures.
  std::optional<std::vector<ParetoEntry>> CellPareto(const QueryFilter& filter, int limit, QString& error);
  // Rest values of judged records; without a fingerprint in the filter, of the most frequent one.
  std::optional<Histogram> ChannelHistogram(const QueryFilter& filter, ChannelKey key, int bins, QString& error);
  // Every channel of the limit set (as for the histogram), lowest Cpk first, then those without.
  std::optional<std::vector<ChannelCapability>> Capabilities(const QueryFilter& filter, QString& error);
  std::optional<std::vector<QString>> Stations(QString& error);
  // Most frequent first.
  std::optional<std::vector<QString>> Fingerprints(const QueryFilter& filter, QString& error);

 private:
  bool Ready(QString& error);
  // A filter split into the whole hours that the hourly sums answer and the stretches before and
  // after them, which are read from the records; serial, verdict and a store of version 1 need
  // the records throughout.
  struct Parts {
    std::optional<QueryFilter> sums;
    std::vector<QueryFilter> records;
  };
  Parts Split(const QueryFilter& filter) const;
  bool ReadSums(const QueryFilter& filter, const std::function<void(const ChannelSums&)>& use, QString& error);
  std::optional<QString> ChosenFingerprint(const QueryFilter& filter, QString& error);
  QString RestsSource(const QueryFilter& filter) const;

  QSqlDatabase& m_db;
  std::optional<int> m_version;  // read at the first call
};

}  // namespace records
