/*
 * Answers the records views from the database: history, yield by period, failure Pareto by channel
 * or by cell, one channel's rest histogram and the capability table of every channel. Each public
 * query first checks the schema version with Ready. From version 2 on, Split cuts a filter without
 * serial or verdict into whole periods, read from channel_sums through ReadSums, and partial
 * edges, read from the record tables; both sources add into the same maps or vectors. Histogram
 * and capabilities work on one limit set, the filter's or the most used one, loaded by
 * LoadLimitSet.
 */
#include "records/recordquery.h"

#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <map>

#include "records/cellblob.h"
#include "records/channelsums.h"
#include "records/filtersql.h"
#include "records/recordtables.h"
#include "records/recordtext.h"
#include "records/schema.h"
#include "records/summarytables.h"

namespace records {
namespace {

constexpr int kChannels = verdict::kChannels;
// Restricts a statement to judged records, so Incomplete ones stay out of every figure it is added
// to.
const QString kJudged = QStringLiteral(" AND r.verdict IN ('PASS', 'FAIL')");

// Forward-only, since each caller reads its rows once with next. The error text is the query's
// whether prepare or exec failed.
bool Run(QSqlQuery& query, const QString& statement, const QVariantList& values, QString& error) {
  query.setForwardOnly(true);
  if (query.prepare(statement)) {
    for (int i = 0; i < values.size(); ++i) query.bindValue(i, values[i]);
    if (query.exec()) return true;
  }
  error = query.lastError().text();
  return false;
}

// An empty whole gives 0 instead of a division by zero, e.g. a channel with no records gets
// failure rate 0.
double Ratio(int part, int whole) { return whole == 0 ? 0.0 : static_cast<double>(part) / whole; }

// Running sums of one channel's rest values.
struct Sums {
  std::int64_t n = 0;
  double sum = 0;
  double squares = 0;
  void Add(double value) {
    ++n;
    sum += value;
    squares += value * value;
  }
  double Mean() const { return n == 0 ? 0.0 : sum / static_cast<double>(n); }
  // Sample standard deviation (n - 1); 0 below two values.
  double Stddev() const {
    if (n < 2) return 0.0;
    // Sum of squares minus sum times mean equals the sum of squared deviations; rounding can push
    // it slightly below 0, hence the clamp. Example: values 2 and 4 give squares 20, sum 6, mean
    // 3, centred 2, stddev sqrt(2 / 1) ≈ 1.41.
    const double centred = squares - sum * Mean();
    return std::sqrt(std::max(0.0, centred / static_cast<double>(n - 1)));
  }
};

std::optional<double> Cpk(std::int64_t n, double mean, double stddev, std::optional<double> low,
                          std::optional<double> high) {
  if (n < 2 || stddev <= 0.0 || !low || !high) return std::nullopt;
  // Distance from the mean to the nearer limit in units of three standard deviations; no value
  // without both limits, two values and some spread. Example: low 100, high 200, mean 170, stddev
  // 10 gives min(30, 70) / 30 = 1.0.
  return std::min(*high - mean, mean - *low) / (3.0 * stddev);
}

// The limits of one limit set, by cell in row-major order.
struct LimitSet {
  int rows = 0;
  int cols = 0;
  std::vector<CellResult> cells;

  const CellResult* Cell(int row, int col) const {
    if (row < 0 || row >= rows || col < 0 || col >= cols) return nullptr;
    const CellResult& cell = cells[static_cast<std::size_t>(row * cols + col)];
    // An unmeasured cell is treated like a position outside the grid.
    return cell.measured ? &cell : nullptr;
  }
  // A channel's limits when the set judges it: a measured cell, the channel's mask open.
  std::pair<std::optional<double>, std::optional<double>> Limits(const ChannelKey& key) const {
    const CellResult* cell = Cell(key.row, key.col);
    // A channel whose mask is not MASK_OPEN is not judged by the set, so it gets neither limit
    // and, later, no Cpk.
    if (!cell || key.channel < 0 || key.channel >= kChannels || cell->mask[key.channel] != verdict::MASK_OPEN) {
      return {};
    }
    return {cell->low[key.channel], cell->high[key.channel]};
  }
};

// Fails with its own message for a failed statement, a fingerprint without a row and a cells blob
// that UnpackLimits rejects.
std::optional<LimitSet> LoadLimitSet(QSqlDatabase& db, const QString& fingerprint, QString& error) {
  QSqlQuery query(db);
  if (!Run(query, QStringLiteral("SELECT rows, cols, cells FROM limit_sets WHERE fingerprint = ?"), {fingerprint},
           error)) {
    return std::nullopt;
  }
  LimitSet set;
  if (!query.next()) {
    error = QStringLiteral("the limit set %1 is not stored").arg(fingerprint);
    return std::nullopt;
  }
  set.rows = query.value(0).toInt();
  set.cols = query.value(1).toInt();
  if (!CellBlob::UnpackLimits(query.value(2).toByteArray(), set.rows, set.cols, set.cells)) {
    error = QStringLiteral("the limit set %1 is damaged").arg(fingerprint);
    return std::nullopt;
  }
  return set;
}

// Where a time falls, in local time. Zone offsets are multiples of a quarter hour, so all times
// within one UTC quarter hour share their period; the cache keeps conversions few.
class PeriodCutter {
 public:
  explicit PeriodCutter(YieldPeriod period) : m_period(period) {}

