#pragma once

#include <QString>

#include "tools/recordsview.h"

class QLabel;

namespace tools {

class ResultTable;

// The records of the filter, newest first; a serial in the filter shows every attempt of that
// panel. Choosing a row opens that record.
class HistoryView : public RecordsView {
  Q_OBJECT

 public:
  // More rows than this are not listed; the view says so and asks for a narrower filter.
  static constexpr int kRowLimit = 5000;

  HistoryView(QueryThread& queries, QWidget* parent = nullptr);

  void Refresh(const records::QueryFilter& filter) override;
  QTableWidget* Table() const override;
  QWidget* Plot() const override { return nullptr; }

 signals:
  void RecordChosen(const QString& id);

 private:
  void Show(const std::vector<records::HistoryRow>& rows, bool filtered);

  QLabel* m_note;
  ResultTable* m_table;
  std::vector<QString> m_ids;  // per table row
};

}  // namespace tools
