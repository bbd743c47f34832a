/*
 * Shows yield per period. The combo box picks hour, shift or day. Refresh keeps the filter and
 * asks the query thread for yield points, and Show fills the table with all of them plus a summary
 * note. ShowChart then rebuilds the chart from the newest kChartedPeriods points. Because the
 * filter is kept in m_filter, a change of period re-asks with the last filter.
 */
#include "tools/yieldview.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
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

YieldView::YieldView(QueryThread& queries, QWidget* parent) : RecordsView(queries, parent) {
  m_period = new QComboBox(this);
  m_period->addItem(tr("按小时"), static_cast<int>(records::YieldPeriod::Hour));
  m_period->addItem(tr("按班次"), static_cast<int>(records::YieldPeriod::Shift));
  m_period->addItem(tr("按天"), static_cast<int>(records::YieldPeriod::Day));
  // Index 2 is the third item added, so the view starts by day.
  m_period->setCurrentIndex(2);
  m_note = new QLabel(this);
  m_note->setWordWrap(true);
  m_chart = new QChartView(this);
  m_chart->setRenderHint(QPainter::Antialiasing);
  m_chart->setMinimumHeight(340);
  m_table = new ResultTable({tr("时段"), tr("面板数"), tr("首次通过"), tr("首次通过率"), tr("最终通过"), tr("最终良率")},
                            this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(tr("时段："), this));
  top->addWidget(m_period);
  top->addWidget(m_note, 1);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(m_chart);
  splitter->addWidget(m_table);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(splitter, 1);
  // A new period re-runs the query with the stored filter; before the first Refresh that filter is
  // a default-constructed QueryFilter.
  connect(m_period, &QComboBox::currentIndexChanged, this, [this] { Refresh(m_filter); });
}

QTableWidget* YieldView::Table() const { return m_table; }
QWidget* YieldView::Plot() const { return m_chart; }

void YieldView::Refresh(const records::QueryFilter& filter) {
  m_filter = filter;
  // The period is read once and captured by both lambdas, so the labels match the query even if
  // the combo box changes before the answer arrives.
  const auto period = static_cast<records::YieldPeriod>(m_period->currentData().toInt());
  m_note->setText(tr("正在计算…"));
  Ask(
      tr("计算良率"),
      [filter, period](QSqlDatabase& db, QString& error) { return records::RecordQuery(db).Yield(filter, period, error); },
      [this, period](const std::vector<records::YieldPoint>& points) { Show(points, period); });
}

QString YieldView::PeriodName(std::int64_t startMs, records::YieldPeriod period) const {
  const QDateTime start = QDateTime::fromMSecsSinceEpoch(startMs);
  switch (period) {
    case records::YieldPeriod::Hour:
      return start.toString(QStringLiteral("yyyy-MM-dd HH:00"));
    case records::YieldPeriod::Shift:
      // Shift periods show the hour and minute of their start, and hour periods show HH:00. Day,
      // and any period not listed, show the date only.
      return start.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    case records::YieldPeriod::Day:
      break;
  }
  return start.toString(QStringLiteral("yyyy-MM-dd"));
}

void YieldView::Show(const std::vector<records::YieldPoint>& points, records::YieldPeriod period) {
  std::vector<QStringList> rows;
  // The totals in the note add up every point, including those older than the charted ones.
  int panels = 0, firstPassed = 0, finalPassed = 0;
  for (const records::YieldPoint& point : points) {
    rows.push_back({PeriodName(point.startMs, period), QString::number(point.panels),
                    QString::number(point.firstPassPassed), ShownValues::Percent(point.firstPassYield),
                    QString::number(point.finalPassed), ShownValues::Percent(point.finalYield)});
    panels += point.panels;
    firstPassed += point.firstPassPassed;
    finalPassed += point.finalPassed;
  }
  m_table->SetRows(rows);
  if (points.empty()) {
    // With no points the table is cleared to zero rows, and ShowChart still replaces the chart
    // with an empty one.
    m_note->setText(tr("这段时间没有判定的面板。"));
  } else {
    m_note->setText(tr("%1 个时段，共 %2 个面板：首次通过 %3 个，最终通过 %4 个。")
                        .arg(points.size())
                        .arg(panels)
                        .arg(firstPassed)
                        .arg(finalPassed));
  }
  ShowChart(points, period);
}

void YieldView::ShowChart(const std::vector<records::YieldPoint>& points, records::YieldPeriod period) {
  // Example: with 60 points and 48 charted, first is 12, so points 12 to 59 are drawn at x
  // positions 0 to 47.
  const size_t first = points.size() > static_cast<size_t>(kChartedPeriods) ? points.size() - kChartedPeriods : 0;
  // The sets, series and axes created here become the chart's children once they are added, and
  // are deleted along with it.
  auto* chart = new QChart;
  auto* firstPass = new QBarSet(tr("首次通过率 %"));
  auto* finalYield = new QBarSet(tr("最终良率 %"));
  auto* panels = new QLineSeries;
  panels->setName(tr("面板数"));
  panels->setPen(QPen(QColor(0xe6, 0x55, 0x0d), 2));
  panels->setPointsVisible(true);
  QStringList categories;
  // Starting at 1 keeps the count axis at least 0 to 1.1 when every period has zero panels or
  // there are none.
  int mostPanels = 1;
  for (size_t i = first; i < points.size(); ++i) {
    *firstPass << points[i].firstPassYield * 100;
    *finalYield << points[i].finalYield * 100;
    // The x value is i - first, so each line point lands on the same category index as its bars.
    panels->append(static_cast<qreal>(i - first), points[i].panels);
    categories << PeriodName(points[i].startMs, period);
    mostPanels = std::max(mostPanels, points[i].panels);
  }
  auto* bars = new QBarSeries;
  bars->append(firstPass);
  bars->append(finalYield);
  chart->addSeries(bars);
  chart->addSeries(panels);
  auto* periods = new QBarCategoryAxis;
  periods->append(categories);
  // With more than eight categories, the labels are tilted to -60 degrees to keep them apart.
  periods->setLabelsAngle(categories.size() > 8 ? -60 : 0);
  auto* percent = new QValueAxis;
  percent->setRange(0, 100);
  percent->setTitleText(tr("良率 %"));
  percent->setLabelFormat(QStringLiteral("%.0f"));
  auto* count = new QValueAxis;
  // The axis gets ten percent of headroom above the busiest period: 40 panels gives 44, which
  // applyNiceNumbers then rounds to a tidy range.
  count->setRange(0, mostPanels * 1.1);
  count->applyNiceNumbers();
  count->setTitleText(tr("面板数"));
  count->setLabelFormat(QStringLiteral("%.0f"));
  chart->addAxis(periods, Qt::AlignBottom);
  chart->addAxis(percent, Qt::AlignLeft);
  chart->addAxis(count, Qt::AlignRight);
  bars->attachAxis(periods);
  bars->attachAxis(percent);
  panels->attachAxis(periods);
  panels->attachAxis(count);
  // The title names the limit only when older periods were left out.
  chart->setTitle(first > 0 ? tr("最近 %1 个时段").arg(kChartedPeriods) : tr("良率"));
  chart->legend()->setAlignment(Qt::AlignBottom);
  // setChart gives up ownership of the previous chart without deleting it, so the old chart is
  // deleted here after the new one is in place.
  QChart* old = m_chart->chart();
  m_chart->setChart(chart);
  delete old;
}

}  // namespace tools