  std::int64_t Start(std::int64_t ms) {
    constexpr std::int64_t kQuarter = 15 * 60 * 1000;
    // Floors toward minus infinity, so times before the epoch fall in the slot below: ms -1 gives
    // slot -1, not 0. The start is computed from the slot's first millisecond, which by the
    // quarter-hour rule lies in the same period as ms.
    const std::int64_t slot = ms >= 0 ? ms / kQuarter : (ms - kQuarter + 1) / kQuarter;
    const auto found = m_cache.constFind(slot);
    if (found != m_cache.constEnd()) return *found;
    const std::int64_t start = Compute(slot * kQuarter);
    m_cache.insert(slot, start);
    return start;
  }

 private:
  std::int64_t Compute(std::int64_t ms) const {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::systemTimeZone());
    const QDate date = local.date();
    const int hour = local.time().hour();
    switch (m_period) {
      case YieldPeriod::Hour:
        return QDateTime(date, QTime(hour, 0), QTimeZone::systemTimeZone()).toMSecsSinceEpoch();
      case YieldPeriod::Day:
        return date.startOfDay(QTimeZone::systemTimeZone()).toMSecsSinceEpoch();
      case YieldPeriod::Shift:
        break;
    }
    // Shifts start at 6, 14 and 22 local time, and hours before 6 belong to the shift that began
    // at 22 the day before. Example: 03:30 gives 22:00 of the previous day, 15:10 gives 14:00 of
    // the same day.
    if (hour < 6) return QDateTime(date.addDays(-1), QTime(22, 0), QTimeZone::systemTimeZone()).toMSecsSinceEpoch();
    const int shiftHour = hour < 14 ? 6 : hour < 22 ? 14 : 22;
    return QDateTime(date, QTime(shiftHour, 0), QTimeZone::systemTimeZone()).toMSecsSinceEpoch();
  }

