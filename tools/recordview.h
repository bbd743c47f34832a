#pragma once

#include <QString>

#include "records/record.h"
#include "tools/recordsview.h"

class QFormLayout;
class QLabel;

namespace tools {

class PanelMap;
class ResultTable;

// One record in full: the panel as a heat map of every channel's value at rest against its
// limits, failing channels marked with their reason; beside it the record's facts and the
// table of its failures.
class RecordView : public RecordsView {
  Q_OBJECT

 public:
  RecordView(QueryThread& queries, QWidget* parent = nullptr);

  void ShowRecord(const QString& id);
  // The record view follows the history's choice, not the filter.
  void Refresh(const records::QueryFilter&) override {}
  QTableWidget* Table() const override;
  QWidget* Plot() const override;
  const PanelMap& Map() const { return *m_map; }

 private:
  void Show(const records::Record& record);
  void ShowFacts(const records::Record& record);
  void ShowMap(const records::Record& record);
  void ShowFailures(const records::Record& record);

  QLabel* m_title;
  PanelMap* m_map;
  QWidget* m_facts;
  QFormLayout* m_factsLayout;
  ResultTable* m_failures;
};

}  // namespace tools
