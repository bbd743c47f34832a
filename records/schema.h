#pragma once

#include <QString>
#include <QStringList>
#include <QList>

// The records' tables, the same for the station's SQLite file and the line's PostgreSQL server,
// so that export and summaries run the same queries on either. Only the column types differ by
// driver ("QSQLITE" or "QPSQL"); the station's file adds `sent_at_ms` for its outbox.
//
// Pure functions: callable from any thread.
namespace records {

class Schema {
 public:
  // The version this program writes. A store of a newer version is refused.
  static constexpr int kVersion = 2;

  static bool SupportsDriver(const QString& driver);

  // Step i brings a store from version i to version i + 1 (version 0: no tables yet). Each
  // step's statements run in one transaction together with the update of `schema_version`;
  // step 1 (to version 2) also fills the new tables from the records stored before
  // (SummaryTables::Backfill).
  // Empty for a driver that SupportsDriver() refuses.
  static QList<QStringList> MigrationSteps(const QString& driver);

  // The statement that reads the version; a store without the table is at version 0.
  static QString VersionQuery();
  // Sets the one row of `schema_version` to `version` (bind nothing; the number is inlined).
  static QStringList SetVersionStatements(int version);
};

}  // namespace records
