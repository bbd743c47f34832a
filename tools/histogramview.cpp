/*
 * Shows two answers, each computed by a query handed to the RecordsView base through Ask. One is a
 * histogram of one channel chosen in the spin boxes, and the other is a table of every channel's
 * capability under the same filter. Refresh stores the filter and asks for both. The show button
 * asks only for the histogram. Activating a table row loads that channel into the spin boxes and
 * asks again. Each histogram answer builds a new chart and replaces the old one. Only bins inside
 * a window around the limits are drawn, and values outside the window are counted in the title.
 */
#include "tools/histogramview.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

#include "tools/heatcolors.h"
#include "tools/resulttable.h"
#include "tools/shownvalues.h"
#include "verdict/verdict.h"

namespace tools {

namespace {

// A spin box taking values from 0 to maximum inclusive.
QSpinBox* Spin(QWidget* parent, int maximum) {
  auto* spin = new QSpinBox(parent);
  spin->setRange(0, maximum);
  return spin;
}

// A vertical line from 0 to `top` at `x`, named for the legend.
QLineSeries* Marker(const QString& name, double x, double top, const QColor& color, Qt::PenStyle style) {
  auto* line = new QLineSeries;
  line->setName(name);
  line->append(x, 0);
  line->append(x, top);
  line->setPen(QPen(color, 2, style));
  return line;
}

}  // namespace

HistogramView::HistogramView(QueryThread& queries, QWidget* parent) : RecordsView(queries, parent) {
  // Rows and columns can be picked from 0 to 8. Channels run up to the last index below
  // verdict::kChannels.
  m_row = Spin(this, 8);
  m_col = Spin(this, 8);
  m_channel = Spin(this, verdict::kChannels - 1);
  auto* show = new QPushButton(tr("显示"), this);
  m_statistics = new QLabel(this);
  m_statistics->setWordWrap(true);
  m_statistics->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_chart = new QChartView(this);
  m_chart->setRenderHint(QPainter::Antialiasing);
  m_chart->setMinimumHeight(240);
  m_tableNote = new QLabel(this);
  m_tableNote->setWordWrap(true);
  m_table = new ResultTable({tr("通道"), tr("Cpk"), tr("样本数"), tr("平均值"), tr("标准差"), tr("下限"), tr("上限"),
                             tr("失败次数"), tr("失败率")},
                            this);

  auto* chooser = new QHBoxLayout;
  chooser->addWidget(new QLabel(tr("单元行"), this));
  chooser->addWidget(m_row);
  chooser->addWidget(new QLabel(tr("单元列"), this));
  chooser->addWidget(m_col);
  chooser->addWidget(new QLabel(tr("通道"), this));
  chooser->addWidget(m_channel);
  chooser->addWidget(show);
  chooser->addStretch();
  auto* histogram = new QWidget(this);
  auto* histogramLayout = new QVBoxLayout(histogram);
  histogramLayout->setContentsMargins(0, 0, 0, 0);
  histogramLayout->addLayout(chooser);
  histogramLayout->addWidget(m_statistics);
  histogramLayout->addWidget(m_chart, 1);
  auto* table = new QWidget(this);
  auto* tableLayout = new QVBoxLayout(table);
  tableLayout->setContentsMargins(0, 0, 0, 0);
  tableLayout->addWidget(m_tableNote);
  tableLayout->addWidget(m_table, 1);
  auto* splitter = new QSplitter(this);
  splitter->addWidget(histogram);
  splitter->addWidget(table);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter);

  connect(show, &QPushButton::clicked, this, &HistogramView::AskHistogram);
  connect(m_table, &QTableWidget::cellActivated, this, [this](int row, int) {
    // Table rows follow the order of m_capabilities because ShowCapabilities fills both from one
    // vector. The bounds check covers a row activated after the list shrank.
    if (row >= 0 && row < static_cast<int>(m_capabilities.size())) ShowChannel(m_capabilities[row].key);
  });
}

QTableWidget* HistogramView::Table() const { return m_table; }
QWidget* HistogramView::Plot() const { return m_chart; }

void HistogramView::Refresh(const records::QueryFilter& filter) {
  m_filter = filter;
  AskHistogram();
  AskCapabilities();
}

void HistogramView::SetChannel(const records::ChannelKey& key) {
  m_row->setValue(key.row);
  m_col->setValue(key.col);
  m_channel->setValue(key.channel);
}

