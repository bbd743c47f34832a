/*
 * Colours each channel of the panel by its failure rate or its Cpk over the filtered records.
 * Refresh queries the channel capabilities through Ask, and Show keeps them, fills a hidden table
 * for export and calls Paint. Paint rebuilds the whole PanelMap from the kept results, so
 * switching the measure only repaints without a new query. Clicking a square is passed on as
 * ChannelChosen.
 */
#include "tools/periodmapview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "tools/heatcolors.h"
#include "tools/panelmap.h"
#include "tools/resulttable.h"
#include "tools/shownvalues.h"
#include "verdict/verdict.h"

namespace tools {

PeriodMapView::PeriodMapView(QueryThread& queries, QWidget* parent) : RecordsView(queries, parent) {
  m_measure = new QComboBox(this);
  m_measure->addItem(tr("失败率"), static_cast<int>(Measure::FailureRate));
  m_measure->addItem(tr("Cpk"), static_cast<int>(Measure::Cpk));
  m_note = new QLabel(this);
  m_note->setWordWrap(true);
  m_legend = new QLabel(this);
  m_legend->setWordWrap(true);
  m_map = new PanelMap(this);
  m_table = new ResultTable({tr("通道"), tr("失败率"), tr("Cpk")}, this);
  // Never shown in the view; Table() still returns it so that the same rows can be exported.
  m_table->hide();
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(tr("按："), this));
  top->addWidget(m_measure);
  top->addWidget(m_note, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_map, 1);
  layout->addWidget(m_legend);
  // Changing the measure only recolours the kept results.
  connect(m_measure, &QComboBox::currentIndexChanged, this, &PeriodMapView::Paint);
  connect(m_map, &PanelMap::ChannelClicked, this,
          [this](int row, int col, int channel) { emit ChannelChosen({row, col, channel}); });
}

QTableWidget* PeriodMapView::Table() const { return m_table; }
QWidget* PeriodMapView::Plot() const { return m_map; }

void PeriodMapView::SetMeasure(Measure measure) { m_measure->setCurrentIndex(m_measure->findData(static_cast<int>(measure))); }

void PeriodMapView::Refresh(const records::QueryFilter& filter) {
  m_note->setText(tr("正在计算…"));
  Ask(
      tr("计算面板图"),
      [filter](QSqlDatabase& db, QString& error) { return records::RecordQuery(db).Capabilities(filter, error); },
      [this](const std::vector<records::ChannelCapability>& channels) { Show(channels); });
}

void PeriodMapView::Show(const std::vector<records::ChannelCapability>& channels) {
  m_channels = channels;
  std::vector<QStringList> rows;
  for (const records::ChannelCapability& channel : channels) {
    rows.push_back({ShownValues::Channel(channel.key.row, channel.key.col, channel.key.channel),
                    ShownValues::Percent(channel.failureRate), ShownValues::Number(channel.cpk, 2)});
  }
  m_table->SetRows(rows);
  m_note->setText(channels.empty() ? tr("这些记录中没有通道的数据。")
                                   : tr("%1 个通道；点击一个通道查看其分布。").arg(channels.size()));
  Paint();
}

void PeriodMapView::Paint() {
  // The grid is sized from the highest row and column seen; for example, a largest row of 2 and a
  // largest column of 4 give a 3 × 5 panel.
  int rows = 0, cols = 0;
  double worstRate = 0;
  for (const records::ChannelCapability& channel : m_channels) {
    rows = std::max(rows, channel.key.row + 1);
    cols = std::max(cols, channel.key.col + 1);
    // The rate colours are scaled to the worst rate in the period, not to a fixed 100%.
    worstRate = std::max(worstRate, channel.failureRate);
  }
  const bool byCpk = static_cast<Measure>(m_measure->currentData().toInt()) == Measure::Cpk;
  std::vector<PanelMap::Channel> shown(static_cast<size_t>(rows) * cols * verdict::kChannels);
  // Every square starts as unmeasured, so channels missing from the results keep that colour.
  for (PanelMap::Channel& channel : shown) channel.color = HeatColors::Unmeasured();
  for (const records::ChannelCapability& channel : m_channels) {
    const records::ChannelKey& key = channel.key;
    // A channel index outside the 32 squares of a cell is left off the map.
    if (key.channel < 0 || key.channel >= verdict::kChannels) continue;
    // Same cell-by-cell, channel-by-channel order that PanelMap::SetPanel expects.
    PanelMap::Channel& square = shown[(static_cast<size_t>(key.row) * cols + key.col) * verdict::kChannels + key.channel];
    square.color = byCpk ? HeatColors::OfCpk(channel.cpk) : HeatColors::OfRate(channel.failureRate, worstRate);
    square.tip = tr("%1\n失败率 %2（%3 次），Cpk %4，样本 %5")
                     .arg(ShownValues::Channel(key.row, key.col, key.channel), ShownValues::Percent(channel.failureRate))
                     .arg(channel.failures)
                     .arg(ShownValues::Number(channel.cpk, 2))
                     .arg(channel.n);
  }
  // With no results rows and cols stay 0, and the map shows an empty panel.
  m_map->SetPanel(rows, cols, std::move(shown));
  m_legend->setText(byCpk ? tr("Cpk：红 < 1，橙 1 至 1.33，绿 ≥ 1.33，灰 = 无法计算（无离散或无极限）。")
                          : tr("失败率：白 = 0，橙 = 最高值的一半，深红 = 最高值 %1。").arg(ShownValues::Percent(worstRate)));
}

}  // namespace tools
