/*
 * Ranks the most frequent failing channels, or whole cells, for a filter and shows them both as a
 * bar chart with a cumulative-share line and as a table. Refresh runs the query through Ask and
 * hands the result to Show, which fills the table and rebuilds the chart. The entries kept from
 * the last Show are what both a table row and a bar click index into, and ChooseEntry turns such
 * an index into a ChannelChosen signal. The combo box holds the subject, and changing it re-runs
 * the last filter.
 */
#include "tools/paretoview.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPen>
#include <QSplitter>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

#include "tools/resulttable.h"
#include "tools/shownvalues.h"

namespace tools {

ParetoView::ParetoView(QueryThread& queries, QWidget* parent) : RecordsView(queries, parent) {
  // Each item carries its Subject as an int, which SetSubject looks up with findData and Refresh
  // reads back.
  m_subject = new QComboBox(this);
  m_subject->addItem(tr("失败通道"), static_cast<int>(Subject::Channels));
  m_subject->addItem(tr("失败单元"), static_cast<int>(Subject::Cells));
  m_note = new QLabel(this);
  m_note->setWordWrap(true);
  m_chart = new QChartView(this);
  m_chart->setRenderHint(QPainter::Antialiasing);
  m_chart->setMinimumHeight(340);
  m_table = new ResultTable({tr("名次"), tr("通道"), tr("失败次数"), tr("开路"), tr("短路"), tr("未触摸"), tr("占比"),
                             tr("累计占比")},
                            this);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(m_chart);
  splitter->addWidget(m_table);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  auto* top = new QHBoxLayout;
  top->addWidget(m_subject);
  top->addWidget(m_note, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(splitter, 1);
  // Activating a row does the same as clicking that row's bar, because row i is entry i.
  connect(m_table, &QTableWidget::cellActivated, this, [this](int row, int) { ChooseEntry(row); });
  // m_filter is the filter of the last Refresh; before the first Refresh it is a default filter.
  connect(m_subject, &QComboBox::currentIndexChanged, this, [this] { Refresh(m_filter); });
}

QTableWidget* ParetoView::Table() const { return m_table; }
QWidget* ParetoView::Plot() const { return m_chart; }

void ParetoView::SetSubject(Subject subject) { m_subject->setCurrentIndex(m_subject->findData(static_cast<int>(subject))); }

void ParetoView::Refresh(const records::QueryFilter& filter) {
  m_filter = filter;
  // The subject is read now and captured by value, so the job does not read the combo box.
  const bool cells = static_cast<Subject>(m_subject->currentData().toInt()) == Subject::Cells;
  m_note->setText(tr("正在统计…"));
  Ask(
      tr("统计失败"),
      [filter, cells](QSqlDatabase& db, QString& error) {
        records::RecordQuery query(db);
        // Both queries return at most kEntries (20) entries.
        return cells ? query.CellPareto(filter, kEntries, error) : query.Pareto(filter, kEntries, error);
      },
      [this](const std::vector<records::ParetoEntry>& entries) { Show(entries); });
}

void ParetoView::ChooseEntry(int index) {
  // Guards indices from both the table and the bar set, including the −1 a table can report.
  if (index < 0 || index >= static_cast<int>(m_entries.size())) return;
  const records::ParetoEntry& entry = m_entries[index];
  // A whole cell has no histogram of its own.
  if (entry.channel >= 0) emit ChannelChosen({entry.row, entry.col, entry.channel});
}

void ParetoView::Show(const std::vector<records::ParetoEntry>& entries) {
  m_entries = entries;
  std::vector<QStringList> rows;
  for (size_t i = 0; i < entries.size(); ++i) {
    const records::ParetoEntry& entry = entries[i];
    // Ranks start at 1; byReason's three counts fill the open, short and untouched columns in that
    // order.
    rows.push_back({QString::number(i + 1), ShownValues::Channel(entry.row, entry.col, entry.channel),
                    QString::number(entry.count), QString::number(entry.byReason[0]),
                    QString::number(entry.byReason[1]), QString::number(entry.byReason[2]),
                    ShownValues::Percent(entry.share), ShownValues::Percent(entry.cumulativeShare)});
  }
  m_table->SetRows(rows);
  const bool cells = static_cast<Subject>(m_subject->currentData().toInt()) == Subject::Cells;
  if (entries.empty()) {
    m_note->setText(tr("这些记录中没有失败。"));
  } else if (cells) {
    m_note->setText(tr("失败最多的 %1 个单元，最多的在前（次数 = 该单元失败的记录数）。").arg(entries.size()));
  } else {
    m_note->setText(tr("失败最多的 %1 个通道，最多的在前；点击柱条查看该通道的分布。").arg(entries.size()));
  }
  ShowChart();
}

void ParetoView::ShowChart() {
  auto* chart = new QChart;
  auto* counts = new QBarSet(tr("失败次数"));
  auto* cumulative = new QLineSeries;
  cumulative->setName(tr("累计占比 %"));
  cumulative->setPointsVisible(true);
  cumulative->setPen(QPen(QColor(0xe6, 0x55, 0x0d), 2));
  QStringList categories;
  // Starts at 1 so that the count axis keeps a non-zero range when there are no entries or every
  // count is 0.
  int most = 1;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    *counts << m_entries[i].count;
    // Point i lines up with bar i on the category axis; the share is a fraction, scaled to the
    // 0–100 axis.
    cumulative->append(static_cast<qreal>(i), m_entries[i].cumulativeShare * 100);
    const records::ParetoEntry& entry = m_entries[i];
    // A cell's label is "row,col", for example "2,5"; a channel's label is "row,col/channel", for
    // example "2,5/17".
    categories << (entry.channel < 0 ? QStringLiteral("%1,%2").arg(entry.row).arg(entry.col)
                                     : QStringLiteral("%1,%2/%3").arg(entry.row).arg(entry.col).arg(entry.channel));
    most = std::max(most, m_entries[i].count);
  }
  auto* bars = new QBarSeries;
  bars->append(counts);
  chart->addSeries(bars);
  chart->addSeries(cumulative);
  auto* channels = new QBarCategoryAxis;
  channels->append(categories);
  channels->setTitleText(tr("单元 行,列/通道"));
  auto* count = new QValueAxis;
  // About 10% of headroom above the tallest bar; for example, 37 gives 40.7, which
  // applyNiceNumbers then rounds out.
  count->setRange(0, most * 1.1);
  count->applyNiceNumbers();
  count->setLabelFormat(QStringLiteral("%.0f"));
  count->setTitleText(tr("失败次数"));
  auto* share = new QValueAxis;
  share->setRange(0, 100);
  share->setLabelFormat(QStringLiteral("%.0f"));
  share->setTitleText(tr("累计 %"));
  chart->addAxis(channels, Qt::AlignBottom);
  chart->addAxis(count, Qt::AlignLeft);
  chart->addAxis(share, Qt::AlignRight);
  bars->attachAxis(channels);
  bars->attachAxis(count);
  cumulative->attachAxis(channels);
  cumulative->attachAxis(share);
  chart->setTitle(tr("失败柏拉图"));
  chart->legend()->setAlignment(Qt::AlignBottom);
  // A bar click reports the bar's index, which is the entry index ChooseEntry expects.
  connect(counts, &QBarSet::clicked, this, &ParetoView::ChooseEntry);
  // QChartView gives up ownership of the chart it replaces, so the old chart is deleted here once
  // the new one is in place.
  QChart* old = m_chart->chart();
  m_chart->setChart(chart);
  delete old;
}

}  // namespace tools
