/*
 * Sets up PostgreSQL row-level security so that a station's login sees and adds only rows of its
 * own records, and grants the station role its table rights. Statements returns every statement in
 * order: policies on records, the same parent-record check on its three part tables, policies on
 * channel_sums, and finally the grants.
 */
#include "records/serveraccess.h"

namespace records {
namespace {

// A cell or failure row belongs to the station whose record it is part of.
QStringList OwnRowsOfRecordPart(const QString& table) {
  // Correlated to the part table's record_id. A part row passes only when its records row already
  // names current_user as station, so a record's head must be inserted before its cells, failures
  // or rests.
  const QString own = QStringLiteral(
      "EXISTS (SELECT 1 FROM records r WHERE r.id = record_id AND r.station = current_user)");
  return {QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(table),
          QStringLiteral("DROP POLICY IF EXISTS station_reads_own ON %1").arg(table),
          QStringLiteral("CREATE POLICY station_reads_own ON %1 FOR SELECT USING (%2)").arg(table, own),
          QStringLiteral("DROP POLICY IF EXISTS station_adds_own ON %1").arg(table),
          QStringLiteral("CREATE POLICY station_adds_own ON %1 FOR INSERT WITH CHECK (%2)").arg(table, own)};
}

}  // namespace

QStringList ServerAccess::Statements() {
  // Each DROP POLICY IF EXISTS comes before its CREATE POLICY because PostgreSQL refuses a policy
  // name that is already taken; this lets the list run again on tables that already carry the
  // policies.
  QStringList statements = {
      QStringLiteral("ALTER TABLE records ENABLE ROW LEVEL SECURITY"),
      QStringLiteral("DROP POLICY IF EXISTS station_reads_own ON records"),
      QStringLiteral("CREATE POLICY station_reads_own ON records FOR SELECT USING (station = current_user)"),
      QStringLiteral("DROP POLICY IF EXISTS station_adds_own ON records"),
      QStringLiteral("CREATE POLICY station_adds_own ON records FOR INSERT WITH CHECK (station = current_user)"),
  };
  statements << OwnRowsOfRecordPart(QStringLiteral("record_cells"));
  statements << OwnRowsOfRecordPart(QStringLiteral("record_failures"));
  statements << OwnRowsOfRecordPart(QStringLiteral("record_rests"));
  // A station adds its records to its own hourly sums.
  const QString own = QStringLiteral("(station = current_user)");
  // channel_sums also gets an UPDATE policy, because hourly sums are merged into existing rows.
  // USING limits which rows may be changed, and WITH CHECK limits what they may become.
  statements << QStringLiteral("ALTER TABLE channel_sums ENABLE ROW LEVEL SECURITY")
             << QStringLiteral("DROP POLICY IF EXISTS station_reads_own ON channel_sums")
             << QStringLiteral("CREATE POLICY station_reads_own ON channel_sums FOR SELECT USING %1").arg(own)
             << QStringLiteral("DROP POLICY IF EXISTS station_adds_own ON channel_sums")
             << QStringLiteral("CREATE POLICY station_adds_own ON channel_sums FOR INSERT WITH CHECK %1").arg(own)
             << QStringLiteral("DROP POLICY IF EXISTS station_updates_own ON channel_sums")
             << QStringLiteral("CREATE POLICY station_updates_own ON channel_sums FOR UPDATE USING %1 WITH CHECK %1")
                    .arg(own);
  // Runs as a DO block because GRANT to a role that does not exist raises an error. The role name
  // fills both the quoted pg_roles lookup and each GRANT.
  statements << QStringLiteral(
                    "DO $$ BEGIN "
                    "IF EXISTS (SELECT FROM pg_roles WHERE rolname = '%1') THEN "
                    "GRANT SELECT ON schema_version TO %1; "
                    "GRANT SELECT, INSERT ON limit_sets, records, record_cells, record_failures, record_rests TO %1; "
                    "GRANT SELECT, INSERT, UPDATE ON channel_sums TO %1; "
                    "END IF; END $$")
                    .arg(QLatin1String(kStationRole));
  return statements;
}

}  // namespace records
