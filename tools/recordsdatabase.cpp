#include "tools/recordsdatabase.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "records/recordtables.h"
#include "records/schema.h"

namespace tools {

RecordsDatabase::RecordsDatabase()
    : m_connection(QStringLiteral("records-reader-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

RecordsDatabase::~RecordsDatabase() {
  if (!m_db.isValid()) return;
  m_db.close();
  m_db = QSqlDatabase();
  QSqlDatabase::removeDatabase(m_connection);
}

bool RecordsDatabase::Open(const QString& file, const QString& serverUrl) {
  if (!serverUrl.isEmpty()) {
    m_error = QStringLiteral("reading the line's records server (%1) is not built yet; export from a station's file "
                             "with --records FILE")
                  .arg(QStringLiteral("--records-server"));
    return false;
  }
  return OpenFile(file);
}

bool RecordsDatabase::OpenFile(const QString& file) {
  if (!QFileInfo(file).isFile()) {
    m_error = QStringLiteral("records file %1: no such file").arg(file);
    return false;
  }
  m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
  m_db.setDatabaseName(file);
  m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
  if (!m_db.open()) {
    m_error = QStringLiteral("records file %1: cannot be opened (%2)").arg(file, m_db.lastError().text());
    return false;
  }
  // Opening succeeds on any file; the first read tells a database from something else.
  QSqlQuery probe(m_db);
  if (!probe.exec(QStringLiteral("PRAGMA schema_version"))) {
    m_error = QStringLiteral("records file %1: is not a records database or is damaged (%2)")
                  .arg(file, probe.lastError().text());
    return false;
  }
  probe.finish();
  return CheckSchema(QStringLiteral("records file ") + file);
}

bool RecordsDatabase::CheckSchema(const QString& what) {
  QString error;
  const std::optional<int> version = records::RecordTables::Version(m_db, error);
  if (!version) {
    m_error = QStringLiteral("%1: is not a records database or is damaged (%2)").arg(what, error);
  } else if (*version == 0) {
    m_error = QStringLiteral("%1: holds no records tables").arg(what);
  } else if (*version > records::Schema::kVersion) {
    m_error = QStringLiteral("%1: its schema version %2 is newer than this program's %3; use a newer program")
                  .arg(what)
                  .arg(*version)
                  .arg(records::Schema::kVersion);
  } else {
    return true;
  }
  return false;
}

}  // namespace tools
