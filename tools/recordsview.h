#pragma once

#include <QMetaObject>
#include <QSqlDatabase>
#include <QWidget>
#include <array>
#include <utility>

#include "records/recordquery.h"
#include "tools/querythread.h"

class QTableWidget;

namespace tools {

// One of the window's views: it asks its own queries for the filter in force and shows the
// answer. What it shows can be exported: its table as CSV, its plot as PNG or PDF.
class RecordsView : public QWidget {
  Q_OBJECT

 public:
  RecordsView(QueryThread& queries, QWidget* parent);

  virtual void Refresh(const records::QueryFilter& filter) = 0;
  virtual QTableWidget* Table() const = 0;
  // Null when the view has no plot.
  virtual QWidget* Plot() const = 0;

 signals:
  // A query failed; the text says which and why.
  void Failed(const QString& message);

 protected:
  // Runs `query(db, error)` (returning an optional) on the query thread and hands its value to
  // `show` here, unless a newer request of the same `kind` was made meanwhile; a failure
  // becomes Failed("<what> failed: <why>"). A view with two independent answers gives each a kind.
  template <typename Query, typename Show>
  void Ask(const QString& what, Query query, Show show, int kind = 0) {
    const int request = ++m_requests.at(kind);
    m_queries.Post([this, kind, request, what, query = std::move(query), show = std::move(show)](QSqlDatabase& db) {
      QString error;
      auto result = query(db, error);
      QMetaObject::invokeMethod(this, [this, kind, request, what, error, show, result = std::move(result)] {
        if (request != m_requests.at(kind)) return;
        if (result) {
          show(*result);
        } else {
          emit Failed(tr("%1失败：%2").arg(what, error));
        }
      }, Qt::QueuedConnection);
    });
  }

 private:
  QueryThread& m_queries;
  std::array<int, 2> m_requests{};
};

}  // namespace tools
