/*
 * Runs database work on a worker thread by queueing lambdas on a context object that lives there.
 * Open, Post and the destructor each queue their work in call order, so a job posted after Open
 * runs after the open attempt. Post counts pending jobs on the calling thread, and each job queues
 * Finished back to lower the count.
 */
#include "tools/querythread.h"

#include <QMetaObject>

#include "tools/recordsdatabase.h"

namespace tools {

QueryThread::QueryThread() {
  m_context = new QObject;
  m_context->moveToThread(&m_thread);
  // The context object is deleted on its own thread once the thread's event loop has ended.
  connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
  m_thread.start();
}

QueryThread::~QueryThread() {
  // Queued after every job: the connection closes on its own thread, then the thread ends.
  QMetaObject::invokeMethod(m_context, [this] {
    m_database.reset();
    QThread::currentThread()->quit();
  }, Qt::QueuedConnection);
  m_thread.wait();
}

void QueryThread::Open(const QString& file, const QString& serverUrl, const QString& settingsFile) {
  QMetaObject::invokeMethod(m_context, [this, file, serverUrl, settingsFile] {
    auto database = std::make_unique<RecordsDatabase>();
    if (database->Open(file, serverUrl, settingsFile)) {
      m_database = std::move(database);
      emit Opened();
    } else {
      emit Refused(database->Error());
    }
  }, Qt::QueuedConnection);
}

void QueryThread::Post(Job job) {
  // The count goes up before the job is queued, and Finished lowers it on the thread this object
  // lives on.
  emit PendingChanged(++m_pending);
  QMetaObject::invokeMethod(m_context, [this, job = std::move(job)] {
    // When the store never opened, the job is skipped but still counted as finished.
    if (m_database) job(m_database->Database());
    QMetaObject::invokeMethod(this, &QueryThread::Finished, Qt::QueuedConnection);
  }, Qt::QueuedConnection);
}

void QueryThread::Finished() { emit PendingChanged(--m_pending); }

}  // namespace tools
