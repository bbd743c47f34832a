/*
 * A QTableWidget set up as a read-only list with whole-row, single selection; views fill it with
 * SetRows and tint single cells with SetTextColor.
 */
#include "tools/resulttable.h"

#include <QHeaderView>

namespace tools {

ResultTable::ResultTable(const QStringList& headers, QWidget* parent) : QTableWidget(parent) {
  setColumnCount(static_cast<int>(headers.size()));
  setHorizontalHeaderLabels(headers);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAlternatingRowColors(true);
  verticalHeader()->setVisible(false);
  horizontalHeader()->setStretchLastSection(true);
}

void ResultTable::SetRows(const std::vector<QStringList>& rows) {
  // Updates are off while the table is rebuilt, so it repaints once at the end. clearContents
  // keeps the header labels.
  setUpdatesEnabled(false);
  clearContents();
  setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < rowCount(); ++row) {
    // A row shorter than the column count leaves its last cells without items; a longer row is cut
    // at the column count.
    for (int column = 0; column < columnCount() && column < rows[row].size(); ++column) {
      setItem(row, column, new QTableWidgetItem(rows[row][column]));
    }
  }
  resizeColumnsToContents();
  setUpdatesEnabled(true);
}

void ResultTable::SetTextColor(int row, int column, const QColor& color) {
  // Cells without an item, such as those a short row left empty, are ignored.
  if (QTableWidgetItem* cell = item(row, column)) cell->setForeground(color);
}

}  // namespace tools
