#include "records/schema.h"

namespace records {
namespace {

// Column types that differ between the two drivers.
struct Types {
  QString bigint;
  QString boolean;
  QString blob;
};

Types TypesFor(const QString& driver) {
  if (driver == QLatin1String("QPSQL")) return {QStringLiteral("bigint"), QStringLiteral("boolean"), QStringLiteral("bytea")};
  return {QStringLiteral("INTEGER"), QStringLiteral("INTEGER"), QStringLiteral("BLOB")};
}

QStringList VersionOneStatements(const QString& driver) {
  const Types t = TypesFor(driver);
  const bool station = driver == QLatin1String("QSQLITE");
  QStringList statements;
  statements << QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)");
  statements << QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS limit_sets ("
                    "fingerprint text PRIMARY KEY, rows integer NOT NULL, cols integer NOT NULL, "
                    "cells %1 NOT NULL)")
                    .arg(t.blob);
  statements << QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS records ("
                    "id text PRIMARY KEY, serial text NOT NULL, station text NOT NULL, "
                    "device_id text NOT NULL, model text NOT NULL, firmware text NOT NULL, "
                    "rows integer NOT NULL, cols integer NOT NULL, "
                    "limits_fingerprint text NOT NULL REFERENCES limit_sets(fingerprint), "
                    "start_ms %1 NOT NULL, end_ms %1 NOT NULL, ending text NOT NULL, "
                    "indication %2 NOT NULL, verdict text NOT NULL, "
                    "no_reading_cycles integer NOT NULL, failure_count integer NOT NULL%3)")
                    .arg(t.bigint, t.boolean, station ? QStringLiteral(", sent_at_ms INTEGER") : QString());
  statements << QStringLiteral("CREATE INDEX IF NOT EXISTS records_end ON records (end_ms)");
  statements << QStringLiteral("CREATE INDEX IF NOT EXISTS records_serial ON records (serial, start_ms)");
  statements << QStringLiteral("CREATE INDEX IF NOT EXISTS records_station ON records (station, end_ms)");
  statements << QStringLiteral("CREATE INDEX IF NOT EXISTS records_verdict ON records (verdict, end_ms)");
  if (station) {
    // The outbox reads the unsent records oldest first; a partial index stays small.
    statements << QStringLiteral(
        "CREATE INDEX IF NOT EXISTS records_unsent ON records (end_ms) WHERE sent_at_ms IS NULL");
  }
  statements << QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS record_cells ("
                    "record_id text NOT NULL REFERENCES records(id), row integer NOT NULL, "
                    "col integer NOT NULL, measured %1 NOT NULL, verdict integer NOT NULL, "
                    "channels %2 NOT NULL, PRIMARY KEY (record_id, row, col))")
                    .arg(t.boolean, t.blob);
  statements << QStringLiteral(
      "CREATE TABLE IF NOT EXISTS record_failures ("
      "record_id text NOT NULL REFERENCES records(id), row integer NOT NULL, col integer NOT NULL, "
      "channel integer NOT NULL, reason text NOT NULL)");
  statements << QStringLiteral("CREATE INDEX IF NOT EXISTS record_failures_record ON record_failures (record_id)");
  statements << QStringLiteral("CREATE INDEX IF NOT EXISTS record_failures_channel ON record_failures (row, col, channel)");
  return statements;
}

// Kept as records are written, so the engineer's queries read neither every channel of every
// record nor every cell: the rest values of each cell clustered by cell and time (a histogram
// reads one cell's range), and per hour, station and limit set the sums of each channel's rest
// values and squares with its failures per reason (capabilities, Pareto and the panel map add
// up a few hundred rows).
QStringList VersionTwoStatements(const QString& driver) {
  const Types t = TypesFor(driver);
  const bool sqlite = driver == QLatin1String("QSQLITE");
  QStringList statements;
  // SQLite stores a table without rowid in the order of its key; PostgreSQL answers from the
  // index alone once the table has been vacuumed (autovacuum does that for added rows).
  statements << QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS record_rests ("
                    "row integer NOT NULL, col integer NOT NULL, end_ms %1 NOT NULL, "
                    "record_id text NOT NULL REFERENCES records(id), rests %2 NOT NULL, "
                    "PRIMARY KEY (row, col, end_ms, record_id)%3)%4")
                    .arg(t.bigint, t.blob, sqlite ? QString() : QStringLiteral(" INCLUDE (rests)"),
                         sqlite ? QStringLiteral(" WITHOUT ROWID") : QString());
  statements << QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS channel_sums ("
                    "period_ms %1 NOT NULL, station text NOT NULL, "
                    "limits_fingerprint text NOT NULL REFERENCES limit_sets(fingerprint), "
                    "rows integer NOT NULL, cols integer NOT NULL, sums %2 NOT NULL, "
                    "PRIMARY KEY (period_ms, station, limits_fingerprint))")
                    .arg(t.bigint, t.blob);
  return statements;
}

}  // namespace

bool Schema::SupportsDriver(const QString& driver) {
  return driver == QLatin1String("QSQLITE") || driver == QLatin1String("QPSQL");
}

QList<QStringList> Schema::MigrationSteps(const QString& driver) {
  if (!SupportsDriver(driver)) return {};
  return {VersionOneStatements(driver), VersionTwoStatements(driver)};
}

QString Schema::VersionQuery() { return QStringLiteral("SELECT max(version) FROM schema_version"); }

QStringList Schema::SetVersionStatements(int version) {
  return {QStringLiteral("DELETE FROM schema_version"),
          QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)").arg(version)};
}

}  // namespace records
