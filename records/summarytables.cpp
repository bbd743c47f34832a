/*
 * Keeps record_rests and channel_sums in step with the judged records. Add writes one record's
 * per-cell rests and merges its sums into the row for its hour, station and limit set. Backfill
 * first reads every stored PASS or FAIL record, grouping their ChannelSums in a map by SumsKey. It
 * then reads their cells and failures in batches and writes each key's sums once at the end. Both
 * paths end in AddSums.
 */
#include "records/summarytables.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <map>
#include <tuple>

#include "records/cellblob.h"
#include "records/channelsums.h"
#include "records/recordtext.h"

#include "records/querysteps.h"

namespace records {
namespace {

// Records added per round of the backfill: their cells are held in memory meanwhile.
constexpr int kBackfillBatch = 256;

// The tuple ordering lets std::map gather all records of one hour, station and limit set under a
// single ChannelSums.
struct SumsKey {
  std::int64_t periodMs;
  QString station;
  QString fingerprint;
  bool operator<(const SumsKey& other) const {
    return std::tie(periodMs, station, fingerprint) < std::tie(other.periodMs, other.station, other.fingerprint);
  }
};

using querysteps::Exec;
using querysteps::Prepare;

QVariant Ms(std::int64_t ms) { return QVariant::fromValue<qint64>(ms); }

bool InsertRests(QSqlQuery& insert, int row, int col, std::int64_t endMs, const QString& id, const QByteArray& rests,
                 QString& error) {
  return Exec(insert, {row, col, Ms(endMs), id, rests}, error);
}

bool PrepareRests(QSqlQuery& insert, QString& error) {
  return Prepare(insert,
                 QStringLiteral("INSERT INTO record_rests (row, col, end_ms, record_id, rests) VALUES (?, ?, ?, ?, ?)"),
                 error);
}

// Adds `delta` to the row of `key`, creating it when missing. PostgreSQL locks the row, so two
// connections adding to the same hour do not lose each other's sums.
bool AddSums(QSqlDatabase& db, const SumsKey& key, const ChannelSums& delta, QString& error) {
  // The same three key values are bound after the insert's leading columns, as the whole select
  // filter, and after the update's new sums, matching each statement's placeholder order.
  const QVariantList where = {Ms(key.periodMs), key.station, key.fingerprint};
  QSqlQuery insert(db);
  if (!Prepare(
          insert,
          QStringLiteral("INSERT INTO channel_sums (period_ms, station, limits_fingerprint, rows, cols, sums) VALUES "
                         "(?, ?, ?, ?, ?, ?) ON CONFLICT (period_ms, station, limits_fingerprint) DO NOTHING"),
          error) ||
      !Exec(insert, where + QVariantList{delta.Rows(), delta.Cols(), delta.Pack()}, error)) {
    return false;
  }
  // One affected row means the insert created the row with delta as its sums. Zero means the key
  // existed and ON CONFLICT skipped it, so the stored sums are merged instead.
  if (insert.numRowsAffected() == 1) return true;
  // FOR UPDATE is appended only on the QPSQL driver; on any other driver the select runs without
  // it.
  const bool server = db.driverName() == QLatin1String("QPSQL");
  QSqlQuery select(db);
  if (!Prepare(select,
               QStringLiteral(
                   "SELECT sums FROM channel_sums WHERE period_ms = ? AND station = ? AND limits_fingerprint = ?") +
                   (server ? QStringLiteral(" FOR UPDATE") : QString()),
               error) ||
      !Exec(select, where, error)) {
    return false;
  }
  std::optional<ChannelSums> sums =
      select.next() ? ChannelSums::Unpack(select.value(0).toByteArray(), delta.Rows(), delta.Cols()) : std::nullopt;
  // A key row that cannot be read back, or whose blob Unpack rejects for delta's rows and cols,
  // fails the whole call.
  if (!sums) {
    error = QStringLiteral("the channel sums of %1 are damaged").arg(key.fingerprint);
    return false;
  }
  // Ends the select before the update runs on the same connection.
  select.finish();
  sums->Merge(delta);
  QSqlQuery update(db);
  return Prepare(update,
                 QStringLiteral(
                     "UPDATE channel_sums SET sums = ? WHERE period_ms = ? AND station = ? AND limits_fingerprint = ?"),
                 error) &&
         Exec(update, QVariantList{sums->Pack()} + where, error);
}

// sums points at a value inside Backfill's std::map. Map nodes keep their address when later keys
// are inserted, so the pointer stays valid.
struct StoredRecord {
  QString id;
  std::int64_t endMs = 0;
  ChannelSums* sums = nullptr;
};

// One batch of the backfill: the records' cells into record_rests and their sums, then their
// failures. Each query is read to its end before the next statement runs on the connection.
bool BackfillBatch(QSqlDatabase& db, const std::vector<StoredRecord>& batch, QString& error) {
  QHash<QString, const StoredRecord*> byId;
  QStringList marks;
  QVariantList ids;
  for (const StoredRecord& record : batch) {
    byId.insert(record.id, &record);
    marks << QStringLiteral("?");
    ids << record.id;
  }
  // One placeholder per record: a batch of 3 gives " IN (?,?,?)", bound from ids in the same
  // order.
  const QString in = QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
  struct CellRow {
    const StoredRecord* record;
    int row, col;
    QByteArray channels;
  };
  std::vector<CellRow> cells;
  {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!Prepare(query, QStringLiteral("SELECT record_id, row, col, channels FROM record_cells WHERE record_id") + in,
                 error) ||
        !Exec(query, ids, error)) {
      return false;
    }
    while (query.next()) {
      cells.push_back({byId.value(query.value(0).toString()), query.value(1).toInt(), query.value(2).toInt(),
                       query.value(3).toByteArray()});
    }
  }
  QSqlQuery insert(db);
  if (!PrepareRests(insert, error)) return false;
  std::array<std::uint16_t, verdict::kChannels> rests{};
  for (const CellRow& cell : cells) {
    // Cells whose record_id is not in this batch, or whose channel blob RestsOfChannels refuses,
    // add neither a rests row nor sums.
    if (!cell.record || !CellBlob::RestsOfChannels(cell.channels, rests)) continue;
    if (!InsertRests(insert, cell.row, cell.col, cell.record->endMs, cell.record->id, CellBlob::PackRests(rests),
                     error)) {
      return false;
    }
    cell.record->sums->AddRests(cell.row, cell.col, rests);
  }
  QSqlQuery failures(db);
  failures.setForwardOnly(true);
  if (!Prepare(failures,
               QStringLiteral("SELECT record_id, row, col, channel, reason FROM record_failures WHERE record_id") + in +
                   QStringLiteral(" ORDER BY record_id, row, col"),
               error) ||
      !Exec(failures, ids, error)) {
    return false;
  }
  QString lastId;
  std::pair<int, int> lastCell{-1, -1};
  while (failures.next()) {
    const StoredRecord* record = byId.value(failures.value(0).toString());
    const std::optional<Reason> reason = RecordText::ToReason(failures.value(4).toString());
    if (!record || !reason) continue;
    const int row = failures.value(1).toInt();
    const int col = failures.value(2).toInt();
    record->sums->AddFailure(row, col, failures.value(3).toInt(), *reason);
    // The ORDER BY keeps a cell's failures adjacent, so AddFailure counts each failure row while
    // AddFailedCell counts each cell once. For example, two failing channels in cell (2,3) give
    // two failures and one failed cell.
    if (record->id != lastId || lastCell != std::pair{row, col}) record->sums->AddFailedCell(row, col);
    lastId = record->id;
    lastCell = {row, col};
  }
  return true;
}

}  // namespace

