// The measurement loops, the expansion parameter load and the buzzer and lamp outputs.
#include "app/indication.h"
#include "app/safepointlock.h"
#include "app/panelrecording.h"
#include "app/varnostellionplusdlgdlg.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
// A cycle that could not reach the board is followed by this pause, so a loop without a
// board does not spin a core; the board is picked up again within it.
constexpr std::chrono::milliseconds kIdleAfterFailure{50};
constexpr int kMaxLayout = 10;

// Entries past the table's 64 do not exist, and an entry naming an expansion board past the
// eighth has no bus address: neither is polled.
bool IsPolled(const ExpansionEntry& entry) { return entry.ADDRESS < 8; }

int PolledEntries(const GlobalBlock& global) {
  return std::min<int>(global.U8(GlobalBlock::EXPANDBOARDROW) * global.U8(GlobalBlock::EXPANDBOARDCOL),
                       ExpansionEntry::kCount);
}

}  // namespace

void CVarnostellionPlusDlgDlg::MeasureLoop(void* context) {
  auto* self = static_cast<CVarnostellionPlusDlgDlg*>(context);
  self->RunMeasureLoop(identity::BoardModel::SingleBoard, self->m_lockMeasure, s_frameCount,
                       &CVarnostellionPlusDlgDlg::MeasureOnce);
}

void CVarnostellionPlusDlgDlg::MeasureExpansionLoop(void* context) {
  auto* self = static_cast<CVarnostellionPlusDlgDlg*>(context);
  self->RunMeasureLoop(identity::BoardModel::Expansion, self->m_lockMeasureExpansion, s_frameCountExpansion,
                       &CVarnostellionPlusDlgDlg::MeasureExpansionOnce);
}

// Starts the loop of `model` unless it runs already (it then goes on with the board just
// identified), and ends the loop of any other model. A dispatcher is started only when none
// waits, so the spare one that runs the next identification stays free.
void CVarnostellionPlusDlgDlg::StartMeasurement(identity::BoardModel model) {
  if (!m_loops.Activate(model)) return;
  if (m_worker.WaitingDispatchers() == 0) m_worker.Start();
  (model == identity::BoardModel::SingleBoard ? m_evMeasure : m_evMeasureExpansion).Set();
}

// One verdict per cycle, judged where it was measured: a cycle whose exchanges all went
// through is judged from its own readings, drives the outputs from that judgement and only
// then reaches the grid. A cycle that failed judges nothing: the grid shows that nothing was
// read and the outputs show no verdict, until a cycle goes through again.
void CVarnostellionPlusDlgDlg::RunMeasureLoop(identity::BoardModel model, std::recursive_mutex& loopLock,
                                              std::atomic<std::int32_t>& counter,
                                              std::optional<CycleReadings> (CVarnostellionPlusDlgDlg::*cycle)()) {
  const SafePointLock held(m_worker, loopLock);
  if (!held.Held()) return;  // a stop began: the program is closing
  bool noVerdictShown = false;
  while (m_worker.SafePoint() && m_loops.MayGoOn(model)) {
    m_poster.PostFrameTitle(counter.fetch_add(1, kRelaxed));
    const CUSBHardWare::StepMark start = m_device.MarkSteps();
    const std::optional<CycleReadings> readings = (this->*cycle)();
    if (readings && m_device.InStepSince(start) && FinishCycle(*readings, start)) {
      noVerdictShown = false;
      if (m_recording && m_session.State() == BoardState::Identified) m_recording->OnCycle(*readings, m_grid);
      continue;
    }
    if (!m_worker.SafePoint()) break;  // the cycle was cut short by a stop
    if (m_recording && m_session.State() == BoardState::Identified) m_recording->OnNoReading();
    m_grid.m_noReading.store(true, kRelaxed);
    if (!noVerdictShown && m_session.State() == BoardState::Identified) noVerdictShown = DriveNoVerdict();
    if (!m_worker.SleepFor(kIdleAfterFailure)) break;
  }
}

// The drive's read of the output-state block vouches for the cycle's replies; false when it
// found them shifted or an exchange failed, and the cycle then counts as failed.
bool CVarnostellionPlusDlgDlg::FinishCycle(const CycleReadings& readings, CUSBHardWare::StepMark start) {
  if (m_session.State() == BoardState::Identified) DriveOutputs(readings.FailingCells(m_grid), start);
  if (!m_device.InStepSince(start)) return false;
  readings.Publish(m_grid);
  return true;
}

std::optional<CycleReadings> CVarnostellionPlusDlgDlg::MeasureOnce() {
  CUSBChannel::ChannelValues values{};
  if (!m_device.ReadChannelValues(values)) return std::nullopt;
  CycleReadings readings;
  readings.Store(0, 0, values);
  return readings;
}

