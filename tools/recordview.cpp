/*
 * Shows one record looked up by id. ShowRecord asks the query thread to load it, and the answer
 * goes to Show, which fills the title, the facts form, the panel map and the failures table from
 * that same record. Each Show* step rebuilds its part from scratch, so a new record replaces every
 * trace of the previous one. The map and the failures table are what this view hands out as its
 * plot and table for export.
 */
#include "tools/recordview.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

#include "records/recordtables.h"
#include "records/recordtext.h"
#include "tools/heatcolors.h"
#include "tools/panelmap.h"
#include "tools/resulttable.h"
#include "tools/shownvalues.h"

namespace tools {

namespace {

// The letter a failing channel shows on the map.
QString MarkOf(records::Reason reason) {
  // Any reason outside these three cases falls through to an empty string, so the map shows no
  // letter for it.
  switch (reason) {
    case records::Reason::Open:
      return QStringLiteral("O");
    case records::Reason::Short:
      return QStringLiteral("S");
    case records::Reason::NeverTouched:
      return QStringLiteral("T");
  }
  return {};
}

}  // namespace

RecordView::RecordView(QueryThread& queries, QWidget* parent) : RecordsView(queries, parent) {
  // This hint stays until ShowRecord replaces it with a loading message and Show replaces that
  // with the record's serial and verdict.
  m_title = new QLabel(tr("在“历史”中双击一条记录即可在此查看。"), this);
  m_title->setWordWrap(true);
  m_map = new PanelMap(this);
  m_facts = new QWidget(this);
  m_factsLayout = new QFormLayout(m_facts);
  // The five columns match what ShowFailures builds: channel and reason, then the value at rest
  // and both limits taken from the failing cell.
  m_failures = new ResultTable({tr("通道"), tr("原因"), tr("静态值"), tr("下限"), tr("上限")}, this);
  auto* legend = new QLabel(tr("颜色：静态值在下限（蓝）与上限（黄）之间的位置；红 = 低于下限，紫 = 高于上限，"
                               "浅灰 = 屏蔽，深灰 = 未测。标记：O 开路，S 短路，T 未触摸。"),
                            this);
  legend->setWordWrap(true);

  auto* side = new QWidget(this);
  auto* sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  sideLayout->addWidget(m_facts);
  sideLayout->addWidget(m_failures, 1);
  auto* mapSide = new QWidget(this);
  auto* mapLayout = new QVBoxLayout(mapSide);
  mapLayout->setContentsMargins(0, 0, 0, 0);
  mapLayout->addWidget(m_map, 1);
  mapLayout->addWidget(legend);
  auto* splitter = new QSplitter(this);
  splitter->addWidget(mapSide);
  splitter->addWidget(side);
  // When the window is resized, the map side takes three parts of any extra width for every two
  // that go to the facts and failures.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_title);
  layout->addWidget(splitter, 1);
}

QTableWidget* RecordView::Table() const { return m_failures; }
QWidget* RecordView::Plot() const { return m_map; }

void RecordView::ShowRecord(const QString& id) {
  // The title changes before the query is asked, so a slow load shows which id is on its way.
  m_title->setText(tr("正在读取记录 %1…").arg(id));
  Ask(
      tr("读取记录"),
      [id](QSqlDatabase& db, QString& error) -> std::optional<records::Record> {
        std::optional<records::Record> record = records::RecordTables::Load(db, id, error);
        // When Load finds nothing but leaves the error empty, the record is missing. A message is
        // written so that this case reads as a failure with a reason.
        if (!record && error.isEmpty()) error = tr("没有编号为 %1 的记录").arg(id);
        return record;
      },
      [this](const records::Record& record) { Show(record); });
}

void RecordView::Show(const records::Record& record) {
  m_title->setText(tr("记录 %1：%2").arg(QString::fromStdString(record.serial),
                                        records::RecordText::FromVerdict(record.verdict)));
  ShowFacts(record);
  ShowMap(record);
  ShowFailures(record);
}

void RecordView::ShowFacts(const records::Record& record) {
  while (m_factsLayout->rowCount() > 0) m_factsLayout->removeRow(0);
  const auto text = [](const std::string& value) { return QString::fromStdString(value); };
  const std::pair<QString, QString> facts[] = {
      {tr("编号"), text(record.id)},
      {tr("序列号"), text(record.serial)},
      {tr("结论"), records::RecordText::FromVerdict(record.verdict)},
      {tr("失败通道"), QString::number(record.failures.size())},
      {tr("工站"), text(record.station)},
      {tr("设备ID"), text(record.deviceId)},
      {tr("型号"), text(record.model)},
      {tr("固件"), text(record.firmware)},
      {tr("布局"), QStringLiteral("%1 × %2").arg(record.rows).arg(record.cols)},
      {tr("开始"), ShownValues::LocalTime(record.startMs)},
      {tr("结束"), ShownValues::LocalTime(record.endMs)},
      {tr("结束方式"), ShownValues::Ending(record.ending)},
      {tr("指示开关"), record.indication ? tr("开") : tr("关")},
      {tr("无读数周期"), QString::number(record.noReadingCycles)},
      {tr("极限组"), text(record.limitsFingerprint).left(16)},
  };
  for (const auto& [name, value] : facts) {
    auto* shown = new QLabel(value, m_facts);
    // Selectable text lets a serial or device ID be copied out of the form.
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_factsLayout->addRow(name, shown);
  }
}

void RecordView::ShowMap(const records::Record& record) {
  // The channels form one flat vector: cell by cell in row order, then channel by channel within
  // each cell. With cols = 3, channel c of cell (1,2) sits at (1*3+2)*kChannels + c, that is
  // 5*kChannels + c.
  std::vector<PanelMap::Channel> channels(static_cast<size_t>(record.rows) * record.cols * verdict::kChannels);
  const auto index = [&record](int row, int col, int channel) {
    return (static_cast<size_t>(row) * record.cols + col) * verdict::kChannels + channel;
  };
  // Every channel starts as unmeasured. A cell absent from record.cells, or not measured, keeps
  // that colour and an empty tip.
  for (PanelMap::Channel& channel : channels) channel.color = HeatColors::Unmeasured();
  for (const records::CellResult& cell : record.cells) {
    // Cells beyond the record's layout are skipped, so index() stays inside the vector.
    if (cell.row >= record.rows || cell.col >= record.cols || !cell.measured) continue;
    for (int ch = 0; ch < verdict::kChannels; ++ch) {
      PanelMap::Channel& shown = channels[index(cell.row, cell.col, ch)];
      const std::uint16_t rest = cell.channels[ch].rest;
      // Only channels whose mask is MASK_OPEN are coloured by where their value falls between the
      // limits. The others get the masked colour, and their tip ends with the masked note.
      const bool judged = cell.mask[ch] == verdict::MASK_OPEN;
      shown.color = judged ? HeatColors::OfValue(rest, cell.low[ch], cell.high[ch]) : HeatColors::Masked();
      shown.tip = tr("%1\n静态值 %2，下限 %3，上限 %4%5")
                      .arg(ShownValues::Channel(cell.row, cell.col, ch))
                      .arg(rest)
                      .arg(cell.low[ch])
                      .arg(cell.high[ch])
                      .arg(judged ? QString() : tr("（屏蔽）"));
    }
  }
  // Failures are applied after the cells, so the reason is appended to the tip the cell loop
  // built. On an unmeasured cell, the tip becomes a line break followed by the reason.
  for (const records::Failure& failure : record.failures) {
    if (failure.row >= record.rows || failure.col >= record.cols) continue;
    PanelMap::Channel& shown = channels[index(failure.row, failure.col, failure.channel)];
    shown.mark = MarkOf(failure.reason);
    shown.tip += QLatin1Char('\n') + ShownValues::Reason(failure.reason);
  }
  // The vector is moved into the map rather than copied.
  m_map->SetPanel(record.rows, record.cols, std::move(channels));
}

void RecordView::ShowFailures(const records::Record& record) {
  std::vector<QStringList> rows;
  // Each failure gives one row. The inner loop appends value, low and high from every cell at the
  // same position. With no matching cell the row has two fields and SetRows leaves the last three
  // columns empty; with two matches, the fields past the fifth are dropped.
  for (const records::Failure& failure : record.failures) {
    QStringList row{ShownValues::Channel(failure.row, failure.col, failure.channel), ShownValues::Reason(failure.reason)};
    for (const records::CellResult& cell : record.cells) {
      if (cell.row != failure.row || cell.col != failure.col) continue;
      row << QString::number(cell.channels[failure.channel].rest) << QString::number(cell.low[failure.channel])
          << QString::number(cell.high[failure.channel]);
    }
    rows.push_back(row);
  }
  m_failures->SetRows(rows);
}

}  // namespace tools
