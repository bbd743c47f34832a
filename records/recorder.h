#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "records/boardfacts.h"
#include "records/cyclesample.h"
#include "records/paneltest.h"
#include "records/recordertiming.h"
#include "records/recorderstatus.h"
#include "records/recordsettings.h"

// Turns the measurement into records and writes them to the station's file on a thread of its
// own. The measurement thread only runs the panel-test tracker and hands finished records over;
// a slow or failing disk never reaches it. While the file cannot be written (folder not
// writable, disk full, file locked, damaged or not a records file) finished records wait in
// memory and are written, oldest first, once it can; the status says how many wait and why.
//
// Threads: OnCycle from the measurement thread; OnSerial, Close and the constructor from the
// user-interface thread; OnBoardIdentified and OnBoardLost from any thread. All of them are
// thread-safe and none waits for the disk (Close does, by design). StatusChanged is emitted on
// the recorder's thread (connect with a queued connection to reach a widget) and on the thread
// that called OnSerial; every change of the fault is also printed on standard error.
namespace records {

class Recorder : public QObject {
  Q_OBJECT

 public:
  // Starts the writing thread; with settings.enabled false the recorder does nothing at all.
  explicit Recorder(const RecordSettings& settings, RecorderTiming timing = {}, QObject* parent = nullptr);
  ~Recorder() override;

  void OnBoardIdentified(const BoardFacts& facts);
  void OnCycle(const CycleSample& sample);
  void OnSerial(const QString& serial);
  void OnBoardLost();
  // Ends the open test (PROGRAM_CLOSED), writes what waits (trying for timing.closeGraceMs
  // while the file fails), and joins the thread. Records still unwritten then are listed on
  // standard error as JSON lines so that nothing is lost without a trace.
  void Close();

  RecorderStatus Status() const;

 signals:
  void StatusChanged(const records::RecorderStatus& status);

 private:
  void Enqueue(std::optional<Record> record);
  void Run();
  bool WriteOne(class RecordStore& store, const Record& record);
  void WriteJson(const Record& record);
  void Publish(const QString& fault);
  void RescueWaiting();

  const RecordSettings m_settings;
  const RecorderTiming m_timing;

  std::mutex m_trackerMutex;  // the tracker: measurement, user-interface and board threads
  PanelTest m_tracker;

  mutable std::mutex m_queueMutex;  // everything below
  std::condition_variable m_wake;
  std::deque<Record> m_queue;
  int m_inFlight = 0;
  bool m_stopping = false;
  RecorderStatus m_status;

  std::thread m_thread;
};

}  // namespace records
