#include "dialogs/settingdlg.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <cmath>
#include <mutex>

#include "device/identity.h"
#include "dialogs/boardmessages.h"
#include "dialogs/numbertext.h"
#include "device/usbchannel.h"
#include "platform/operatorprompts.h"
#include "resources/artwork.h"
#include "resources/dialogbuilder.h"
#include "resources/settingtemplate.h"

namespace {

namespace ids = resources::setting;
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr int kPreviewRepaintMs = 10;
constexpr int kColumnWidth = 50;
using Block = CUSBChannel::Block;
using Words = std::atomic<std::uint16_t>[GRID_CHANNELS];
using Masks = std::atomic<std::uint8_t>[GRID_CHANNELS];

Block BytesOf(const Words& words) {
  Block bytes{};
  for (std::size_t k = 0; k < GRID_CHANNELS; ++k) {
    const std::uint16_t word = words[k].load(kRelaxed);
    bytes[2 * k] = static_cast<std::uint8_t>(word & 0xFF);
    bytes[2 * k + 1] = static_cast<std::uint8_t>(word >> 8);
  }
  return bytes;
}

// The 32 mask bytes, zeros after them.
Block BytesOf(const Masks& masks) {
  Block bytes{};
  for (std::size_t k = 0; k < GRID_CHANNELS; ++k) bytes[k] = masks[k].load(kRelaxed);
  return bytes;
}

std::uint16_t CutTo16Bits(double value) {
  // |value| stays below 65535 × 65536 / 100, well inside int.
  return static_cast<std::uint16_t>(static_cast<int>(std::trunc(value)));
}

QString Decimal(int value) { return QString::number(value); }

}  // namespace

CSettingDlg::CSettingDlg(QWidget* parent)
    : QDialog(parent),
      m_layout(std::make_unique<resources::DialogBuilder>(resources::Dialog(ids::kDialog))) {
  m_layout->Build(this);
  setFixedSize(m_layout->ClientSize());
  m_sampleList = qobject_cast<QTreeWidget*>(Item(ids::kSampleList));
  m_averageList = qobject_cast<QTreeWidget*>(Item(ids::kAverageList));
  m_viewMax = qobject_cast<QLineEdit*>(Item(ids::kViewMax));
  m_viewMin = qobject_cast<QLineEdit*>(Item(ids::kViewMin));
  m_percentage = qobject_cast<QLineEdit*>(Item(ids::kPercentage));
  m_lowerOffset = qobject_cast<QLineEdit*>(Item(ids::kLowerOffset));
  m_upperOffset = qobject_cast<QLineEdit*>(Item(ids::kUpperOffset));
  m_percentageRule = qobject_cast<QRadioButton*>(Item(ids::kPercentageRule));
  m_offsetRule = qobject_cast<QRadioButton*>(Item(ids::kOffsetRule));
  ConnectButtons();
}

CSettingDlg::~CSettingDlg() = default;

QWidget* CSettingDlg::Item(int id) const { return m_layout->Item(id); }

void CSettingDlg::ConnectButtons() {
  const std::pair<int, void (CSettingDlg::*)()> handlers[] = {
      {ids::kRead, &CSettingDlg::OnRead},         {ids::kAverage, &CSettingDlg::OnAverage},
      {ids::kOpenAll, &CSettingDlg::OnOpenAll},   {ids::kCloseAll, &CSettingDlg::OnCloseAll},
      {ids::kOk, &CSettingDlg::OnOK},             {ids::kCancel, &CSettingDlg::reject},
  };
  for (const auto& [id, handler] : handlers) {
    if (auto* button = qobject_cast<QPushButton*>(Item(id))) connect(button, &QPushButton::clicked, this, handler);
  }
}

// A parameter set that could not be read is not shown: writing it back with OK would store
// values the board never gave.
int CSettingDlg::exec() {
  if (!m_initialised) OnInitDialog();
  if (!m_loaded) {
    boardmessages::Warn(this, boardmessages::kReadFailed);
    return QDialog::Rejected;
  }
  return QDialog::exec();
}