  YieldPeriod m_period;
  QHash<std::int64_t, std::int64_t> m_cache;
};

// Shares are taken of the total before the list is cut, so with a limit the last cumulative share
// can stay below 1. Example: counts 5, 3 and 2 with limit 2 give shares 0.5 and 0.3, cumulative
// 0.5 and 0.8.
void RankAndShare(std::vector<ParetoEntry>& entries, int limit) {
  std::int64_t total = 0;
  for (const ParetoEntry& entry : entries) total += entry.count;
  std::sort(entries.begin(), entries.end(), [](const ParetoEntry& a, const ParetoEntry& b) {
    if (a.count != b.count) return a.count > b.count;
    // Equal counts order by row, column and channel, so the ranking does not depend on the input
    // order.
    return std::tie(a.row, a.col, a.channel) < std::tie(b.row, b.col, b.channel);
  });
  // A negative limit keeps every entry.
  if (limit >= 0 && entries.size() > static_cast<std::size_t>(limit)) entries.resize(static_cast<std::size_t>(limit));
  std::int64_t running = 0;
  for (ParetoEntry& entry : entries) {
    running += entry.count;
    entry.share = total == 0 ? 0.0 : static_cast<double>(entry.count) / static_cast<double>(total);
    entry.cumulativeShare = total == 0 ? 0.0 : static_cast<double>(running) / static_cast<double>(total);
  }
}

// The mean and deviation are taken in two passes over the values held in memory; Cpk uses the
// limits the caller put into the histogram beforehand.
void FillHistogram(Histogram& histogram, const std::vector<int>& values, int bins) {
  histogram.n = static_cast<int>(values.size());
  if (!values.empty()) {
    double sum = 0;
    for (int value : values) sum += value;
    histogram.mean = sum / static_cast<double>(values.size());
    double squares = 0;
    for (int value : values) squares += (value - histogram.mean) * (value - histogram.mean);
    histogram.stddev = values.size() < 2 ? 0.0 : std::sqrt(squares / static_cast<double>(values.size() - 1));
  }
  histogram.cpk = Cpk(histogram.n, histogram.mean, histogram.stddev, histogram.low, histogram.high);
  // With no values and no limits the histogram stays without bins; with no values but limits the
  // range is the limits alone.
  if (values.empty() && !histogram.low) return;
  // Whole numbers per bin, so every bin holds the same count of possible values; the range covers
  // the values and both limits.
  int lowest = values.empty() ? static_cast<int>(*histogram.low) : *std::min_element(values.begin(), values.end());
  int highest = values.empty() ? static_cast<int>(*histogram.high) : *std::max_element(values.begin(), values.end());
  if (histogram.low) lowest = std::min(lowest, static_cast<int>(*histogram.low));
  if (histogram.high) highest = std::max(highest, static_cast<int>(*histogram.high));
  const int span = highest - lowest + 1;
  // The width is the span over bins rounded up, at least 1, and the bin count follows from it.
  // Example: values 95 to 130 with limits 100 and 200 and 20 bins: range 95 to 200, span 106,
  // width 6, 18 bins starting at 95.
  const int width = std::max(1, (span + std::max(bins, 1) - 1) / std::max(bins, 1));
  histogram.binStart = lowest;
  histogram.binWidth = width;
  histogram.bins.assign(static_cast<std::size_t>((span + width - 1) / width), 0);
  // The range includes the largest value, so no index passes the last bin.
  for (int value : values) ++histogram.bins[static_cast<std::size_t>((value - lowest) / width)];
}

// Every channel of the set's measured cells, lowest Cpk first, then those without one.
std::vector<ChannelCapability> CapabilityTable(const LimitSet& limits, const std::vector<Sums>& sums,
                                               const std::vector<int>& failures) {
  std::vector<ChannelCapability> table;
  for (int row = 0; row < limits.rows; ++row) {
    for (int col = 0; col < limits.cols; ++col) {
      // Unmeasured cells give no rows, though their slots exist in sums and failures.
      if (!limits.Cell(row, col)) continue;
      for (int channel = 0; channel < kChannels; ++channel) {
        // Same layout as FirstChannel: the cell's row-major index times kChannels plus the
        // channel.
        const std::size_t at = static_cast<std::size_t>((row * limits.cols + col) * kChannels + channel);
        ChannelCapability capability;
        capability.key = {row, col, channel};
        capability.n = static_cast<int>(sums[at].n);
        capability.mean = sums[at].Mean();
        capability.stddev = sums[at].Stddev();
        std::tie(capability.low, capability.high) = limits.Limits(capability.key);
        capability.cpk = Cpk(capability.n, capability.mean, capability.stddev, capability.low, capability.high);
        capability.failures = failures[at];
        capability.failureRate = Ratio(capability.failures, capability.n);
        table.push_back(capability);
      }
    }
  }
  // Channels with a Cpk come first, lowest first; stable_sort keeps grid order among equal Cpks
  // and among those without one.
  std::stable_sort(table.begin(), table.end(), [](const ChannelCapability& a, const ChannelCapability& b) {
    if (a.cpk.has_value() != b.cpk.has_value()) return a.cpk.has_value();
    return a.cpk && *a.cpk < *b.cpk;
  });
  return table;
}

// The rest values of one cell as the store's version keeps them.
bool RestsOf(const QByteArray& blob, std::array<std::uint16_t, kChannels>& rests) {
  // A blob of exactly kRestsSize holds bare rests and any other size is read as a full channels
  // blob, so one reader serves both columns RestsSource may select.
  return blob.size() == CellBlob::kRestsSize ? CellBlob::UnpackRests(blob, rests)
                                             : CellBlob::RestsOfChannels(blob, rests);
}
std::optional<std::size_t> FirstChannel(const LimitSet& limits, int row, int col) {
  if (row < 0 || row >= limits.rows || col < 0 || col >= limits.cols) return std::nullopt;
  // Bounds come from the limit set, so rows from a grid larger than the set's are dropped by the
  // callers.
  return static_cast<std::size_t>((row * limits.cols + col) * kChannels);
}

void AddSums(const ChannelSums& total, const LimitSet& limits, std::vector<Sums>& sums, std::vector<int>& failures) {
  for (int row = 0; row < limits.rows; ++row) {
    for (int col = 0; col < limits.cols; ++col) {
      const std::size_t first = *FirstChannel(limits, row, col);
      for (int channel = 0; channel < kChannels; ++channel) {
        const ChannelSums::Channel& at = total.At(row, col, channel);
        Sums& into = sums[first + channel];
        // n grows by the number of records summed, alike for every channel.
        into.n += total.Records();
        into.sum += static_cast<double>(at.sum);
        into.squares += static_cast<double>(at.squares);
        // The three counters, one per Reason, add up to the channel's failures.
        failures[first + channel] += static_cast<int>(at.failures[0] + at.failures[1] + at.failures[2]);
      }
    }
  }
}

// Rows of (row, col, rests blob).
void AddRests(QSqlQuery& cells, const LimitSet& limits, std::vector<Sums>& sums) {
  std::array<std::uint16_t, kChannels> rests{};
  while (cells.next()) {
    const std::optional<std::size_t> first = FirstChannel(limits, cells.value(0).toInt(), cells.value(1).toInt());
    // Rows outside the grid or with an unreadable blob are skipped and add to no n.
    if (!first || !RestsOf(cells.value(2).toByteArray(), rests)) continue;
    for (int channel = 0; channel < kChannels; ++channel) sums[*first + channel].Add(rests[channel]);
  }
}

// Rows of (row, col, channel, count).
void AddFailures(QSqlQuery& failing, const LimitSet& limits, std::vector<int>& failures) {
  while (failing.next()) {
    const std::optional<std::size_t> first = FirstChannel(limits, failing.value(0).toInt(), failing.value(1).toInt());
    const int channel = failing.value(2).toInt();
    // Out-of-grid cells and channels outside 0 to kChannels - 1 are dropped.
    if (first && channel >= 0 && channel < kChannels) failures[*first + channel] += failing.value(3).toInt();
  }
}

}  // namespace

