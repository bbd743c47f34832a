/*
 * Runs a PanelTest tracker under one mutex for callers on any thread and hands each finished
 * record through a queue to a writer thread started by the constructor. Run takes the oldest
 * record and writes it with a RecordStore. On failure it puts the record back at the front and
 * pauses retryMs; after a successful write it also writes an optional per-record JSON file.
 * Publish updates the shared status and emits it. Close ends the open test, stops the writer
 * within a grace period and prints what still waits.
 */
#include "records/recorder.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QSaveFile>
#include <chrono>
#include <cstdio>

#include "records/recordjson.h"
#include "records/recordstore.h"

namespace records {
namespace {

std::int64_t NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

void PrintLine(const QString& line) {
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

}  // namespace

// Registering the metatype lets StatusChanged carry RecorderStatus across threads; the thread
// starts only when enabled, so on a disabled recorder Close finds nothing joinable and returns.
Recorder::Recorder(const RecordSettings& settings, RecorderTiming timing, QObject* parent)
    : QObject(parent), m_settings(settings), m_timing(timing), m_tracker(settings.station.toStdString()) {
  qRegisterMetaType<records::RecorderStatus>();
  if (m_settings.enabled) m_thread = std::thread([this] { Run(); });
}

Recorder::~Recorder() { Close(); }

void Recorder::OnBoardIdentified(const BoardFacts& facts) {
  if (!m_settings.enabled) return;
  const std::lock_guard lock(m_trackerMutex);
  m_tracker.SetBoard(facts);
}

void Recorder::OnCycle(const CycleSample& sample) {
  if (!m_settings.enabled) return;
  const std::lock_guard lock(m_trackerMutex);
  Enqueue(m_tracker.OnCycle(sample));
}

void Recorder::OnSerial(const QString& serial) {
  if (!m_settings.enabled) return;
  {
    const std::lock_guard lock(m_trackerMutex);
    Enqueue(m_tracker.OnSerial(serial.toStdString(), NowMs()));
  }
  emit StatusChanged(Status());
}

void Recorder::OnBoardLost() {
  if (!m_settings.enabled) return;
  const std::lock_guard lock(m_trackerMutex);
  Enqueue(m_tracker.OnBoardLost(NowMs()));
}

void Recorder::Close() {
  // A second call, such as the destructor's after an explicit Close, returns here. The closing
  // record is queued before m_stopping is set, so the writer takes it before it can stop.
  if (!m_thread.joinable()) return;
  {
    const std::lock_guard lock(m_trackerMutex);
    Enqueue(m_tracker.OnClose(NowMs()));
  }
  {
    const std::lock_guard lock(m_queueMutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_thread.join();
  RescueWaiting();
}

RecorderStatus Recorder::Status() const {
  const std::lock_guard lock(m_queueMutex);
  return m_status;
}

// Called with the tracker locked, so the serial shown follows the tracker.
void Recorder::Enqueue(std::optional<Record> record) {
  {
    const std::lock_guard lock(m_queueMutex);
    // Refreshed even when no record ended, so OnSerial's status shows a serial just given to the
    // open test.
    m_status.serial = QString::fromStdString(m_tracker.Serial());
    if (!record) return;
    m_queue.push_back(std::move(*record));
    m_status.waiting = static_cast<int>(m_queue.size()) + m_inFlight;
  }
  m_wake.notify_one();
}

void Recorder::Run() {
  RecordStore store;
  using Clock = std::chrono::steady_clock;
  // Set once, when the writer first sees m_stopping; it bounds the retrying of a failing file
  // after Close.
  std::optional<Clock::time_point> giveUpAt;
  bool failing = false;
  for (;;) {
    Record record;
    {
      std::unique_lock lock(m_queueMutex);
      if (failing) {
        // A failing file is tried again after a pause; closing does not cut the pause short,
        // only the grace period does.
        auto until = Clock::now() + std::chrono::milliseconds(m_timing.retryMs);
        if (giveUpAt) until = std::min(until, *giveUpAt);
        m_wake.wait_until(lock, until, [] { return false; });
      } else {
        m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
      }
      if (m_stopping && !giveUpAt) giveUpAt = Clock::now() + std::chrono::milliseconds(m_timing.closeGraceMs);
      if (m_queue.empty()) {
        if (m_stopping) break;
        failing = false;
        continue;
      }
      // With the defaults, a file that keeps failing is tried about every 2000 ms until 5000 ms
      // after the writer saw the stop, then the loop ends with the records still queued for
      // RescueWaiting.
      if (giveUpAt && failing && Clock::now() >= *giveUpAt) break;
      record = std::move(m_queue.front());
      m_queue.pop_front();
      // Keeps the taken record in Enqueue's waiting count while the lock is released for the
      // write.
      m_inFlight = 1;
    }
    // Written without the queue lock, so Enqueue never waits on the disk.
    failing = !WriteOne(store, record);
    {
      const std::lock_guard lock(m_queueMutex);
      m_inFlight = 0;
      if (failing) {
        // Put back first, so records still leave oldest first.
        m_queue.push_front(std::move(record));
      } else {
        m_status.lastVerdict = record.verdict;
      }
      m_status.waiting = static_cast<int>(m_queue.size());
    }
    Publish(failing ? store.Error() : QString());
    if (!failing) WriteJson(record);
  }
}

bool Recorder::WriteOne(RecordStore& store, const Record& record) {
  // The store is opened on the writer thread at the first write, and again after a failed write
  // closed it.
  if (!store.IsOpen() && !store.Open(m_settings.recordsFile)) return false;
  if (store.Write(record)) return true;
  store.Close();  // open again on the next attempt: the cause may have been the file itself
  return false;
}

// Written to a temporary name, synced and renamed, so a reader never sees half a file.
void Recorder::WriteJson(const Record& record) {
  // An empty directory turns the per-record files off; the name is the record id, so writing the
  // same record again replaces its file.
  if (m_settings.jsonDirectory.isEmpty()) return;
  const QString path = QDir(m_settings.jsonDirectory).filePath(QString::fromStdString(record.id) + QStringLiteral(".json"));
  QString fault;
  if (!QDir().mkpath(m_settings.jsonDirectory)) {
    fault = QStringLiteral("cannot create the folder %1 for JSON records").arg(m_settings.jsonDirectory);
  } else {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(RecordJson::FromRecord(record, true)).toJson(QJsonDocument::Compact)) < 0 ||
        !file.commit()) {
      fault = QStringLiteral("cannot write the JSON record %1 (%2)").arg(path, file.errorString());
    }
  }
  // This fault stays until the next record's Publish with an empty text clears it.
  if (!fault.isEmpty()) Publish(fault);
}

void Recorder::Publish(const QString& fault) {
  RecorderStatus status;
  bool faultChanged = false;
  {
    const std::lock_guard lock(m_queueMutex);
    // Prints only when the fault text changes, so a file that keeps failing prints once rather
    // than at every retry; the signal goes out each time.
    faultChanged = m_status.fault != fault;
    m_status.fault = fault;
    status = m_status;
  }
  if (faultChanged) {
    PrintLine(fault.isEmpty() ? QStringLiteral("records: the records file takes records again")
                              : QStringLiteral("records: %1; %2 record(s) wait to be written").arg(fault).arg(status.waiting));
  }
  emit StatusChanged(status);
}

void Recorder::RescueWaiting() {
  const std::lock_guard lock(m_queueMutex);
  if (m_queue.empty()) return;
  PrintLine(QStringLiteral("records: %1 record(s) could not be written to %2; they follow as JSON lines")
                .arg(m_queue.size())
                .arg(m_settings.recordsFile));
  for (const Record& record : m_queue) {
    PrintLine(QString::fromUtf8(QJsonDocument(RecordJson::FromRecord(record, true)).toJson(QJsonDocument::Compact)));
  }
}

}  // namespace records
