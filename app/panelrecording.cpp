#include "app/panelrecording.h"

#include <QDateTime>
#include <cstdio>

#include "display/colorbar.h"
#include "records/recordstore.h"
#include "records/serverurl.h"
#include "records/settingspassword.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr std::chrono::seconds kUploadAtClosing{3};

void PrintLine(const QString& line) {
  std::fprintf(stderr, "varnostellion: %s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

template <class T, std::size_t N>
void Copy(const std::atomic<T> (&source)[N], std::array<T, N>& target) {
  for (std::size_t k = 0; k < N; ++k) target[k] = source[k].load(kRelaxed);
}

}  // namespace

PanelRecording::PanelRecording(const records::RecordSettings& settings, QObject* parent)
    : QObject(parent), m_recorder(settings), m_serialInput(settings.serialPattern) {
  connect(&m_recorder, &records::Recorder::StatusChanged, this, &PanelRecording::OnRecorderStatus,
          Qt::QueuedConnection);
  m_state.recorder = m_recorder.Status();
  if (!settings.serverUrl.isEmpty()) StartUploader(settings);
}

PanelRecording::~PanelRecording() { Close(); }

// The uploader reads the records waiting in the station's file through a connection of its
// own, opened on its thread.
void PanelRecording::StartUploader(const records::RecordSettings& settings) {
  QString error;
  const std::optional<records::ServerUrl> url = records::ServerUrl::Parse(settings.serverUrl, &error);
  if (!url) {
    m_state.setupFault = error;
    PrintLine(error);
    return;
  }
  const records::SettingsPassword::Lookup password =
      records::SettingsPassword::Read(records::RecordSettings::DefaultSettingsFile());
  if (!password.error.isEmpty()) {
    m_state.setupFault = password.error;
    PrintLine(password.error);
  }
  const QString file = settings.recordsFile;
  auto openOutbox = [file](QString& failure) -> std::unique_ptr<records::Outbox> {
    auto store = std::make_unique<records::RecordStore>();
    if (store->Open(file)) return store;
    failure = store->Error();
    return nullptr;
  };
  auto onStatus = [this](const records::UploadStatus& status) {
    QMetaObject::invokeMethod(this, [this, status] { OnUploadStatus(status); }, Qt::QueuedConnection);
  };
  m_state.upload = records::UploadStatus{};
  m_uploader = std::make_unique<records::Uploader>(openOutbox, *url, password.password, onStatus);
  m_uploader->Start();
}

void PanelRecording::OnBoardIdentified(const records::BoardFacts& facts) { m_recorder.OnBoardIdentified(facts); }

void PanelRecording::OnCycle(const CycleReadings& readings, const CColorBar& grid) {
  const std::lock_guard lock(m_sampleMutex);
  const int rows = std::min(grid.m_rows.load(kRelaxed), GRID_MAX_ROWS);
  const int cols = std::min(grid.m_cols.load(kRelaxed), GRID_MAX_COLS);
  m_sample.timeMs = QDateTime::currentMSecsSinceEpoch();
  m_sample.hasReading = true;
  m_sample.rows = rows;
  m_sample.cols = cols;
  m_sample.indication = grid.m_overIndication.load(kRelaxed) != 0;
  m_sample.cells.resize(static_cast<std::size_t>(rows * cols));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const auto col = static_cast<std::size_t>(c);
      const auto row = static_cast<std::size_t>(r);
      const GridCell& source = grid.m_cells[c][r];
      records::CycleCell& cell = m_sample.cells[static_cast<std::size_t>(r * cols + c)];
      // A cell this cycle did not read has no values to judge.
      cell.measured = source.measured.load(kRelaxed) && readings.read[col][row];
      if (!cell.measured) continue;
      cell.values = readings.values[col][row];
      Copy(source.reference, cell.reference);
      Copy(source.thresholdHigh, cell.high);
      Copy(source.thresholdLow, cell.low);
      Copy(source.mask, cell.mask);
    }
  }
  m_recorder.OnCycle(m_sample);
}

void PanelRecording::OnNoReading() {
  const std::lock_guard lock(m_sampleMutex);
  m_sample.timeMs = QDateTime::currentMSecsSinceEpoch();
  m_sample.hasReading = false;
  m_recorder.OnCycle(m_sample);
}

void PanelRecording::OnBoardLost() { m_recorder.OnBoardLost(); }

bool PanelRecording::OnKey(int key, const QString& text) {
  const records::SerialInput::Outcome outcome = m_serialInput.Feed(key, text);
  if (outcome == records::SerialInput::Outcome::Ignored) return false;
  const bool hadTyped = !m_state.typed.isEmpty();
  m_state.typed = m_serialInput.Typed();
  if (outcome == records::SerialInput::Outcome::Typing || outcome == records::SerialInput::Outcome::Cleared) {
    m_state.refusal = records::SerialInput::Refusal::None;
    emit Changed();
    return true;
  }
  // Enter alone, with nothing typed, is the window's key as before (it never ends the window).
  if (!hadTyped && outcome == records::SerialInput::Outcome::Refused &&
      m_serialInput.LastRefusal() == records::SerialInput::Refusal::Empty) {
    return false;
  }
  m_state.refusal = m_serialInput.LastRefusal();
  if (outcome == records::SerialInput::Outcome::Accepted) {
    m_recorder.OnSerial(m_serialInput.Serial());
  } else {
    PrintLine(m_serialInput.Reason());
  }
  emit Changed();
  return true;
}

void PanelRecording::Close() {
  m_recorder.Close();
  // The record the closing ended goes to the server now if it takes it at once; otherwise it
  // waits in the station's file for the next start.
  if (m_uploader) m_uploader->StopAfterDraining(kUploadAtClosing);
}

void PanelRecording::OnRecorderStatus(const records::RecorderStatus& status) {
  m_state.recorder = status;
  if (m_uploader) m_uploader->Wake();
  emit Changed();
}

void PanelRecording::OnUploadStatus(const records::UploadStatus& status) {
  if (m_state.upload && status.lastError != m_state.upload->lastError) {
    PrintLine(status.lastError.isEmpty() ? QStringLiteral("records reach the line's server again")
                                         : QStringLiteral("records server: %1 (%2 waiting)")
                                               .arg(status.lastError)
                                               .arg(status.waiting));
  }
  m_state.upload = status;
  emit Changed();
}