void CSettingDlg::OnInitDialog() {
  m_initialised = true;
  resources::TileBackground(this, ids::kBackground);
  m_preview = new CColorBar(this);
  m_preview->AttachToItem(Item(ids::kPreview));
  m_preview->StartRepaintTimer(kPreviewRepaintMs);
  m_preview->m_rows = 1;
  m_preview->m_cols = 1;
  m_preview->m_showVerdict = 0;
  BuildLists();

  switch (ModelOfDevice()) {
    case Model::SingleBoard:
      setWindowTitle(tr("基准值参数设定"));
      m_loaded = LoadSingleBoard();
      break;
    case Model::Expansion:
      setWindowTitle(tr("第%1行,第%2列 基准值参数设定").arg(m_targetRow).arg(m_targetCol));
      m_cell = CellNumber(m_context->device.GetGlobalBlock().U8(GlobalBlock::EXPANDBOARDCOL),
                          m_targetRow, m_targetCol);
      m_loaded = m_cell < 0 || LoadExpansionCell(m_cell);
      break;
    case Model::Unrecognised:
      m_loaded = true;  // nothing to read, and OK writes nothing
      break;
  }
}

void CSettingDlg::BuildLists() {
  QStringList headers{QStringLiteral("No.")};
  for (int k = 0; k < GRID_CHANNELS; ++k) headers << Decimal(k);
  for (QTreeWidget* list : {m_sampleList, m_averageList}) {
    list->setColumnCount(static_cast<int>(headers.size()));
    list->setHeaderLabels(headers);
    list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->header()->setStretchLastSection(false);
    for (int column = 0; column < headers.size(); ++column) list->setColumnWidth(column, kColumnWidth);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    list->setTextElideMode(Qt::ElideNone);
    // An item rule takes the selection's background with it: it is named again, or a selected
    // row shows highlighted (white) text on no highlight.
    list->setStyleSheet(QStringLiteral(
        "QTreeView::item { border: 1px solid #d4d4d4; border-top: none; border-left: none; }"
        "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }"));
  }
  auto* average = new QTreeWidgetItem(QStringList{QStringLiteral("AVG")});
  average->setFlags(average->flags() | Qt::ItemIsUserCheckable);
  average->setCheckState(0, Qt::Unchecked);
  m_averageList->addTopLevelItem(average);
}

CSettingDlg::Model CSettingDlg::ModelOfDevice() const {
  if (!m_context) return Model::Unrecognised;
  if (m_deviceType == identity::kSingleBoardType) return Model::SingleBoard;
  if (m_deviceType == identity::kExpansionType) return Model::Expansion;
  return Model::Unrecognised;
}

int CSettingDlg::CellNumber(int cols, int row, int col) {
  const long long cell = static_cast<long long>(cols) * row + col;
  const bool inTable = cell >= 0 && cell < static_cast<long long>(ExpansionEntry::kCount);
  return inTable && CUSBChannel::IsCellNumberValid(static_cast<int>(cell)) ? static_cast<int>(cell) : -1;
}

GridCell& CSettingDlg::PreviewCell() const { return m_preview->m_cells[0][0]; }

const GridCell* CSettingDlg::LiveCell() const {
  switch (ModelOfDevice()) {
    case Model::SingleBoard:
      return &m_context->grid.m_cells[0][0];
    case Model::Expansion: {
      if (m_cell < 0) return nullptr;
      const ExpansionEntry entry = m_context->device.GetExpansionTable()[static_cast<std::size_t>(m_cell)];
      if (entry.ROW >= GRID_MAX_ROWS || entry.COL >= GRID_MAX_COLS) return nullptr;
      return &m_context->grid.m_cells[entry.COL][entry.ROW];
    }
    case Model::Unrecognised:
      break;
  }
  return nullptr;
}

// --- loading ------------------------------------------------------------------------------

// The preview cell takes the board's parameters only once the whole read sequence came in step:
// what "确定" writes back is never data that nobody vouched for.
bool CSettingDlg::LoadSingleBoard() {
  GridCell& cell = PreviewCell();
  const std::optional<GlobalBlock> global = m_context->loadSingleBoard(cell);
  if (!global) return false;
  const GridCell& live = *LiveCell();
  for (int k = 0; k < GRID_CHANNELS; ++k) cell.data[k].store(live.data[k].load(kRelaxed), kRelaxed);
  ShowRule(*global);
  return true;
}