void HistogramView::ShowChannel(const records::ChannelKey& key) {
  SetChannel(key);
  AskHistogram();
}

void HistogramView::AskHistogram() {
  // The key is read from the spin boxes when asked. The filter and key are captured by value, so
  // later edits cannot change a query already sent.
  const records::ChannelKey key{m_row->value(), m_col->value(), m_channel->value()};
  m_statistics->setText(tr("正在统计 %1…").arg(ShownValues::Channel(key.row, key.col, key.channel)));
  Ask(
      tr("统计分布"),
      [filter = m_filter, key](QSqlDatabase& db, QString& error) {
        return records::RecordQuery(db).ChannelHistogram(filter, key, kQueriedBins, error);
      },
      [this](const records::Histogram& histogram) { ShowHistogram(histogram); }, kHistogram);
}

void HistogramView::AskCapabilities() {
  m_tableNote->setText(tr("正在计算每个通道的 Cpk…"));
  Ask(
      tr("计算 Cpk"),
      [filter = m_filter](QSqlDatabase& db, QString& error) { return records::RecordQuery(db).Capabilities(filter, error); },
      [this](const std::vector<records::ChannelCapability>& channels) { ShowCapabilities(channels); }, kCapabilities);
}

void HistogramView::ShowHistogram(const records::Histogram& histogram) {
  const QString channel = ShownValues::Channel(histogram.key.row, histogram.key.col, histogram.key.channel);
  // If no record has a value at rest for this channel, the chart below still gets built, with no
  // bars.
  if (histogram.n == 0) {
    m_statistics->setText(tr("%1：这些记录中没有它的静态值。").arg(channel));
  } else {
    m_statistics->setText(tr("%1：样本 %2，平均值 %3，标准差 %4，Cpk %5，下限 %6，上限 %7，极限组 %8")
                              .arg(channel)
                              .arg(histogram.n)
                              .arg(ShownValues::Number(histogram.mean, 1), ShownValues::Number(histogram.stddev, 2),
                                   ShownValues::Number(histogram.cpk, 2), ShownValues::Number(histogram.low, 0),
                                   ShownValues::Number(histogram.high, 0), histogram.fingerprint.left(12)));
  }
  // Opens and shorts read far from the limits and would squeeze the rest into one bar: with
  // both limits known the axis shows one limit span either side of them, and says how many
  // values lie beyond.
  const double dataLeft = histogram.binStart;
  // The right edge of the last bin. Example: binStart 0, width 2.5 and 400 bins give 1000.
  const double dataRight = histogram.binStart + histogram.binWidth * static_cast<double>(histogram.bins.size());
  double left = dataLeft, right = dataRight;
  if (histogram.low && histogram.high) {
    // The span is at least 1. Example: limits 100 and 200 over data from 0 to 1000 give span 100,
    // so the window runs from 0 to 300.
    const double span = std::max(1.0, *histogram.high - *histogram.low);
    left = std::max(dataLeft, *histogram.low - span);
    right = std::min(dataRight, *histogram.high + span);
  }
  // Asked finely over the whole data, the bins inside the shown range are joined into at most
  // kShownBins bars.
  size_t first = histogram.bins.size(), last = 0;
  int beyond = 0;
  for (size_t i = 0; i < histogram.bins.size(); ++i) {
    const double binLeft = histogram.binStart + histogram.binWidth * static_cast<double>(i);
    // A bin lying wholly outside [left, right) counts toward beyond. Any overlap makes it a shown
    // bin, tracked by its first and last index.
    if (binLeft + histogram.binWidth <= left || binLeft >= right) {
      beyond += histogram.bins[i];
    } else {
      first = std::min(first, i);
      last = i;
    }
  }
  auto* chart = new QChart;
  auto* outline = new QLineSeries;
  // Starting at 1 keeps the count axis from collapsing to zero height when no bar has a value.
  int most = 1;
  // If no bin overlaps, first stays past last and no bars are drawn. Otherwise consecutive bins
  // are summed in groups. Example: bins 0 to 399 give 399/50+1 = 8, which makes 50 bars.
  const size_t join = first > last ? 1 : (last - first) / kShownBins + 1;
  for (size_t i = first; i <= last && first <= last; i += join) {
    int count = 0;
    for (size_t k = i; k < i + join && k <= last; ++k) count += histogram.bins[k];
    const double binLeft = histogram.binStart + histogram.binWidth * static_cast<double>(i);
    const double binRight = binLeft + histogram.binWidth * static_cast<double>(join);
    // Each bar is drawn as a step up, across and down to zero, so the area under the one outline
    // line fills as separate bars.
    outline->append(binLeft, 0);
    outline->append(binLeft, count);
    outline->append(binRight, count);
    outline->append(binRight, 0);
    most = std::max(most, count);
  }
  auto* area = new QAreaSeries(outline);
  outline->setParent(area);  // an area series does not own its line
  area->setName(tr("静态值分布"));
  area->setBrush(QColor(0x2c, 0x7b, 0xb6, 0xb0));
  area->setPen(QPen(QColor(0x1b, 0x4f, 0x75), 1));
  chart->addSeries(area);
  // Ten percent of headroom above the tallest bar. The markers are drawn from 0 to this height.
  const double top = most * 1.1;
  std::vector<QLineSeries*> markers;
  if (histogram.low) markers.push_back(Marker(tr("下限"), *histogram.low, top, QColor(0xd7, 0x19, 0x1c), Qt::SolidLine));
  if (histogram.high) markers.push_back(Marker(tr("上限"), *histogram.high, top, QColor(0xc0, 0x1f, 0xc0), Qt::SolidLine));
  if (histogram.n > 0) markers.push_back(Marker(tr("平均值"), histogram.mean, top, Qt::black, Qt::DashLine));
  for (QLineSeries* marker : markers) {
    // The window is widened to include each limit and the mean, so a marker outside the data still
    // appears on the axis.
    left = std::min(left, marker->at(0).x());
    right = std::max(right, marker->at(0).x());
    chart->addSeries(marker);
  }
  // The padding is 5% of the shown range, at least 1. Example: a range from 0 to 300 gets 15 on
  // each side.
  const double margin = std::max(1.0, (right - left) * 0.05);
  auto* values = new QValueAxis;
  values->setRange(left - margin, right + margin);
  values->setLabelFormat(QStringLiteral("%.0f"));
  values->setTitleText(tr("静态值"));
  auto* counts = new QValueAxis;
  counts->setRange(0, top);
  counts->applyNiceNumbers();
  counts->setLabelFormat(QStringLiteral("%.0f"));
  counts->setTitleText(tr("记录数"));
  chart->addAxis(values, Qt::AlignBottom);
  chart->addAxis(counts, Qt::AlignLeft);
  // Every series, the bars and each marker alike, is tied to both axes so they share one scale.
  for (QAbstractSeries* series : chart->series()) {
    series->attachAxis(values);
    series->attachAxis(counts);
  }
  chart->setTitle(beyond > 0 ? tr("%1（图外另有 %2 个值）").arg(channel).arg(beyond) : channel);
  chart->legend()->setAlignment(Qt::AlignBottom);
  // The view is given the new chart first, and only then is the previous one deleted.
  QChart* old = m_chart->chart();
  m_chart->setChart(chart);
  delete old;
}

