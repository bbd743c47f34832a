// The measurement loops, the expansion parameter load and the buzzer and lamp outputs.
#include "app/cellparameters.h"
#include "app/indication.h"
#include "app/safepointlock.h"
#include "app/varnostellionplusdlgdlg.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
// A cycle that could not reach the board is followed by this pause, so a loop without a
// board does not spin a core; the board is picked up again within it.
constexpr std::chrono::milliseconds kIdleAfterFailure{50};
constexpr int kMaxLayout = 10;

template <std::size_t N>
void StoreValues(std::atomic<std::uint16_t> (&target)[N], const CUSBChannel::ChannelValues& values) {
  for (std::size_t k = 0; k < N; ++k) target[k].store(values[k], kRelaxed);
}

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
  std::unique_lock state(m_loopState);
  m_activeModel = model;
  bool* running = model == identity::BoardModel::SingleBoard ? &m_singleLoopRunning
                  : model == identity::BoardModel::Expansion ? &m_expansionLoopRunning
                                                             : nullptr;
  if (running == nullptr || *running) return;
  *running = true;
  state.unlock();
  if (m_worker.WaitingDispatchers() == 0) m_worker.Start();
  (model == identity::BoardModel::SingleBoard ? m_evMeasure : m_evMeasureExpansion).Set();
}

// False once another model's board has been identified; the loop then ends.
bool CVarnostellionPlusDlgDlg::LoopMayGoOn(identity::BoardModel model) {
  std::lock_guard state(m_loopState);
  if (m_activeModel == model) return true;
  (model == identity::BoardModel::SingleBoard ? m_singleLoopRunning : m_expansionLoopRunning) = false;
  return false;
}

// A cycle in which any exchange failed, or a reply turned out not to be the board's answer,
// leaves every cell at zero, which fails: no verdict rests on a reading the board did not give.
// The outputs follow the verdicts of cycles that went through only, and only while the board
// is identified.
void CVarnostellionPlusDlgDlg::RunMeasureLoop(identity::BoardModel model, std::recursive_mutex& loopLock,
                                              std::atomic<std::int32_t>& counter,
                                              void (CVarnostellionPlusDlgDlg::*cycle)(bool)) {
  const SafePointLock held(m_worker, loopLock);
  if (!held.Held()) return;  // a stop began: the program is closing
  bool lastCycleGood = false;
  while (m_worker.SafePoint() && LoopMayGoOn(model)) {
    PostFrameTitle(counter.fetch_add(1, kRelaxed));
    const std::uint64_t failuresBefore = m_device.FailedExchanges();
    // The grid has judged the readings of a good cycle only by the next one.
    const bool driveOutputs = lastCycleGood && m_boardState.load() == BoardState::Identified;
    (this->*cycle)(driveOutputs);
    lastCycleGood = m_device.FailedExchanges() == failuresBefore;
    if (lastCycleGood) continue;
    ZeroReadings();
    if (!m_worker.SleepFor(kIdleAfterFailure)) break;
  }
}

void CVarnostellionPlusDlgDlg::ZeroReadings() {
  for (auto& column : m_grid.m_cells) {
    for (GridCell& cell : column) {
      for (auto& value : cell.data) value.store(0, kRelaxed);
    }
  }
}

void CVarnostellionPlusDlgDlg::MeasureOnce(bool driveOutputs) {
  CUSBChannel::ChannelValues values{};
  m_device.ReadChannelValues(values);
  StoreValues(m_grid.m_cells[0][0].data, values);
  if (driveOutputs) DriveOutputs();
}

void CVarnostellionPlusDlgDlg::MeasureExpansionOnce(bool driveOutputs) {
  const GlobalBlock global = m_device.GetGlobalBlock();
  const int rows = global.U8(GlobalBlock::EXPANDBOARDROW);
  const int cols = global.U8(GlobalBlock::EXPANDBOARDCOL);
  const CUSBChannel::ExpansionTable table = m_device.GetExpansionTable();
  MarkMeasuredCells(global, table);
  const int polled = PolledEntries(global);
  for (int k = 0; k < polled; ++k) {
    const ExpansionEntry& entry = table[static_cast<std::size_t>(k)];
    if (!IsPolled(entry)) continue;
    if (k > 0 && !m_worker.SafePoint()) return;
    CUSBChannel::ChannelValues values{};
    m_device.ReadExpansionGroup(global.ExpandBoardAddress(entry.ADDRESS), entry.CHANNEL, values);
    if (entry.ROW < rows && entry.COL < cols && entry.ROW < kMaxLayout && entry.COL < kMaxLayout) {
      StoreValues(m_grid.m_cells[entry.COL][entry.ROW].data, values);
    }
  }
  if (driveOutputs) DriveOutputs();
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
bool CVarnostellionPlusDlgDlg::DriveOutputs() {
  const std::uint8_t flags = m_device.GetGlobalBlock().U8(GlobalBlock::FLAGS);
  return m_device.SetOutput(CUSBChannel::OUTPUT_BUZZER,
                            indication::BuzzerLevel(flags, m_grid.m_failCount.load(kRelaxed))) &&
         m_device.SetOutput(CUSBChannel::OUTPUT_LAMP_A,
                            indication::LampALevel(flags, m_grid.m_failCount.load(kRelaxed))) &&
         m_device.SetOutput(CUSBChannel::OUTPUT_LAMP_B,
                            indication::LampBLevel(flags, m_grid.m_failCount.load(kRelaxed)));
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
        if (!m_worker.SafePoint() || !LoadExpansionCell(r, c, cols)) return false;
        PostProgressStep();
      }
    }
  } else {
    PostTitle(tr("参数设置有误，请重新设置参数！"));
    m_device.SetOutput(CUSBChannel::OUTPUT_LAMP_A, 1);
  }
  if (!m_device.LoadExpansionTable()) return false;
  MarkMeasuredCells(m_device.GetGlobalBlock(), m_device.GetExpansionTable());
  m_grid.m_overIndication.store(m_device.GetGlobalBlock().U8(GlobalBlock::GUIOVERD), kRelaxed);
  return true;
}

// The cell's five parts are read one after another (each after its pause) and stored only
// once all of them came; the caller confirms the sequence.
bool CVarnostellionPlusDlgDlg::LoadExpansionCell(int row, int col, int cols) {
  const int number = cols * row + col;
  GridCell& cell = m_grid.m_cells[col][row];
  CUSBChannel::Block reference{}, high{}, low{}, mask{};
  const bool read = m_device.ReadCellBlock(CellBlockKind::REFERENCE, number, reference) &&
                    m_device.ReadCellBlock(CellBlockKind::THRESHOLD_HIGH, number, high) &&
                    m_device.ReadCellBlock(CellBlockKind::THRESHOLD_LOW, number, low) &&
                    m_device.ReadCellBlock(CellBlockKind::MASK, number, mask) && m_device.LoadCellSettings(number);
  if (!read) return false;
  cellparameters::StoreWords(cell.reference, reference);
  cellparameters::StoreWords(cell.thresholdHigh, high);
  cellparameters::StoreWords(cell.thresholdLow, low);
  cellparameters::StoreMask(cell.mask, mask);
  const CUSBChannel::CellSettings settings = m_device.GetCellSettings();
  cell.viewMax.store(settings[4] | (settings[5] << 8), kRelaxed);
  cell.viewMin.store(settings[6] | (settings[7] << 8), kRelaxed);
  return true;
}
