#pragma once

#include "tools/recordsview.h"

class QComboBox;
class QLabel;

namespace tools {

class PanelMap;
class ResultTable;

// The panel as a map of the filter's period: every channel coloured by its failure rate or its
// Cpk. Clicking a channel asks for its histogram.
class PeriodMapView : public RecordsView {
  Q_OBJECT

 public:
  enum class Measure { FailureRate, Cpk };

  PeriodMapView(QueryThread& queries, QWidget* parent = nullptr);

  void Refresh(const records::QueryFilter& filter) override;
  QTableWidget* Table() const override;
  QWidget* Plot() const override;
  void SetMeasure(Measure measure);
  const PanelMap& Map() const { return *m_map; }

 signals:
  void ChannelChosen(const records::ChannelKey& key);

 private:
  void Show(const std::vector<records::ChannelCapability>& channels);
  void Paint();

  QComboBox* m_measure;
  QLabel* m_note;
  QLabel* m_legend;
  PanelMap* m_map;
  ResultTable* m_table;  // what the map shows, for export
  std::vector<records::ChannelCapability> m_channels;
};

}  // namespace tools
