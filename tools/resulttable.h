#pragma once

#include <QStringList>
#include <QTableWidget>
#include <vector>

namespace tools {

// A read-only table of text rows, one selected row at a time, as every view shows its answer.
class ResultTable : public QTableWidget {
  Q_OBJECT

 public:
  explicit ResultTable(const QStringList& headers, QWidget* parent = nullptr);

  void SetRows(const std::vector<QStringList>& rows);
  // Colours the text of one cell (verdicts, poor capability).
  void SetTextColor(int row, int column, const QColor& color);
};

}  // namespace tools
