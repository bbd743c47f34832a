/*
 * Stores and loads records in the shared tables. A write first checks each record's cell count and
 * limits fingerprint, then, in one transaction, inserts the limit set (shared by fingerprint), the
 * record's head row, its cells, its failures and its summary rows. A load reads the head row,
 * fills the cell grid from the stored limit set, lays the stored cells over it and appends the
 * failures. Migration reads the stored version and runs each missing step in its own transaction
 * together with the version update, so an interrupted upgrade resumes after the last finished
 * step. Every helper reports its failure through the caller's error text.
 */
#include "records/recordtables.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "records/cellblob.h"
#include "records/recordtext.h"
#include "records/schema.h"
#include "records/summarytables.h"

#include "records/querysteps.h"

namespace records {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

using querysteps::Exec;
using querysteps::Prepare;

// Runs a statement with no bound values, such as the schema and version statements, and puts the
// driver's message in `error`.
bool RunPlain(QSqlDatabase& db, const QString& statement, QString& error) {
  QSqlQuery query(db);
  if (query.exec(statement)) return true;
  error = query.lastError().text();
  return false;
}

// Runs `work` in one transaction; rolls back when it fails.
template <typename Work>
bool InTransaction(QSqlDatabase& db, QString& error, Work work) {
  if (!db.transaction()) {
    error = db.lastError().text();
    return false;
  }
  // Commit is tried only after the work succeeded; a failed commit also ends in the rollback
  // below.
  if (work() && db.commit()) return true;
  // A message set by the work is kept; only a failure without one, such as a refused commit, takes
  // the connection's error.
  if (error.isEmpty()) error = db.lastError().text();
  db.rollback();
  return false;
}

// A limit set is stored once under its fingerprint and shared by every record that names it,
// so a record whose fingerprint is not that of its own limits would give other records wrong
// limits; and its cells must be its layout's.
bool IsWhole(const Record& record, QString& error) {
  // Negative rows or columns are clamped to 0 before multiplying so they cannot wrap to a huge
  // unsigned count; a 4 x 6 layout needs exactly 24 cells.
  const std::size_t cells = static_cast<std::size_t>(std::max(record.rows, 0)) * static_cast<std::size_t>(std::max(record.cols, 0));
  if (record.rows <= 0 || record.cols <= 0 || record.cells.size() != cells) {
    error = QStringLiteral("the record %1 has %2 cells for a layout of %3 x %4")
                .arg(Text(record.id)).arg(record.cells.size()).arg(record.rows).arg(record.cols);
    return false;
  }
  // The fingerprint is recomputed from the packed limits of the record's own cells and must equal
  // the one it carries.
  if (CellBlob::Fingerprint(CellBlob::PackLimits(record.rows, record.cols, record.cells)) != record.limitsFingerprint) {
    error = QStringLiteral("the record %1 names limits it does not hold").arg(Text(record.id));
    return false;
  }
  return true;
}

// A set already stored under the same fingerprint is kept as it is, so records that share limits
// add no second copy.
bool InsertLimits(QSqlDatabase& db, const Record& record, QString& error) {
  QSqlQuery query(db);
  return Prepare(query,
                 QStringLiteral("INSERT INTO limit_sets (fingerprint, rows, cols, cells) VALUES (?, ?, ?, ?) "
                                "ON CONFLICT (fingerprint) DO NOTHING"),
                 error) &&
         Exec(query,
              {Text(record.limitsFingerprint), record.rows, record.cols,
               CellBlob::PackLimits(record.rows, record.cols, record.cells)},
              error);
}

// False with an empty `error` when the id is already stored.
bool InsertHead(QSqlDatabase& db, const Record& record, QString& error) {
  QSqlQuery query(db);
  const bool done =
      Prepare(query,
              QStringLiteral("INSERT INTO records (id, serial, station, device_id, model, firmware, rows, cols, "
                             "limits_fingerprint, start_ms, end_ms, ending, indication, verdict, "
                             "no_reading_cycles, failure_count) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO NOTHING"),
              error) &&
      Exec(query,
           {Text(record.id), Text(record.serial), Text(record.station), Text(record.deviceId), Text(record.model),
            Text(record.firmware), record.rows, record.cols, Text(record.limitsFingerprint),
            QVariant::fromValue<qint64>(record.startMs), QVariant::fromValue<qint64>(record.endMs),
            RecordText::FromEnding(record.ending), record.indication, RecordText::FromVerdict(record.verdict),
            record.noReadingCycles, static_cast<int>(record.failures.size())},
           error);
  // The affected-row count tells a duplicate id (zero rows from ON CONFLICT DO NOTHING) apart from
  // a newly inserted record.
  return done && query.numRowsAffected() != 0;
}

bool InsertCells(QSqlDatabase& db, const Record& record, QString& error) {
  QSqlQuery query(db);
  if (!Prepare(query,
               QStringLiteral("INSERT INTO record_cells (record_id, row, col, measured, verdict, channels) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               error)) {
    return false;
  }
  // The statement is prepared once and executed again for each cell with that cell's values.
  for (const CellResult& cell : record.cells) {
    if (!Exec(query,
              {Text(record.id), cell.row, cell.col, cell.measured, cell.verdict,
               CellBlob::PackChannels(cell.channels)},
              error)) {
      return false;
    }
  }
  return true;
}

bool InsertFailures(QSqlDatabase& db, const Record& record, QString& error) {
  QSqlQuery query(db);
  if (!Prepare(query,
               QStringLiteral("INSERT INTO record_failures (record_id, row, col, channel, reason) "
                              "VALUES (?, ?, ?, ?, ?)"),
               error)) {
    return false;
  }
  for (const Failure& failure : record.failures) {
    if (!Exec(query,
              {Text(record.id), failure.row, failure.col, failure.channel, RecordText::FromReason(failure.reason)},
              error)) {
      return false;
    }
  }
  return true;
}

bool LoadCells(QSqlDatabase& db, Record& record, QString& error) {
  QSqlQuery limits(db);
  if (!Prepare(limits, QStringLiteral("SELECT cells FROM limit_sets WHERE fingerprint = ?"), error) ||
      !Exec(limits, {Text(record.limitsFingerprint)}, error)) {
    return false;
  }
  // UnpackLimits is given the record's rows, columns and cells to fill from the stored blob; a
  // missing limit set and a blob it rejects both give the same message.
  if (!limits.next() || !CellBlob::UnpackLimits(limits.value(0).toByteArray(), record.rows, record.cols, record.cells)) {
    error = QStringLiteral("the limit set %1 of record %2 is missing or damaged")
                .arg(Text(record.limitsFingerprint), Text(record.id));
    return false;
  }
  QSqlQuery cells(db);
  if (!Prepare(cells, QStringLiteral("SELECT row, col, measured, verdict, channels FROM record_cells WHERE record_id = ?"),
               error) ||
      !Exec(cells, {Text(record.id)}, error)) {
    return false;
  }
  while (cells.next()) {
    const int row = cells.value(0).toInt();
    const int col = cells.value(1).toInt();
    // A stored cell outside the layout is skipped rather than indexing past the grid.
    if (row < 0 || row >= record.rows || col < 0 || col >= record.cols) continue;
    // Row-major index: in a 2 x 3 layout, cell (1, 2) is 1 * 3 + 2 = 5.
    CellResult& cell = record.cells[static_cast<std::size_t>(row * record.cols + col)];
    cell.measured = cells.value(2).toBool();
    cell.verdict = cells.value(3).toInt();
    if (!CellBlob::UnpackChannels(cells.value(4).toByteArray(), cell.channels)) {
      error = QStringLiteral("the channels of cell (%1, %2) of record %3 are damaged").arg(row).arg(col).arg(Text(record.id));
      return false;
    }
  }
  return true;
}

bool LoadFailures(QSqlDatabase& db, Record& record, QString& error) {
  QSqlQuery query(db);
  if (!Prepare(query,
               QStringLiteral("SELECT row, col, channel, reason FROM record_failures WHERE record_id = ? "
                              "ORDER BY row, col, channel"),
               error) ||
      !Exec(query, {Text(record.id)}, error)) {
    return false;
  }
  while (query.next()) {
    // A reason text this program does not know is dropped, so that failure is absent from the
    // loaded record.
    const std::optional<Reason> reason = RecordText::ToReason(query.value(3).toString());
    if (!reason) continue;
    record.failures.push_back({query.value(0).toInt(), query.value(1).toInt(), query.value(2).toInt(), *reason});
  }
  return true;
}

}  // namespace

std::optional<int> RecordTables::Version(QSqlDatabase& db, QString& error) {
  // When the connection reports an error, the missing table is taken as a failed listing rather
  // than as version 0.
  if (!db.tables().contains(QStringLiteral("schema_version"))) {
    const QSqlError tablesError = db.lastError();
    if (tablesError.isValid()) {
      error = tablesError.text();
      return std::nullopt;
    }
    return 0;
  }
  QSqlQuery query(db);
  if (!query.exec(Schema::VersionQuery())) {
    error = query.lastError().text();
    return std::nullopt;
  }
  // max() over an empty table yields NULL, which toInt() reads as 0.
  return query.next() ? query.value(0).toInt() : 0;
}

bool RecordTables::Migrate(QSqlDatabase& db, QString& error) {
  const std::optional<int> version = Version(db, error);
  if (!version) return false;
  // Checked before anything runs, so a newer store is left unchanged.
  if (*version > Schema::kVersion) {
    error = QStringLiteral("its schema version %1 is newer than this program's %2; use a newer program")
                .arg(*version)
                .arg(Schema::kVersion);
    return false;
  }
  // Checked once before any transaction, so an unsupported driver writes nothing.
  const QList<QStringList> steps = Schema::MigrationSteps(db.driverName());
  if (steps.isEmpty()) {
    error = QStringLiteral("the database driver %1 is not supported").arg(db.driverName());
    return false;
  }
  // A store at version 1 runs only step 1, which ends with schema_version set to 2; a new file at
  // 0 runs steps 0 and 1 in two transactions.
  for (int step = *version; step < Schema::kVersion; ++step) {
    const bool done = InTransaction(db, error, [&] {
      if (!RunMigrationStep(db, step, error)) return false;
      for (const QString& statement : Schema::SetVersionStatements(step + 1)) {
        if (!RunPlain(db, statement, error)) return false;
      }
      return true;
    });
    if (!done) return false;
  }
  return true;
}

bool RecordTables::RunMigrationStep(QSqlDatabase& db, int step, QString& error) {
  const QList<QStringList> steps = Schema::MigrationSteps(db.driverName());
  if (step < 0 || step >= steps.size()) {
    error = QStringLiteral("no migration step %1 for the driver %2").arg(step).arg(db.driverName());
    return false;
  }
  for (const QString& statement : steps.at(step)) {
    if (!RunPlain(db, statement, error)) return false;
  }
  // Only the step to version 2 adds the backfill; every other step succeeds once its statements
  // have run.
  return step != 1 || SummaryTables::Backfill(db, error);
}

bool RecordTables::Insert(QSqlDatabase& db, const Record& record, QString& error) {
  return InsertBatch(db, std::span<const Record>(&record, 1), error);
}

bool RecordTables::InsertBatch(QSqlDatabase& db, std::span<const Record> records, QString& error) {
  // Cleared first because an empty `error` after a failed head insert is read below as an id
  // already stored.
  error.clear();
  for (const Record& record : records) {
    // Every record is checked before the transaction starts, so one bad record in a batch writes
    // nothing.
    if (!IsWhole(record, error)) return false;
  }
  return InTransaction(db, error, [&] {
    for (const Record& record : records) {
      if (!InsertLimits(db, record, error)) return false;
      if (!InsertHead(db, record, error)) {
        if (error.isEmpty()) continue;  // already stored: nothing more to add
        return false;
      }
      // Cells, failures and summary rows are added only for a record inserted now, so a record
      // received again is not counted twice.
      if (!InsertCells(db, record, error) || !InsertFailures(db, record, error) ||
          !SummaryTables::Add(db, record, error)) {
        return false;
      }
    }
    return true;
  });
}

std::optional<Record> RecordTables::Load(QSqlDatabase& db, const QString& id, QString& error) {
  error.clear();
  QSqlQuery query(db);
  if (!Prepare(query,
               QStringLiteral("SELECT serial, station, device_id, model, firmware, rows, cols, limits_fingerprint, "
                              "start_ms, end_ms, ending, indication, verdict, no_reading_cycles "
                              "FROM records WHERE id = ?"),
               error) ||
      !Exec(query, {id}, error) || !query.next()) {
    // No row for the id gives nullopt with `error` still empty, which tells 'no such record' apart
    // from a failure.
    return std::nullopt;
  }
  Record record;
  record.id = id.toStdString();
  record.serial = query.value(0).toString().toStdString();
  record.station = query.value(1).toString().toStdString();
  record.deviceId = query.value(2).toString().toStdString();
  record.model = query.value(3).toString().toStdString();
  record.firmware = query.value(4).toString().toStdString();
  record.rows = query.value(5).toInt();
  record.cols = query.value(6).toInt();
  record.limitsFingerprint = query.value(7).toString().toStdString();
  record.startMs = query.value(8).toLongLong();
  record.endMs = query.value(9).toLongLong();
  // An ending or verdict text this program does not know falls back to ProgramClosed or Incomplete
  // instead of failing the load.
  record.ending = RecordText::ToEnding(query.value(10).toString()).value_or(Ending::ProgramClosed);
  record.indication = query.value(11).toBool();
  record.verdict = RecordText::ToVerdict(query.value(12).toString()).value_or(Verdict::Incomplete);
  record.noReadingCycles = query.value(13).toInt();
  // Releases the head row's result before the cell and failure queries run on the same connection.
  query.finish();
  if (!LoadCells(db, record, error) || !LoadFailures(db, record, error)) return std::nullopt;
  return record;
}

}  // namespace records
