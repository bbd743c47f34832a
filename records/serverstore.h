#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>

#include "records/record.h"
#include "records/serverurl.h"

// The line's PostgreSQL server as a store of records. Every call comes from the thread that
// made the store: a database connection belongs to one thread.
namespace records {

class ServerStore {
 public:
  // `password` only when the settings file gives one; without it libpq looks into PGPASSFILE
  // or ~/.pgpass itself.
  ServerStore(ServerUrl url, std::optional<QString> password);
  ~ServerStore();
  ServerStore(const ServerStore&) = delete;
  ServerStore& operator=(const ServerStore&) = delete;

  // Connects and brings the tables to this program's version. False, with LastError(), when
  // the server cannot be reached, refuses the login, or holds tables of a newer version (then
  // nothing is written to it).
  bool Open();
  bool IsOpen() const { return open_; }
  void Close();

  // Adds the record with its limit set, cells and failures in one transaction. A record the
  // server holds already is left as it is, so forwarding it again after an acknowledgement
  // was lost doubles nothing. False, with LastError(), when the server did not commit it;
  // the connection is closed then and the next Open() starts afresh.
  bool Insert(const Record& record);

  // In plain words, naming the server but never a password.
  const QString& LastError() const { return lastError_; }

 private:
  bool Migrate();
  std::optional<int> StoredVersion();
  bool RefuseNewer(int version);
  bool MigrateUnderLock();
  bool Fail(const QString& what, const QString& why);

  ServerUrl url_;
  QString connection_;
  QSqlDatabase db_;
  bool open_ = false;
  QString lastError_;
};

}  // namespace records