RecordQuery::RecordQuery(QSqlDatabase& db) : m_db(db) {}

std::optional<std::vector<HistoryRow>> RecordQuery::History(const QueryFilter& filter, int limit, QString& error) {
  if (!Ready(error)) return std::nullopt;
  const FilterSql where(filter, QStringLiteral("r"));
  QSqlQuery query(m_db);
  // The newest end comes first, the id breaking ties so equal end times keep one order; a negative
  // limit becomes LIMIT 0 and returns no rows.
  if (!Run(query,
           QStringLiteral("SELECT r.id, r.serial, r.station, r.limits_fingerprint, r.device_id, r.model, r.start_ms, "
                          "r.end_ms, r.verdict, r.ending, r.failure_count, r.rows, r.cols FROM records r WHERE 1 = 1") +
               where.And() + QStringLiteral(" ORDER BY r.end_ms DESC, r.id DESC LIMIT ?"),
           where.Values() + QVariantList{std::max(limit, 0)}, error)) {
    return std::nullopt;
  }
  std::vector<HistoryRow> rows;
  while (query.next()) {
    HistoryRow row;
    row.id = query.value(0).toString();
    row.serial = query.value(1).toString();
    row.station = query.value(2).toString();
    row.fingerprint = query.value(3).toString();
    row.deviceId = query.value(4).toString();
    row.model = query.value(5).toString();
    row.startMs = query.value(6).toLongLong();
    row.endMs = query.value(7).toLongLong();
    // Text the program does not know becomes Incomplete or ProgramClosed instead of failing the
    // whole list.
    row.verdict = RecordText::ToVerdict(query.value(8).toString()).value_or(Verdict::Incomplete);
    row.ending = RecordText::ToEnding(query.value(9).toString()).value_or(Ending::ProgramClosed);
    row.failureCount = query.value(10).toInt();
    row.rows = query.value(11).toInt();
    row.cols = query.value(12).toInt();
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<std::vector<YieldPoint>> RecordQuery::Yield(const QueryFilter& filter, YieldPeriod period,
                                                          QString& error) {
  // Counts each serial as one panel, in the period where its first judged attempt ended:
  // first-pass yield takes that attempt's verdict, final yield the last attempt's. A record
  // without a serial is a panel of its own.
  if (!Ready(error)) return std::nullopt;
  // Every judged attempt of the serials that had one in the period, so the first and last attempt
  // of each are known even when they lie outside it.
  const int others = FilterSql::kSerial | FilterSql::kStation | FilterSql::kFingerprint;
  // Only serial, station and fingerprint narrow the attempts themselves; time picks serials
  // through the subquery and the count lambda.
  const FilterSql outer(filter, QStringLiteral("r"), others);
  QString statement =
      QStringLiteral("SELECT r.serial, r.verdict, r.end_ms FROM records r WHERE 1 = 1") + kJudged + outer.And();
  QVariantList values = outer.Values();
  if (filter.fromMs || filter.toMs) {
    const FilterSql inner(filter, QStringLiteral("s"), others | FilterSql::kTime);
    const FilterSql time(filter, QStringLiteral("r"), FilterSql::kTime);
    // A serial with any judged attempt in the range brings all its attempts; a record without
    // serial comes only when it lies in the range itself.
    statement += QStringLiteral(
                     " AND (r.serial IN (SELECT s.serial FROM records s WHERE s.serial <> '' AND s.verdict IN ('PASS', "
                     "'FAIL')") +
                 inner.And() + QStringLiteral(") OR (r.serial = ''") + time.And() + QStringLiteral("))");
    values += inner.Values();
    values += time.Values();
  }
  // The loop below relies on rows grouped by serial with attempts in start order; empty serials
  // sort first.
  statement += QStringLiteral(" ORDER BY r.serial, r.start_ms, r.id");
  QSqlQuery query(m_db);
  if (!Run(query, statement, values, error)) return std::nullopt;

  std::map<std::int64_t, YieldPoint> points;
  PeriodCutter cutter(period);
  auto count = [&](std::int64_t firstEndMs, bool firstPassed, bool lastPassed) {
    // A panel whose first attempt ended outside the range is dropped, even when later attempts lie
    // inside.
    if ((filter.fromMs && firstEndMs < *filter.fromMs) || (filter.toMs && firstEndMs >= *filter.toMs)) return;
    YieldPoint& point = points[cutter.Start(firstEndMs)];
    ++point.panels;
    point.firstPassPassed += firstPassed;
    point.finalPassed += lastPassed;
  };
  QString serial;
  bool open = false;
  std::int64_t firstEnd = 0;
  bool firstPassed = false;
  bool lastPassed = false;
  while (query.next()) {
    const QString rowSerial = query.value(0).toString();
    const bool passed = query.value(1).toString() == QLatin1String("PASS");
    const std::int64_t endMs = query.value(2).toLongLong();
    if (rowSerial.isEmpty()) {
      count(endMs, passed, passed);
      continue;
    }
    // A new serial closes the previous one. Example: serial A fails at 10:05 and passes at 10:20
    // with hour periods: one panel in the 10:00 point, first-pass 0, final 1.
    if (!open || rowSerial != serial) {
      if (open) count(firstEnd, firstPassed, lastPassed);
      open = true;
      serial = rowSerial;
      firstEnd = endMs;
      firstPassed = passed;
    }
    lastPassed = passed;
  }
  // Flushes the last serial.
  if (open) count(firstEnd, firstPassed, lastPassed);

  std::vector<YieldPoint> result;
  // The map is keyed by period start, so points come in time order; periods without a panel are
  // absent.
  for (auto& [start, point] : points) {
    point.startMs = start;
    point.firstPassYield = Ratio(point.firstPassPassed, point.panels);
    point.finalYield = Ratio(point.finalPassed, point.panels);
    result.push_back(point);
  }
  return result;
}

bool RecordQuery::Ready(QString& error) {
  // The version is read once and kept in m_version; a failed read leaves it unset and is tried
  // again on the next call. Only versions up to Schema::kVersion are accepted.
  if (!m_version) {
    const std::optional<int> version = RecordTables::Version(m_db, error);
    if (!version) return false;
    if (*version == 0) {
      error = QStringLiteral("the database holds no records tables");
      return false;
    }
    if (*version > Schema::kVersion) {
      error = QStringLiteral("its schema version %1 is newer than this program's %2; use a newer program")
                  .arg(*version)
                  .arg(Schema::kVersion);
      return false;
    }
    m_version = *version;
  }
  return true;
}

RecordQuery::Parts RecordQuery::Split(const QueryFilter& filter) const {
  // The sums hold no serial or verdict and exist from version 2 on, so such a filter is read
  // wholly from the records.
  if (m_version < 2 || !filter.serial.isEmpty() || filter.verdict) return {std::nullopt, {filter}};
  const std::int64_t hour = SummaryTables::kPeriodMs;
  QueryFilter whole = filter;
  // fromMs is rounded up to a period start and toMs down, and the partial edges go to the records.
  // Example with hour periods: 09:20 to 12:40 gives sums for 10:00 to 12:00 and records for 09:20
  // to 10:00 and 12:00 to 12:40. An open side stays open on the sums.
  if (filter.fromMs) whole.fromMs = SummaryTables::PeriodOf(*filter.fromMs + hour - 1);
  if (filter.toMs) whole.toMs = SummaryTables::PeriodOf(*filter.toMs);
  // No whole period fits, so nothing is read from the sums.
  if (whole.fromMs && whole.toMs && *whole.fromMs >= *whole.toMs) return {std::nullopt, {filter}};
  Parts parts{whole, {}};
  if (filter.fromMs && *filter.fromMs != *whole.fromMs) {
    QueryFilter before = filter;
    before.toMs = whole.fromMs;
    parts.records.push_back(before);
  }
  if (filter.toMs && *filter.toMs != *whole.toMs) {
    QueryFilter after = filter;
    after.fromMs = whole.toMs;
    parts.records.push_back(after);
  }
  return parts;
}

bool RecordQuery::ReadSums(const QueryFilter& filter, const std::function<void(const ChannelSums&)>& use,
                           QString& error) {
  // period_ms bounds the period starts; station and fingerprint come from FilterSql without an
  // alias, since channel_sums is read alone.
  QString statement = QStringLiteral("SELECT limits_fingerprint, rows, cols, sums FROM channel_sums WHERE 1 = 1");
  QVariantList values;
  if (filter.fromMs) {
    statement += QStringLiteral(" AND period_ms >= ?");
    values << QVariant::fromValue<qint64>(*filter.fromMs);
  }
  if (filter.toMs) {
    statement += QStringLiteral(" AND period_ms < ?");
    values << QVariant::fromValue<qint64>(*filter.toMs);
  }
  const FilterSql others(filter, QString(), FilterSql::kStation | FilterSql::kFingerprint);
  QSqlQuery query(m_db);
  if (!Run(query, statement + others.And(), values + others.Values(), error)) return false;
  while (query.next()) {
    const std::optional<ChannelSums> sums =
        ChannelSums::Unpack(query.value(3).toByteArray(), query.value(1).toInt(), query.value(2).toInt());
    if (!sums) {
      // A damaged blob ends the whole read with an error rather than leaving its period out.
      error = QStringLiteral("the channel sums of the limit set %1 are damaged").arg(query.value(0).toString());
      return false;
    }
    use(*sums);
  }
  return true;
}

// The filter's limit set, or the one most judged records of the filter were tested against; empty
// when no judged record matches.
std::optional<QString> RecordQuery::ChosenFingerprint(const QueryFilter& filter, QString& error) {
  if (!filter.fingerprint.isEmpty()) return filter.fingerprint;
  // Counted from the records: reading the hourly sums for it would fetch every one of them once
  // more, which on the server costs more than the count.
  std::map<QString, std::int64_t> counts;
  const FilterSql where(filter, QStringLiteral("r"));
  QSqlQuery query(m_db);
  if (!Run(query,
           QStringLiteral("SELECT r.limits_fingerprint, count(*) FROM records r WHERE 1 = 1") + kJudged + where.And() +
               QStringLiteral(" GROUP BY r.limits_fingerprint"),
           where.Values(), error)) {
    return std::nullopt;
  }
  while (query.next()) counts[query.value(0).toString()] += query.value(1).toLongLong();
  // Equal counts go to the fingerprint that sorts first, since the map is ordered and only a
  // larger count replaces the choice.
  QString chosen;
  std::int64_t most = 0;
  for (const auto& [fingerprint, count] : counts) {
    if (count > most) {
      most = count;
      chosen = fingerprint;
    }
  }
  return chosen;
}

std::optional<std::vector<ParetoEntry>> RecordQuery::Pareto(const QueryFilter& filter, int limit, QString& error) {
  if (!Ready(error)) return std::nullopt;
  std::map<std::tuple<int, int, int>, ParetoEntry> byChannel;
  // One entry per cell and channel; byReason is indexed by the Reason's value, the same order as
  // the failure counters in the sums.
  auto add = [&](int row, int col, int channel, Reason reason, int n) {
    ParetoEntry& entry = byChannel[{row, col, channel}];
    entry.row = row;
    entry.col = col;
    entry.channel = channel;
    entry.count += n;
    entry.byReason[static_cast<std::size_t>(reason)] += n;
  };
  const Parts parts = Split(filter);
  if (parts.sums) {
    const bool read = ReadSums(
        *parts.sums,
        [&](const ChannelSums& sums) {
          for (int row = 0; row < sums.Rows(); ++row) {
            for (int col = 0; col < sums.Cols(); ++col) {
              for (int channel = 0; channel < kChannels; ++channel) {
                const ChannelSums::Channel& at = sums.At(row, col, channel);
                for (std::size_t reason = 0; reason < at.failures.size(); ++reason) {
                  if (at.failures[reason] != 0) {
                    add(row, col, channel, static_cast<Reason>(reason), static_cast<int>(at.failures[reason]));
                  }
                }
              }
            }
          }
        },
        error);
    if (!read) return std::nullopt;
  }
  for (const QueryFilter& part : parts.records) {
    const FilterSql where(part, QStringLiteral("r"));
    QSqlQuery query(m_db);
    if (!Run(query,
             QStringLiteral("SELECT f.row, f.col, f.channel, f.reason, count(*) FROM record_failures f JOIN records r "
                            "ON r.id = f.record_id WHERE 1 = 1") +
                 kJudged + where.And() + QStringLiteral(" GROUP BY f.row, f.col, f.channel, f.reason"),
             where.Values(), error)) {
      return std::nullopt;
    }
    while (query.next()) {
      // Reason text that RecordText does not know is left out of the counts.
      const std::optional<Reason> reason = RecordText::ToReason(query.value(3).toString());
      if (reason)
        add(query.value(0).toInt(), query.value(1).toInt(), query.value(2).toInt(), *reason, query.value(4).toInt());
    }
  }
  std::vector<ParetoEntry> entries;
  for (auto& [key, entry] : byChannel) entries.push_back(entry);
  RankAndShare(entries, limit);
  return entries;
}

std::optional<std::vector<ParetoEntry>> RecordQuery::CellPareto(const QueryFilter& filter, int limit, QString& error) {
  if (!Ready(error)) return std::nullopt;
  // Counts failed records per cell, not failing channels: a record with three failing channels in
  // one cell adds 1, through FailedRecords in the sums and count(DISTINCT f.record_id) in the
  // records.
  std::map<std::pair<int, int>, int> byCell;
  const Parts parts = Split(filter);
  if (parts.sums) {
    const bool read = ReadSums(
        *parts.sums,
        [&](const ChannelSums& sums) {
          for (int row = 0; row < sums.Rows(); ++row) {
            for (int col = 0; col < sums.Cols(); ++col) {
              if (sums.FailedRecords(row, col) != 0)
                byCell[{row, col}] += static_cast<int>(sums.FailedRecords(row, col));
            }
          }
        },
        error);
    if (!read) return std::nullopt;
  }
  for (const QueryFilter& part : parts.records) {
    const FilterSql where(part, QStringLiteral("r"));
    QSqlQuery query(m_db);
    if (!Run(query,
             QStringLiteral("SELECT f.row, f.col, count(DISTINCT f.record_id) FROM record_failures f JOIN records r ON "
                            "r.id = f.record_id WHERE 1 = 1") +
                 kJudged + where.And() + QStringLiteral(" GROUP BY f.row, f.col"),
             where.Values(), error)) {
      return std::nullopt;
    }
    while (query.next()) byCell[{query.value(0).toInt(), query.value(1).toInt()}] += query.value(2).toInt();
  }
  std::vector<ParetoEntry> entries;
  for (const auto& [cell, count] : byCell) {
    ParetoEntry entry;
    entry.row = cell.first;
    entry.col = cell.second;
    // Channel -1 marks an entry for a whole cell.
    entry.channel = -1;
    entry.count = count;
    entries.push_back(entry);
  }
  RankAndShare(entries, limit);
  return entries;
}

std::optional<std::vector<QString>> RecordQuery::Stations(QString& error) {
  if (!Ready(error)) return std::nullopt;
  QSqlQuery query(m_db);
  // Every station with any record, judged or not; no filter applies.
  if (!Run(query, QStringLiteral("SELECT DISTINCT station FROM records ORDER BY station"), {}, error)) {
    return std::nullopt;
  }
  std::vector<QString> stations;
  while (query.next()) stations.push_back(query.value(0).toString());
  return stations;
}

std::optional<std::vector<QString>> RecordQuery::Fingerprints(const QueryFilter& filter, QString& error) {
  if (!Ready(error)) return std::nullopt;
  const FilterSql where(filter, QStringLiteral("r"));
  QSqlQuery query(m_db);
  // Most used first, counting records of every verdict; equal counts order by fingerprint.
  if (!Run(query,
           QStringLiteral("SELECT r.limits_fingerprint, count(*) AS n FROM records r WHERE 1 = 1") + where.And() +
               QStringLiteral(" GROUP BY r.limits_fingerprint ORDER BY n DESC, r.limits_fingerprint"),
           where.Values(), error)) {
    return std::nullopt;
  }
  std::vector<QString> fingerprints;
  while (query.next()) fingerprints.push_back(query.value(0).toString());
  return fingerprints;
}

// The rest values of judged records, by cell. From version 2 on the narrow table, read in the
// order of cell and time, unless the filter bounds the time on both sides or names a serial:
// then the few records it selects lead, and their cells are found by record (the narrow table
// has no index for that).
QString RecordQuery::RestsSource(const QueryFilter& filter) const {
  const bool narrow = m_version >= 2 && !(filter.fromMs && filter.toMs) && filter.serial.isEmpty();
  // The narrow source's rests column and the wide source's channels column both go through
  // RestsOf, which tells them apart by size.
  return narrow
             ? QStringLiteral(
                   "SELECT x.row, x.col, x.rests FROM record_rests x JOIN records r ON r.id = x.record_id WHERE 1 = 1")
             : QStringLiteral(
                   "SELECT x.row, x.col, x.channels FROM record_cells x JOIN records r ON r.id = x.record_id "
                   "WHERE 1 = 1") +
                   kJudged;
}

std::optional<Histogram> RecordQuery::ChannelHistogram(const QueryFilter& filter, ChannelKey key, int bins,
                                                       QString& error) {
  if (!Ready(error)) return std::nullopt;
  const std::optional<QString> fingerprint = ChosenFingerprint(filter, error);
  if (!fingerprint) return std::nullopt;
  Histogram histogram;
  histogram.key = key;
  histogram.fingerprint = *fingerprint;
  // A filter without judged records or a channel outside 0 to kChannels - 1 gives an empty
  // histogram carrying key and fingerprint, not an error.
  if (fingerprint->isEmpty() || key.channel < 0 || key.channel >= kChannels) return histogram;
  const std::optional<LimitSet> limits = LoadLimitSet(m_db, *fingerprint, error);
  if (!limits) return std::nullopt;
  // A channel the set does not judge gets no limits, so its histogram has no Cpk and its range
  // comes from the values.
  std::tie(histogram.low, histogram.high) = limits->Limits(key);

  QueryFilter chosen = filter;
  chosen.fingerprint = *fingerprint;
  // The time terms on the rests' own end times keep the read within the cell's range of them.
  const FilterSql time(chosen, QStringLiteral("x"), FilterSql::kTime);
  const FilterSql others(chosen, QStringLiteral("r"), FilterSql::kAll & ~FilterSql::kTime);
  QSqlQuery query(m_db);
  // Called with an empty filter, so from version 2 on the narrow table is read whatever times or
  // serial the filter holds.
  if (!Run(query, RestsSource({}) + QStringLiteral(" AND x.row = ? AND x.col = ?") + time.And() + others.And(),
           QVariantList{key.row, key.col} + time.Values() + others.Values(), error)) {
    return std::nullopt;
  }
  std::vector<int> values;
  std::array<std::uint16_t, kChannels> rests{};
  while (query.next()) {
    // Unreadable blobs are skipped; only the chosen channel's value is kept.
    if (RestsOf(query.value(2).toByteArray(), rests)) values.push_back(rests[key.channel]);
  }
  FillHistogram(histogram, values, bins);
  return histogram;
}

std::optional<std::vector<ChannelCapability>> RecordQuery::Capabilities(const QueryFilter& filter, QString& error) {
  if (!Ready(error)) return std::nullopt;
  const std::optional<QString> fingerprint = ChosenFingerprint(filter, error);
  if (!fingerprint) return std::nullopt;
  // No judged record matches the filter, so the table is empty.
  if (fingerprint->isEmpty()) return std::vector<ChannelCapability>{};
  const std::optional<LimitSet> limits = LoadLimitSet(m_db, *fingerprint, error);
  if (!limits) return std::nullopt;
  QueryFilter chosen = filter;
  chosen.fingerprint = *fingerprint;

  // One slot per channel of every cell in the set, measured or not, laid out as FirstChannel
  // computes.
  const std::size_t count = limits->cells.size() * kChannels;
  std::vector<Sums> sums(count);
  std::vector<int> failures(count, 0);
  const Parts parts = Split(chosen);
  if (parts.sums) {
    // All whole periods are merged into one ChannelSums of the set's grid first, then spread into
    // the per-channel slots by AddSums.
    ChannelSums total(limits->rows, limits->cols);
    if (!ReadSums(
            *parts.sums, [&](const ChannelSums& part) { total.Merge(part); }, error))
      return std::nullopt;
    AddSums(total, *limits, sums, failures);
  }
  for (const QueryFilter& part : parts.records) {
    const FilterSql where(part, QStringLiteral("r"));
    QSqlQuery cells(m_db);
    // The edges add each record's rests and failures to the same slots, so n, mean, stddev and
    // failure rate cover both sources.
    if (!Run(cells, RestsSource(part) + where.And(), where.Values(), error)) return std::nullopt;
    AddRests(cells, *limits, sums);
    QSqlQuery failing(m_db);
    if (!Run(failing,
             QStringLiteral("SELECT f.row, f.col, f.channel, count(*) FROM record_failures f JOIN records r ON r.id = "
                            "f.record_id WHERE 1 = 1") +
                 kJudged + where.And() + QStringLiteral(" GROUP BY f.row, f.col, f.channel"),
             where.Values(), error)) {
      return std::nullopt;
    }
    AddFailures(failing, *limits, failures);
  }
  return CapabilityTable(*limits, sums, failures);
}

}  // namespace records
