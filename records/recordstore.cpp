#include "records/recordstore.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include "records/recordtables.h"

namespace records {
namespace {

// A writer that finds the file locked waits this long before it reports the lock; the
// recorder retries later, so waiting longer only delays the report.
constexpr int kBusyTimeoutMs = 2000;

// SQLITE_BUSY and SQLITE_LOCKED: another connection holds the file.
bool IsBusy(const QSqlError& error) {
  const QString code = error.nativeErrorCode();
  return code == QLatin1String("5") || code == QLatin1String("6");
}

}  // namespace

// Qt keys connections by name, so a UUID in the name lets several stores be open at once without
// replacing each other.
RecordStore::RecordStore()
    : m_connection(QStringLiteral("records-store-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

RecordStore::~RecordStore() { Close(); }

bool RecordStore::IsOpen() const { return m_db.isValid() && m_db.isOpen(); }

// The member handle is cleared before removeDatabase, because Qt expects no QSqlDatabase to still
// refer to a connection when it is removed. m_error is left alone, so a failure text survives the
// Close that follows it.
void RecordStore::Close() {
  if (!m_db.isValid()) return;
  m_db.close();
  m_db = QSqlDatabase();
  QSqlDatabase::removeDatabase(m_connection);
}

// Always returns false, so callers can write return Fail(...).
bool RecordStore::Fail(const QString& cause) {
  m_error = QStringLiteral("records file %1: %2").arg(QDir::toNativeSeparators(m_path), cause);
  return false;
}

bool RecordStore::Open(const QString& path) {
  Close();
  m_path = path;
  m_error.clear();
  const QFileInfo info(path);
  if (!QDir().mkpath(info.absolutePath())) return Fail(QStringLiteral("cannot create the folder"));
  if (info.exists() && !info.isFile()) return Fail(QStringLiteral("is not a file"));
  // SQLite would open a read-only file for reading without a word and fail at the first write.
  if (info.exists() && !info.isWritable()) return Fail(QStringLiteral("is not writable"));
  m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
  m_db.setDatabaseName(path);
  // A locked file makes SQLite retry for up to kBusyTimeoutMs before it reports SQLITE_BUSY.
  m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
  if (!m_db.open()) {
    const QString cause = m_db.lastError().text();
    Close();
    return Fail(QStringLiteral("cannot be opened (%1)").arg(cause));
  }
  QString error;
  // CheckIsOurs must run before Configure, because switching the journal to WAL already writes to
  // the file.
  if (!CheckIsOurs() || !Configure()) {
    Close();
    return false;
  }
  if (!RecordTables::Migrate(m_db, error)) {
    Close();
    return Fail(error);
  }
  return ProbeWrite();
}

// SQLite opens a file it may not write for reading only, without a word; a write transaction
// begun and rolled back tells now rather than at the first record.
bool RecordStore::ProbeWrite() {
  QSqlQuery probe(m_db);
  const bool began = probe.exec(QStringLiteral("BEGIN IMMEDIATE"));
  const bool wrote = began && probe.exec(QStringLiteral("UPDATE schema_version SET version = version"));
  const QString cause = probe.lastError().text();
  // The cause is read before the ROLLBACK, so the rollback cannot overwrite it.
  if (began) probe.exec(QStringLiteral("ROLLBACK"));
  if (wrote) return true;
  Close();
  return Fail(QStringLiteral("cannot be written (%1)").arg(cause));
}

// Read-only checks first, so a file that is not ours is never written to.
bool RecordStore::CheckIsOurs() {
  QSqlQuery check(m_db);
  if (!check.exec(QStringLiteral("PRAGMA quick_check")) || !check.next()) {
    const QSqlError error = check.lastError();
    if (IsBusy(error)) return Fail(QStringLiteral("is locked by another program (%1)").arg(error.text()));
    return Fail(QStringLiteral("is not a records database or is damaged (%1)").arg(error.text()));
  }
  const QString verdict = check.value(0).toString();
  if (verdict != QLatin1String("ok")) return Fail(QStringLiteral("is damaged (%1)").arg(verdict));
  check.finish();
  const QStringList tables = m_db.tables();
  // A file with no tables is accepted as a new store. Tables without schema_version mean the file
  // belongs to something else.
  if (!tables.isEmpty() && !tables.contains(QStringLiteral("schema_version"))) {
    return Fail(QStringLiteral("is a database of another program"));
  }
  return true;
}

bool RecordStore::Configure() {
  QSqlQuery pragma(m_db);
  if (!pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !pragma.next() ||
      pragma.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
    return Fail(QStringLiteral("cannot use a write-ahead log (%1)").arg(pragma.lastError().text()));
  }
  for (const char* statement : {"PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"}) {
    if (!pragma.exec(QString::fromLatin1(statement))) {
      return Fail(QStringLiteral("cannot be set up (%1)").arg(pragma.lastError().text()));
    }
  }
  return true;
}

bool RecordStore::Write(const Record& record) {
  if (!IsOpen()) return Fail(QStringLiteral("is not open"));
  QString error;
  if (!RecordTables::Insert(m_db, record, error)) return Fail(QStringLiteral("cannot be written (%1)").arg(error));
  m_error.clear();
  return true;
}

std::optional<Record> RecordStore::Load(const QString& id) {
  if (!IsOpen()) {
    Fail(QStringLiteral("is not open"));
    return std::nullopt;
  }
  QString error;
  std::optional<Record> record = RecordTables::Load(m_db, id, error);
  // A nullopt with an empty error is passed on without recording a failure, and a success does not
  // clear an earlier m_error.
  if (!error.isEmpty()) Fail(error);
  return record;
}

std::optional<Record> RecordStore::OldestUnsent() {
  if (!IsOpen()) {
    Fail(QStringLiteral("is not open"));
    return std::nullopt;
  }
  QSqlQuery query(m_db);
  // Oldest by end time; rowid breaks ties between records that end in the same millisecond.
  if (!query.exec(QStringLiteral("SELECT id FROM records WHERE sent_at_ms IS NULL ORDER BY end_ms, rowid LIMIT 1"))) {
    Fail(query.lastError().text());
    return std::nullopt;
  }
  m_error.clear();
  // With nothing unsent the result is nullopt and m_error is empty, which tells this case apart
  // from a failure.
  if (!query.next()) return std::nullopt;
  const QString id = query.value(0).toString();
  // The reading statement is finished before Load runs its own queries on the same connection.
  query.finish();
  return Load(id);
}

void RecordStore::MarkSent(const std::string& id) {
  if (!IsOpen()) {
    Fail(QStringLiteral("is not open"));
    return;
  }
  QSqlQuery query(m_db);
  // The IS NULL condition keeps the first send time, so marking twice changes nothing. An unknown
  // id updates no row and is not reported.
  query.prepare(QStringLiteral("UPDATE records SET sent_at_ms = ? WHERE id = ? AND sent_at_ms IS NULL"));
  query.bindValue(0, QDateTime::currentMSecsSinceEpoch());
  query.bindValue(1, QString::fromStdString(id));
  if (!query.exec()) {
    Fail(QStringLiteral("cannot mark a record sent (%1)").arg(query.lastError().text()));
    return;
  }
  m_error.clear();
}

int RecordStore::UnsentCount() {
  if (!IsOpen()) {
    Fail(QStringLiteral("is not open"));
    return 0;
  }
  QSqlQuery query(m_db);
  if (!query.exec(QStringLiteral("SELECT count(*) FROM records WHERE sent_at_ms IS NULL")) || !query.next()) {
    Fail(query.lastError().text());
    return 0;
  }
  m_error.clear();
  // A failure also returns 0, so only m_error tells that from an empty outbox.
  return query.value(0).toInt();
}

}  // namespace records
