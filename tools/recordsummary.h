#pragma once

#include <QSqlDatabase>
#include <QString>

#include "tools/recordfilter.h"

// Counts and yield of the records a filter selects, as text for a terminal: records per
// verdict, the yield over judged records, the first-pass yield over serials, retests, and the
// channels that fail most.
namespace tools {

class RecordSummary {
 public:
  explicit RecordSummary(QSqlDatabase& db) : m_db(db) {}

  // False with `error` set when the store fails.
  bool Write(const RecordFilter& filter, QString& text, QString& error);

 private:
  QSqlDatabase& m_db;
};

}  // namespace tools
