#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <mutex>

#include "app/cyclereadings.h"
#include "app/recordingpane.h"
#include "records/boardfacts.h"
#include "records/cyclesample.h"
#include "records/recorder.h"
#include "records/recordsettings.h"
#include "records/serialinput.h"
#include "records/uploader.h"

class CColorBar;

// The tester's side of the test records: hands every measurement cycle, the board's facts, its
// loss and the scanned serials to the recorder, forwards the station's records to the line's
// server when one is configured, and keeps what the status bar shows of all that.
//
// Threads: OnCycle and OnNoReading from the measurement loop that runs (one at a time);
// OnBoardIdentified from the identification's dispatcher; OnKey, OnBoardLost, Close, Pane and
// the constructor from the user-interface thread. Changed is emitted on the user-interface
// thread.
class PanelRecording : public QObject {
  Q_OBJECT

 public:
  // `settings.enabled` must be true; a tester without records has no PanelRecording at all.
  explicit PanelRecording(const records::RecordSettings& settings, QObject* parent = nullptr);
  ~PanelRecording() override;

  void OnBoardIdentified(const records::BoardFacts& facts);
  // A cycle that went through: its readings against the grid's limits, masks and layout.
  void OnCycle(const CycleReadings& readings, const CColorBar& grid);
  // A cycle that gave no reading.
  void OnNoReading();
  void OnBoardLost();
  // A key typed into the main window; true when it belonged to a serial, so the window does
  // nothing else with it.
  bool OnKey(int key, const QString& text);
  // Ends the open test as closed by the program and writes what waits; then stops forwarding.
  void Close();

  RecordingPane Pane() const { return RecordingPane::From(m_state); }

 signals:
  void Changed();

 private:
  void StartUploader(const records::RecordSettings& settings);
  void OnRecorderStatus(const records::RecorderStatus& status);
  void OnUploadStatus(const records::UploadStatus& status);

  records::Recorder m_recorder;
  std::unique_ptr<records::Uploader> m_uploader;
  records::SerialInput m_serialInput;
  RecordingPane::State m_state;  // user-interface thread

  std::mutex m_sampleMutex;  // the loop that runs; a stopping loop may overlap the next one
  records::CycleSample m_sample;
};
