#pragma once

#include "tools/recordsview.h"

class QChartView;
class QLabel;
class QSpinBox;

namespace tools {

class ResultTable;

// One channel's values at rest over the filter's records, with its lower and upper limit,
// mean, standard deviation and Cpk; beside it every channel by Cpk, lowest first, so tight
// limits show before the yield drops. Choosing a row shows that channel.
class HistogramView : public RecordsView {
  Q_OBJECT

 public:
  // Bins asked of the query over the channel's whole range, and the most bars shown.
  static constexpr int kQueriedBins = 400;
  static constexpr size_t kShownBins = 50;
  // The two answers of the view, asked independently.
  enum Kind { kHistogram = 0, kCapabilities = 1 };

  HistogramView(QueryThread& queries, QWidget* parent = nullptr);

  void Refresh(const records::QueryFilter& filter) override;
  QTableWidget* Table() const override;
  QWidget* Plot() const override;
  // Picks the channel the next histogram is of.
  void SetChannel(const records::ChannelKey& key);
  // Picks `key` and asks for its histogram under the filter in force.
  void ShowChannel(const records::ChannelKey& key);
  const QLabel& Statistics() const { return *m_statistics; }

 private:
  void AskHistogram();
  void AskCapabilities();
  void ShowHistogram(const records::Histogram& histogram);
  void ShowCapabilities(const std::vector<records::ChannelCapability>& channels);

  QSpinBox* m_row;
  QSpinBox* m_col;
  QSpinBox* m_channel;
  QLabel* m_statistics;
  QChartView* m_chart;
  QLabel* m_tableNote;
  ResultTable* m_table;
  std::vector<records::ChannelCapability> m_capabilities;
  records::QueryFilter m_filter;
};

}  // namespace tools
