#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>

namespace tools {

class RecordsDatabase;

// The window's connection to the records, opened and used on a thread of its own so that a long
// query never freezes the window. Jobs run there one after another, in the order posted; a job
// hands its result back to the window with a queued call of its own.
class QueryThread : public QObject {
  Q_OBJECT

 public:
  using Job = std::function<void(QSqlDatabase&)>;

  QueryThread();
  ~QueryThread() override;  // runs the jobs already posted, closes the connection, joins
  QueryThread(const QueryThread&) = delete;
  QueryThread& operator=(const QueryThread&) = delete;

  // Opens the server when `serverUrl` is set (its password may come from `settingsFile`),
  // otherwise the file; Opened or Refused follows.
  void Open(const QString& file, const QString& serverUrl, const QString& settingsFile);
  // Runs `job` on the thread once the store is open; jobs posted to a refused store never run.
  void Post(Job job);

 signals:
  void Opened();
  void Refused(const QString& error);
  void PendingChanged(int pending);

 private:
  void Finished();

  QThread m_thread;
  QObject* m_context = nullptr;  // lives on m_thread; jobs are queued calls on it
  std::unique_ptr<RecordsDatabase> m_database;  // created, used and destroyed on m_thread
  int m_pending = 0;                             // touched on the window's thread only
};

}  // namespace tools
