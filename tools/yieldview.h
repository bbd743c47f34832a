#pragma once

#include "tools/recordsview.h"

class QChartView;
class QComboBox;
class QLabel;

namespace tools {

class ResultTable;

// First-pass yield (the first attempt of each serial) beside final yield (its last attempt)
// and the number of panels, per hour, shift or day of the filter's period.
class YieldView : public RecordsView {
  Q_OBJECT

 public:
  // The chart shows the newest periods up to this many; the table lists all.
  static constexpr int kChartedPeriods = 48;

  YieldView(QueryThread& queries, QWidget* parent = nullptr);

  void Refresh(const records::QueryFilter& filter) override;
  QTableWidget* Table() const override;
  QWidget* Plot() const override;

 private:
  void Show(const std::vector<records::YieldPoint>& points, records::YieldPeriod period);
  void ShowChart(const std::vector<records::YieldPoint>& points, records::YieldPeriod period);
  QString PeriodName(std::int64_t startMs, records::YieldPeriod period) const;

  QComboBox* m_period;
  QLabel* m_note;
  QChartView* m_chart;
  ResultTable* m_table;
  records::QueryFilter m_filter;
};

}  // namespace tools
