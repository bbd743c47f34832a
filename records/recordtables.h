#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <span>

#include "records/record.h"

// Reads and writes records in the tables of records/schema.h through an open connection of
// either driver, so the station's file and the line's server store a record the same way.
//
// Each call uses the connection it is given; a connection belongs to the thread that opened it.
namespace records {

class RecordTables {
 public:
  // Brings the tables to Schema::kVersion. Refuses (false, `error` set, nothing written) a
  // store of a newer version. Each migration step is one transaction.
  static bool Migrate(QSqlDatabase& db, QString& error);
  // Inside the caller's transaction: the statements of migration step `step` (from version
  // `step` to `step` + 1) and, for the step to version 2, the backfill of the new tables.
  static bool RunMigrationStep(QSqlDatabase& db, int step, QString& error);
  // The store's schema version; 0 without the version table; nullopt (with `error`) when it
  // cannot be read.
  static std::optional<int> Version(QSqlDatabase& db, QString& error);

  // Inserts the record with its limit set, cells and failures, and its share of the tables kept
  // for the engineer's queries (SummaryTables), in one transaction. A record
  // whose id is already stored is left as it is and counts as written (the server receives a
  // record again after a lost acknowledgement).
  static bool Insert(QSqlDatabase& db, const Record& record, QString& error);
  // Several records in one transaction (filling a store in bulk); all or none are written.
  static bool InsertBatch(QSqlDatabase& db, std::span<const Record> records, QString& error);

  // The record with this id; nullopt when there is none or (with `error` set) on a failure.
  static std::optional<Record> Load(QSqlDatabase& db, const QString& id, QString& error);
};

}  // namespace records
