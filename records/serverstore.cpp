#include "records/serverstore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <utility>

#include "records/recordtables.h"
#include "records/schema.h"
#include "records/serveraccess.h"

namespace records {
namespace {

const QString kDriver = QStringLiteral("QPSQL");

// Any fixed number: stations that find the tables missing at the same moment create them one
// after the other.
constexpr qint64 kMigrationLock = 0x7661726e6f;

QString NewConnectionName() {
  static std::atomic<int> next{0};
  return QStringLiteral("varnostellion-server-%1").arg(next++);
}

// On one line, as a status bar shows it; libpq's messages span several.
QString ServerWords(const QSqlError& error) {
  const QString text = error.databaseText().simplified();
  return text.isEmpty() ? error.text().simplified() : text;
}

}  // namespace

ServerStore::ServerStore(ServerUrl url, std::optional<QString> password)
    : url_(std::move(url)), connection_(NewConnectionName()) {
  db_ = QSqlDatabase::addDatabase(kDriver, connection_);
  db_.setHostName(url_.Host());
  db_.setPort(url_.Port());
  db_.setDatabaseName(url_.Database());
  db_.setUserName(url_.User());
  if (password) db_.setPassword(*password);
  db_.setConnectOptions(url_.ConnectOptions());
}

ServerStore::~ServerStore() {
  Close();
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(connection_);
}

bool ServerStore::Open() {
  if (open_) return true;
  if (!db_.isValid()) {
    lastError_ = QStringLiteral("Qt's PostgreSQL driver is not installed (Debian: libqt6sql6-psql)");
    return false;
  }
  if (!db_.open()) return Fail(QStringLiteral("cannot connect to the line's server"), ServerWords(db_.lastError()));
  open_ = true;
  if (!Migrate()) {
    Close();
    return false;
  }
  lastError_.clear();
  return true;
}

void ServerStore::Close() {
  db_.close();
  open_ = false;
}

bool ServerStore::Fail(const QString& what, const QString& why) {
  lastError_ = QStringLiteral("%1 %2: %3").arg(what, url_.Display(), why);
  return false;
}

std::optional<int> ServerStore::StoredVersion() {
  QSqlQuery query(db_);
  // A plain query of the catalog sees what committed before it started. to_regclass() would
  // look through the session's catalog cache, which waiting for the migration lock does not
  // refresh: a station that waited while another created the tables would take them for
  // missing and migrate again.
  if (!query.exec(QStringLiteral("SELECT EXISTS (SELECT FROM pg_catalog.pg_tables WHERE schemaname = current_schema() "
                                 "AND tablename = 'schema_version')")) ||
      !query.next()) {
    Fail(QStringLiteral("cannot read the record tables of"), ServerWords(query.lastError()));
    return std::nullopt;
  }
  if (!query.value(0).toBool()) return 0;
  if (!query.exec(Schema::VersionQuery()) || !query.next()) {
    Fail(QStringLiteral("cannot read the record tables' version on"), ServerWords(query.lastError()));
    return std::nullopt;
  }
  return query.value(0).toInt();
}

bool ServerStore::Migrate() {
  const std::optional<int> version = StoredVersion();
  if (!version) return false;
  if (*version > Schema::kVersion) return RefuseNewer(*version);
  if (*version == Schema::kVersion) return true;
  if (!db_.transaction()) return Fail(QStringLiteral("cannot create the record tables on"), ServerWords(db_.lastError()));
  if (!MigrateUnderLock()) {
    db_.rollback();
    return false;
  }
  if (!db_.commit()) return Fail(QStringLiteral("cannot create the record tables on"), ServerWords(db_.lastError()));
  return true;
}

bool ServerStore::RefuseNewer(int version) {
  return Fail(QStringLiteral("nothing is forwarded to"),
              QStringLiteral("its record tables are of version %1, newer than this program's %2; update the program")
                  .arg(version)
                  .arg(Schema::kVersion));
}

// Inside one transaction. The version is read again under the lock, since another station may
// have migrated in the meantime.
bool ServerStore::MigrateUnderLock() {
  QSqlQuery query(db_);
  if (!query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kMigrationLock))) {
    return Fail(QStringLiteral("cannot create the record tables on"), ServerWords(query.lastError()));
  }
  const std::optional<int> version = StoredVersion();
  if (!version) return false;
  if (*version > Schema::kVersion) return RefuseNewer(*version);
  if (*version == Schema::kVersion) return true;
  const QString advice = QStringLiteral(
      " (an account that may create tables must connect once: see \"A line of stations\" in the README)");
  // Creating what is there already is no news to print.
  if (!query.exec(QStringLiteral("SET LOCAL client_min_messages = warning"))) {
    return Fail(QStringLiteral("cannot create or update the record tables on"), ServerWords(query.lastError()));
  }
  for (int step = *version; step < Schema::kVersion; ++step) {
    QString why;
    if (!RecordTables::RunMigrationStep(db_, step, why)) {
      return Fail(QStringLiteral("cannot create or update the record tables on"), why.simplified() + advice);
    }
  }
  for (const QString& statement : ServerAccess::Statements() + Schema::SetVersionStatements(Schema::kVersion)) {
    if (!query.exec(statement)) {
      return Fail(QStringLiteral("cannot create or update the record tables on"), ServerWords(query.lastError()) + advice);
    }
  }
  return true;
}

bool ServerStore::Insert(const Record& record) {
  if (!Open()) return false;
  QString why;
  if (RecordTables::Insert(db_, record, why)) {
    lastError_.clear();
    return true;
  }
  Fail(QStringLiteral("the record %1 was not committed on").arg(QString::fromStdString(record.id)), why.simplified());
  // Whatever broke, the next attempt starts with a fresh connection.
  Close();
  return false;
}

}  // namespace records
