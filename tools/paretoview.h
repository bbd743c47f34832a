#pragma once

#include "tools/recordsview.h"

class QChartView;
class QComboBox;
class QLabel;

namespace tools {

class ResultTable;

// The failing channels (or cells) of the filter, most frequent first, as bars with the
// cumulative share as a line; clicking a channel's bar (or row) asks for its histogram.
class ParetoView : public RecordsView {
  Q_OBJECT

 public:
  static constexpr int kEntries = 20;
  enum class Subject { Channels, Cells };

  ParetoView(QueryThread& queries, QWidget* parent = nullptr);

  void Refresh(const records::QueryFilter& filter) override;
  QTableWidget* Table() const override;
  QWidget* Plot() const override;
  // As a click on bar `index` does.
  void ChooseEntry(int index);
  void SetSubject(Subject subject);

 signals:
  void ChannelChosen(const records::ChannelKey& key);

 private:
  void Show(const std::vector<records::ParetoEntry>& entries);
  void ShowChart();

  QComboBox* m_subject;
  QLabel* m_note;
  QChartView* m_chart;
  ResultTable* m_table;
  std::vector<records::ParetoEntry> m_entries;
  records::QueryFilter m_filter;
};

}  // namespace tools
