#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>

#include "records/outbox.h"
#include "records/record.h"

// The station's SQLite file of records: write-ahead log with full sync, one transaction per
// record, tables migrated to the program's schema version on opening. Also the uploader's
// outbox of records not yet on the line's server.
//
// A store belongs to the thread that opened it (Qt SQL connections are per thread); open one
// store per thread on the same file.
namespace records {

class RecordStore : public Outbox {
 public:
  RecordStore();
  ~RecordStore() override;
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // Creates the file and its folder when missing. Refuses, with a message in Error() naming the
  // file and the cause, a path that cannot be written, a file that is no SQLite database, is
  // damaged, belongs to another program, or has a newer schema; such a file is left untouched.
  bool Open(const QString& path);
  void Close();
  bool IsOpen() const;
  const QString& Path() const { return m_path; }
  // The last failure in a sentence for the operator; empty after a success.
  const QString& Error() const { return m_error; }

  // One transaction; false with Error() set when nothing was written.
  bool Write(const Record& record);
  std::optional<Record> Load(const QString& id);

  // Outbox: oldest first by end time. On a failure they return nothing / do nothing, with
  // Error() set.
  std::optional<Record> OldestUnsent() override;
  void MarkSent(const std::string& id) override;
  int UnsentCount() override;
  QString OutboxError() const override { return m_error; }

  // The connection, for read-only queries (export, summaries) on this store's thread.
  QSqlDatabase& Database() { return m_db; }

 private:
  bool Fail(const QString& cause);
  bool Configure();
  bool CheckIsOurs();
  bool ProbeWrite();

  QString m_connection;
  QSqlDatabase m_db;
  QString m_path;
  QString m_error;
};

}  // namespace records
