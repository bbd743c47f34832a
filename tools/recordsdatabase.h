#pragma once

#include <QSqlDatabase>
#include <QString>

// The records a reader looks at: the station's SQLite file or the line's server, chosen here
// and nowhere else, opened for reading only. Export and summaries then run the same queries on
// either. Belongs to the thread that opened it.
namespace tools {

class RecordsDatabase {
 public:
  RecordsDatabase();
  ~RecordsDatabase();
  RecordsDatabase(const RecordsDatabase&) = delete;
  RecordsDatabase& operator=(const RecordsDatabase&) = delete;

  // A non-empty `serverUrl` chooses the server, otherwise `file`. False with Error() set when
  // the store cannot be read or is not a records store of a version this program knows. The
  // server's password comes from libpq's password file (PGPASSFILE, ~/.pgpass) or from
  // `settingsFile` while only its owner may read that; no message ever shows it.
  bool Open(const QString& file, const QString& serverUrl, const QString& settingsFile = {});
  QSqlDatabase& Database() { return m_db; }
  const QString& Error() const { return m_error; }

 private:
  bool OpenFile(const QString& file);
  bool OpenServer(const QString& serverUrl, const QString& settingsFile);
  bool CheckSchema(const QString& what);

  QString m_connection;
  QSqlDatabase m_db;
  QString m_error;
};

}  // namespace tools
