#pragma once

#include "tools/recordsview.h"

class QChartView;
class QLabel;

namespace tools {

class ResultTable;

// The failing channels and cells of the filter, most frequent first, as bars with the
// cumulative share as a line; clicking a bar (or a row) asks for that channel's histogram.
class ParetoView : public RecordsView {
  Q_OBJECT

 public:
  static constexpr int kEntries = 20;

  ParetoView(QueryThread& queries, QWidget* parent = nullptr);

  void Refresh(const records::QueryFilter& filter) override;
  QTableWidget* Table() const override;
  QWidget* Plot() const override;
  // As a click on bar `index` does.
  void ChooseEntry(int index);

 signals:
  void ChannelChosen(const records::ChannelKey& key);

 private:
  void Show(const std::vector<records::ParetoEntry>& entries);
  void ShowChart();

  QLabel* m_note;
  QChartView* m_chart;
  ResultTable* m_table;
  std::vector<records::ParetoEntry> m_entries;
};

}  // namespace tools