std::optional<CycleReadings> CVarnostellionPlusDlgDlg::MeasureExpansionOnce() {
  const GlobalBlock global = m_device.GetGlobalBlock();
  const int rows = global.U8(GlobalBlock::EXPANDBOARDROW);
  const int cols = global.U8(GlobalBlock::EXPANDBOARDCOL);
  const CUSBChannel::ExpansionTable table = m_device.GetExpansionTable();
  MarkMeasuredCells(global, table);
  const int polled = PolledEntries(global);
  CycleReadings readings;
  for (int k = 0; k < polled; ++k) {
    const ExpansionEntry& entry = table[static_cast<std::size_t>(k)];
    if (!IsPolled(entry)) continue;
    if (k > 0 && !m_worker.SafePoint()) return std::nullopt;
    CUSBChannel::ChannelValues values{};
    if (!m_device.ReadExpansionGroup(global.ExpandBoardAddress(entry.ADDRESS), entry.CHANNEL, values)) {
      return std::nullopt;
    }
    if (entry.ROW < rows && entry.COL < cols && entry.ROW < kMaxLayout && entry.COL < kMaxLayout) {
      readings.Store(entry.ROW, entry.COL, values);
    }
  }
  return readings;
}

// A cell of the layout that no polled entry fills is never read.
void CVarnostellionPlusDlgDlg::MarkMeasuredCells(const GlobalBlock& global, const CUSBChannel::ExpansionTable& table) {
  bool filled[kMaxLayout][kMaxLayout] = {};
  const int polled = PolledEntries(global);
  for (int k = 0; k < polled; ++k) {
    const ExpansionEntry& entry = table[static_cast<std::size_t>(k)];
    if (IsPolled(entry) && entry.ROW < kMaxLayout && entry.COL < kMaxLayout) filled[entry.COL][entry.ROW] = true;
  }
  for (int c = 0; c < kMaxLayout; ++c) {
    for (int r = 0; r < kMaxLayout; ++r) m_grid.m_cells[c][r].measured.store(filled[c][r], kRelaxed);
  }
}

// The outputs change one after another; once one fails, the rest are not tried this cycle.
bool CVarnostellionPlusDlgDlg::DriveOutputs(std::int32_t failing, CUSBHardWare::StepMark cycleStart) {
  const std::uint8_t flags = m_device.GetGlobalBlock().U8(GlobalBlock::FLAGS);
  return m_device.SetOutput(CUSBChannel::OUTPUT_BUZZER, indication::BuzzerLevel(flags, failing), cycleStart) &&
         m_device.SetOutput(CUSBChannel::OUTPUT_LAMP_A, indication::LampALevel(flags, failing), cycleStart) &&
         m_device.SetOutput(CUSBChannel::OUTPUT_LAMP_B, indication::LampBLevel(flags, failing), cycleStart);
}

// No verdict: buzzer and both lamps off, whatever the flags, since with either inversion one
// of them would announce a result that nothing measured. Each is tried even when another
// failed, and written from the block as last known when the board's reply cannot be vouched
// for: a board that floods the link with reports must not keep the pass lamp lit.
bool CVarnostellionPlusDlgDlg::DriveNoVerdict() {
  constexpr auto kAnyway = CUSBChannel::Unvouched::WriteLastKnown;
  const bool buzzer = m_device.SetOutput(CUSBChannel::OUTPUT_BUZZER, 0, kAnyway);
  const bool lampA = m_device.SetOutput(CUSBChannel::OUTPUT_LAMP_A, 0, kAnyway);
  const bool lampB = m_device.SetOutput(CUSBChannel::OUTPUT_LAMP_B, 0, kAnyway);
  return buzzer && lampA && lampB;
}

// False when a board exchange failed; the grid then keeps the cells it had.
bool CVarnostellionPlusDlgDlg::LoadExpansionParameters() {
  if (!m_device.LoadGlobalBlock()) return false;
  const GlobalBlock global = m_device.GetGlobalBlock();
  const int rows = global.U8(GlobalBlock::EXPANDBOARDROW);
  const int cols = global.U8(GlobalBlock::EXPANDBOARDCOL);
  PostProgressRange(rows * cols);
  if (rows < kMaxLayout && cols < kMaxLayout) {
    m_grid.m_rows = rows;
    m_grid.m_cols = cols;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        if (!m_worker.SafePoint() || !m_loader.LoadExpansionCell(r, c, cols)) return false;
        PostProgressStep();
      }
    }
  } else {
    m_poster.PostTitle(tr("参数设置有误，请重新设置参数！"));
    m_device.SetOutput(CUSBChannel::OUTPUT_LAMP_A, 1);
  }
  if (!m_device.LoadExpansionTable()) return false;
  MarkMeasuredCells(m_device.GetGlobalBlock(), m_device.GetExpansionTable());
  m_grid.m_overIndication.store(m_device.GetGlobalBlock().U8(GlobalBlock::GUIOVERD), kRelaxed);
  return true;
}