bool CSettingDlg::LoadExpansionCell(int number) {
  GridCell& cell = PreviewCell();
  const std::optional<GlobalBlock> fields = m_context->loadExpansionCell(number, cell);
  if (!fields) return false;
  if (const GridCell* live = LiveCell()) {
    for (int k = 0; k < GRID_CHANNELS; ++k) cell.data[k].store(live->data[k].load(kRelaxed), kRelaxed);
  }
  ShowRule(*fields);
  return true;
}

void CSettingDlg::ShowRule(const GlobalBlock& fields) {
  m_viewMin->setText(Decimal(fields.U16(GlobalBlock::VIEWDATARANGE_MIN)));
  m_viewMax->setText(Decimal(fields.U16(GlobalBlock::VIEWDATARANGE_MAX)));
  m_percentage->setText(Decimal(fields.U16(GlobalBlock::PERCENTAGE)));
  m_lowerOffset->setText(Decimal(fields.U16(GlobalBlock::ALLOWEDTHRES_LOW)));
  m_upperOffset->setText(Decimal(fields.U16(GlobalBlock::ALLOWEDTHRES_HIGH)));
  const bool percentage = fields.U8(GlobalBlock::TYPE) != 0;
  m_percentageRule->setChecked(percentage);
  m_offsetRule->setChecked(!percentage);
}

CSettingDlg::RuleControls CSettingDlg::ReadRule() const {
  RuleControls rule;
  rule.viewMax = TextToU16(m_viewMax->text());
  rule.viewMin = TextToU16(m_viewMin->text());
  rule.percentageRule = m_percentageRule->isChecked();
  rule.percentage = TextToU16(m_percentage->text());
  rule.lowerOffset = TextToU16(m_lowerOffset->text());
  rule.upperOffset = TextToU16(m_upperOffset->text());
  return rule;
}

void CSettingDlg::ApplyRule(const RuleControls& rule, GlobalBlock& fields) {
  fields.SetU16(GlobalBlock::VIEWDATARANGE_MAX, rule.viewMax);
  fields.SetU16(GlobalBlock::VIEWDATARANGE_MIN, rule.viewMin);
  fields.SetU8(GlobalBlock::TYPE, rule.percentageRule ? 1 : 0);
  fields.SetU16(GlobalBlock::PERCENTAGE, rule.percentage);
  fields.SetU16(GlobalBlock::ALLOWEDTHRES_HIGH, rule.upperOffset);
  fields.SetU16(GlobalBlock::ALLOWEDTHRES_LOW, rule.lowerOffset);
}

// --- sampling and averaging -----------------------------------------------------------------

void CSettingDlg::OnRead() {
  const GridCell* live = LiveCell();
  if (live == nullptr) return;
  QStringList texts{Decimal(m_sampleCount)};
  ++m_sampleCount;
  for (int k = 0; k < GRID_CHANNELS; ++k) texts << Decimal(live->data[k].load(kRelaxed));
  auto* row = new QTreeWidgetItem(texts);
  row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
  row->setCheckState(0, Qt::Checked);
  m_sampleList->insertTopLevelItem(0, row);
}

int CSettingDlg::AverageColumn(int column) {
  std::int64_t sum = 0;
  int ticked = 0;
  for (int i = 0; i < m_sampleList->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = m_sampleList->topLevelItem(i);
    if (row->checkState(0) != Qt::Checked) continue;
    sum += TextToInt(row->text(column));
    ++ticked;
  }
  if (ticked == 0) {
    plat::Prompts().ShowMessage(this, QStringLiteral("ERR"), QString(), plat::MessageIcon::None,
                                plat::MessageButtons::Ok);
    return -1;
  }
  return static_cast<int>(sum / ticked);
}