// Floors toward minus infinity: endMs 5,400,000 gives 3,600,000. endMs -1 gives (-1 - 3,600,000 +
// 1) / 3,600,000 = -1, so -3,600,000, where plain division would truncate to 0.
std::int64_t SummaryTables::PeriodOf(std::int64_t endMs) {
  const std::int64_t period = endMs >= 0 ? endMs / kPeriodMs : (endMs - kPeriodMs + 1) / kPeriodMs;
  return period * kPeriodMs;
}

bool SummaryTables::Add(QSqlDatabase& db, const Record& record, QString& error) {
  // An INCOMPLETE record succeeds while writing nothing.
  if (record.verdict == Verdict::Incomplete) return true;
  const QString id = QString::fromStdString(record.id);
  QSqlQuery insert(db);
  if (!PrepareRests(insert, error)) return false;
  std::array<std::uint16_t, verdict::kChannels> rests{};
  for (const CellResult& cell : record.cells) {
    for (int k = 0; k < verdict::kChannels; ++k) rests[k] = cell.channels[k].rest;
    if (!InsertRests(insert, cell.row, cell.col, record.endMs, id, CellBlob::PackRests(rests), error)) {
      return false;
    }
  }
  ChannelSums sums(record.rows, record.cols);
  sums.AddRecord(record);
  return AddSums(db,
                 {PeriodOf(record.endMs), QString::fromStdString(record.station),
                  QString::fromStdString(record.limitsFingerprint)},
                 sums, error);
}

bool SummaryTables::Backfill(QSqlDatabase& db, QString& error) {
  std::map<SumsKey, ChannelSums> sums;
  std::vector<StoredRecord> records;
  {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, end_ms, station, limits_fingerprint, rows, cols FROM records WHERE "
                                   "verdict IN ('PASS', 'FAIL')"))) {
      error = query.lastError().text();
      return false;
    }
    while (query.next()) {
      const std::int64_t endMs = query.value(1).toLongLong();
      const SumsKey key{PeriodOf(endMs), query.value(2).toString(), query.value(3).toString()};
      // The ChannelSums is built from the first record's rows and cols only when its key is new.
      // Later records of that key reuse it, and AddRecords(1) counts each one.
      auto found = sums.try_emplace(key, query.value(4).toInt(), query.value(5).toInt()).first;
      found->second.AddRecords(1);
      records.push_back({query.value(0).toString(), endMs, &found->second});
    }
  }
  // 600 records run as [0,256), [256,512) and [512,600). The first batch that fails stops the
  // backfill with its error.
  for (std::size_t start = 0; start < records.size(); start += kBackfillBatch) {
    const std::size_t end = std::min(records.size(), start + kBackfillBatch);
    if (!BackfillBatch(
            db,
            {records.begin() + static_cast<std::ptrdiff_t>(start), records.begin() + static_cast<std::ptrdiff_t>(end)},
            error)) {
      return false;
    }
  }
  // Each key's sums are written only after every batch has added to them, so every key costs one
  // AddSums.
  for (const auto& [key, delta] : sums) {
    if (!AddSums(db, key, delta, error)) return false;
  }
  return true;
}

}  // namespace records
