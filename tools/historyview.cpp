/*
 * Lists the records matching a filter, asking the query for up to kRowLimit+1 rows through the
 * RecordsView base. Show then fills the table, and it keeps each shown row's record id in m_ids.
 * Activating a row emits RecordChosen with the id at that row. The note above the table says
 * whether the list is empty, cut or complete.
 */
#include "tools/historyview.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "records/recordtext.h"
#include "tools/resulttable.h"
#include "tools/shownvalues.h"

namespace tools {

HistoryView::HistoryView(QueryThread& queries, QWidget* parent) : RecordsView(queries, parent) {
  m_note = new QLabel(this);
  m_note->setWordWrap(true);
  m_table = new ResultTable({tr("结束时间"), tr("序列号"), tr("结论"), tr("失败通道"), tr("工站"), tr("布局"),
                             tr("结束方式"), tr("设备ID"), tr("型号"), tr("极限组")},
                            this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_note);
  layout->addWidget(m_table);
  connect(m_table, &QTableWidget::cellActivated, this, [this](int row, int) {
    if (row >= 0 && row < static_cast<int>(m_ids.size())) emit RecordChosen(m_ids[row]);
  });
}

QTableWidget* HistoryView::Table() const { return m_table; }

void HistoryView::Refresh(const records::QueryFilter& filter) {
  // This records whether any filter field is set, so an empty answer can tell "nothing matches"
  // from "no records at all".
  const bool filtered = filter.fromMs || filter.toMs || !filter.serial.isEmpty() || filter.verdict ||
                        !filter.station.isEmpty() || !filter.fingerprint.isEmpty();
  m_note->setText(tr("正在查询…"));
  Ask(
      tr("查询记录"),
      [filter](QSqlDatabase& db, QString& error) {
        // One more than shown tells whether the list was cut.
        return records::RecordQuery(db).History(filter, kRowLimit + 1, error);
      },
      [this, filtered](const std::vector<records::HistoryRow>& rows) { Show(rows, filtered); });
}

void HistoryView::Show(const std::vector<records::HistoryRow>& rows, bool filtered) {
  // If the query returned kRowLimit+1 rows, only kRowLimit are shown, and the note below reports
  // the cut.
  const size_t shown = std::min(rows.size(), static_cast<size_t>(kRowLimit));
  std::vector<QStringList> cells;
  // This is rebuilt in the same order as the table rows, so an activated row index picks the right
  // record id.
  m_ids.clear();
  for (size_t i = 0; i < shown; ++i) {
    const records::HistoryRow& row = rows[i];
    m_ids.push_back(row.id);
    cells.push_back({ShownValues::LocalTime(row.endMs), row.serial, records::RecordText::FromVerdict(row.verdict),
                     QString::number(row.failureCount), row.station,
                     QStringLiteral("%1 × %2").arg(row.rows).arg(row.cols),
                     ShownValues::Ending(row.ending), row.deviceId, row.model, row.fingerprint.left(12)});
  }
  m_table->SetRows(cells);
  for (int row = 0; row < static_cast<int>(shown); ++row) {
    // Column 2 holds the verdict, which is coloured by its value.
    m_table->SetTextColor(row, 2, ShownValues::VerdictColor(rows[row].verdict));
  }
  if (rows.empty()) {
    m_note->setText(filtered ? tr("没有符合筛选条件的记录。") : tr("数据库中还没有记录。"));
  } else if (rows.size() > shown) {
    m_note->setText(tr("只列出最新的 %1 条记录；请缩小筛选范围。").arg(kRowLimit));
  } else {
    m_note->setText(tr("%1 条记录，最新的在前；双击一行查看该记录。").arg(shown));
  }
}

}  // namespace tools