void HistogramView::ShowCapabilities(const std::vector<records::ChannelCapability>& channels) {
  // Kept for row activation, in the same order as the table rows built below.
  m_capabilities = channels;
  std::vector<QStringList> rows;
  for (const records::ChannelCapability& channel : channels) {
    rows.push_back({ShownValues::Channel(channel.key.row, channel.key.col, channel.key.channel),
                    ShownValues::Number(channel.cpk, 2), QString::number(channel.n),
                    ShownValues::Number(channel.mean, 1), ShownValues::Number(channel.stddev, 2),
                    ShownValues::Number(channel.low, 0), ShownValues::Number(channel.high, 0),
                    QString::number(channel.failures), ShownValues::Percent(channel.failureRate)});
  }
  m_table->SetRows(rows);
  for (int row = 0; row < static_cast<int>(channels.size()); ++row) {
    // Only Cpk values below 1.33 get coloured text, using the darkened Cpk scale colour. Good and
    // missing values keep the default text colour.
    if (channels[row].cpk && *channels[row].cpk < 1.33) m_table->SetTextColor(row, 1, HeatColors::OfCpk(channels[row].cpk).darker(130));
  }
  m_tableNote->setText(channels.empty() ? tr("这些记录中没有通道的静态值。")
                                        : tr("全部 %1 个通道，Cpk 最低的在前；双击一行查看其分布。").arg(channels.size()));
}

}  // namespace tools
