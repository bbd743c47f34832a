/*
 * Opens the records store for reading, either a local SQLite file or the line's PostgreSQL server,
 * under a connection name unique to this object. Open picks the path, and both paths end in
 * CheckSchema, which refuses stores with no tables or a newer schema. Any failure leaves its
 * message in m_error for Error().
 */
#include "tools/recordsdatabase.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "records/recordtables.h"
#include "records/schema.h"
#include "records/serverurl.h"
#include "records/settingspassword.h"

namespace tools {

// A unique name keeps several instances from sharing one entry in Qt's process-wide connection
// registry.
RecordsDatabase::RecordsDatabase()
    : m_connection(QStringLiteral("records-reader-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

// m_db is released before removeDatabase, because Qt treats a connection that still has a live
// handle as in use.
RecordsDatabase::~RecordsDatabase() {
  if (!m_db.isValid()) return;
  m_db.close();
  m_db = QSqlDatabase();
  QSqlDatabase::removeDatabase(m_connection);
}

bool RecordsDatabase::Open(const QString& file, const QString& serverUrl, const QString& settingsFile) {
  return serverUrl.isEmpty() ? OpenFile(file) : OpenServer(serverUrl, settingsFile);
}

bool RecordsDatabase::OpenServer(const QString& serverUrl, const QString& settingsFile) {
  QString why;
  // Parse explains any refusal in `why`.
  const std::optional<records::ServerUrl> url = records::ServerUrl::Parse(serverUrl, &why);
  if (!url) {
    m_error = QStringLiteral("records server: %1").arg(why);
    return false;
  }
  const QString what = QStringLiteral("records server ") + url->Display();
  // Without a settings file the lookup stays empty, and the password is left to libpq.
  const records::SettingsPassword::Lookup password =
      settingsFile.isEmpty() ? records::SettingsPassword::Lookup{} : records::SettingsPassword::Read(settingsFile);
  m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
  if (!m_db.isValid()) {
    m_error = QStringLiteral("%1: Qt's PostgreSQL driver is not installed (Debian: libqt6sql6-psql)").arg(what);
    return false;
  }
  m_db.setHostName(url->Host());
  m_db.setPort(url->Port());
  m_db.setDatabaseName(url->Database());
  m_db.setUserName(url->User());
  // The password is set only when one was found.
  if (password.password) m_db.setPassword(*password.password);
  m_db.setConnectOptions(url->ConnectOptions());
  if (!m_db.open()) {
    const QSqlError cause = m_db.lastError();
    const QString words = cause.databaseText().simplified();
    // Prefers the server's own message and falls back to Qt's text when the server gave none.
    m_error = QStringLiteral("%1: cannot connect (%2)").arg(what, words.isEmpty() ? cause.text().simplified() : words);
    // A failed password lookup is added to the message because it may be why the connection
    // failed.
    if (!password.error.isEmpty()) m_error += QStringLiteral("; ") + password.error;
    return false;
  }
  // A reader never writes: the session refuses any change, whatever the account may do.
  QSqlQuery readOnly(m_db);
  // If the session cannot be made read-only, the store is refused rather than opened.
  if (!readOnly.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"))) {
    m_error = QStringLiteral("%1: %2").arg(what, readOnly.lastError().text());
    return false;
  }
  return CheckSchema(what);
}

bool RecordsDatabase::OpenFile(const QString& file) {
  if (!QFileInfo(file).isFile()) {
    m_error = QStringLiteral("records file %1: no such file").arg(file);
    return false;
  }
  m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
  m_db.setDatabaseName(file);
  // Read-only, and waits up to 5000 ms while a writer holds a lock instead of failing at once.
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
  // Releases the probe's result before CheckSchema reads.
  probe.finish();
  return CheckSchema(QStringLiteral("records file ") + file);
}

bool RecordsDatabase::CheckSchema(const QString& what) {
  QString error;
  // nullopt means the version could not be read, and 0 means the store holds no records tables. A
  // version up to kVersion is accepted.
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