void CSettingDlg::OnAverage() {
  if (m_sampleList->topLevelItemCount() == 0) return;
  QTreeWidgetItem* averageRow = m_averageList->topLevelItem(0);
  std::array<std::uint16_t, GRID_CHANNELS> average{};
  for (int column = 1; column <= GRID_CHANNELS; ++column) {
    average[static_cast<std::size_t>(column - 1)] = static_cast<std::uint16_t>(AverageColumn(column));
    averageRow->setText(column, Decimal(average[static_cast<std::size_t>(column - 1)]));
  }
  averageRow->setCheckState(0, Qt::Checked);

  const RuleControls rule = ReadRule();
  GridCell& cell = PreviewCell();
  for (std::size_t k = 0; k < GRID_CHANNELS; ++k) {
    const std::uint16_t reference = average[k];
    cell.reference[k].store(reference, kRelaxed);
    if (rule.percentageRule) {
      const double margin = static_cast<double>(reference) * rule.percentage / 100;
      cell.thresholdLow[k].store(CutTo16Bits(reference - margin), kRelaxed);
      cell.thresholdHigh[k].store(CutTo16Bits(margin + reference), kRelaxed);
    } else {
      cell.thresholdLow[k].store(static_cast<std::uint16_t>(reference - rule.lowerOffset), kRelaxed);
      cell.thresholdHigh[k].store(static_cast<std::uint16_t>(reference + rule.upperOffset), kRelaxed);
    }
  }
  cell.viewMax.store(rule.viewMax, kRelaxed);
  cell.viewMin.store(rule.viewMin, kRelaxed);
}

void CSettingDlg::OnOpenAll() {
  for (auto& mask : PreviewCell().mask) mask.store(MASK_OPEN, kRelaxed);
}

void CSettingDlg::OnCloseAll() {
  for (auto& mask : PreviewCell().mask) mask.store(MASK_CLOSED, kRelaxed);
}

// --- writing --------------------------------------------------------------------------------

// A write that did not get through is said, and the dialog stays open for another try.
void CSettingDlg::OnOK() {
  bool written = true;
  switch (ModelOfDevice()) {
    case Model::SingleBoard:
      written = WriteSingleBoard();
      break;
    case Model::Expansion:
      written = m_cell < 0 || WriteExpansionCell(m_cell);
      break;
    case Model::Unrecognised:
      break;
  }
  if (!written) {
    boardmessages::Warn(this, boardmessages::kWriteFailed);
    return;
  }
  accept();
}

bool CSettingDlg::WriteSingleBoard() {
  CUSBChannel& device = m_context->device;
  const GridCell& cell = PreviewCell();
  const std::pair<std::uint8_t, Block> pages[] = {
      {CUSBChannel::PAGE_MASK, BytesOf(cell.mask)},
      {CUSBChannel::PAGE_THRESHOLD_HIGH, BytesOf(cell.thresholdHigh)},
      {CUSBChannel::PAGE_THRESHOLD_LOW, BytesOf(cell.thresholdLow)},
      {CUSBChannel::PAGE_REFERENCE, BytesOf(cell.reference)},
  };
  for (const auto& [page, bytes] : pages) {
    std::lock_guard channel(device.ChannelLock());
    if (!device.WritePage(page, bytes)) return false;
  }
  // One hold for the read-modify-write, so no other command changes the block in between.
  std::lock_guard channel(device.ChannelLock());
  if (!device.LoadGlobalBlock()) return false;
  GlobalBlock global = device.GetGlobalBlock();
  ApplyRule(ReadRule(), global);
  device.SetGlobalBlock(global);
  return device.StoreGlobalBlock();
}

bool CSettingDlg::WriteExpansionCell(int number) {
  CUSBChannel& device = m_context->device;
  const GridCell& cell = PreviewCell();
  const bool blocks = device.WriteCellBlock(CellBlockKind::MASK, number, BytesOf(cell.mask)) &&
                      device.WriteCellBlock(CellBlockKind::THRESHOLD_HIGH, number, BytesOf(cell.thresholdHigh)) &&
                      device.WriteCellBlock(CellBlockKind::THRESHOLD_LOW, number, BytesOf(cell.thresholdLow)) &&
                      device.WriteCellBlock(CellBlockKind::REFERENCE, number, BytesOf(cell.reference));
  if (!blocks) return false;
  std::lock_guard channel(device.ChannelLock());
  if (!device.LoadCellSettings(number)) return false;
  GlobalBlock fields = GlobalBlock::FromCellSettings(device.GetCellSettings());
  ApplyRule(ReadRule(), fields);
  device.SetCellSettings(fields.ToCellSettings());
  return device.StoreCellSettings(number);
}
