#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include "records/recordquery.h"

// A QueryFilter as SQL terms over the records table, with positional placeholders and their values
// in the same order, so each query can put them where it needs them.
namespace records {

class FilterSql {
 public:
  enum Part { kTime = 1, kSerial = 2, kVerdict = 4, kStation = 8, kFingerprint = 16, kAll = 31 };

  // The terms of `parts` that the filter sets, over the records table under `alias`.
  FilterSql(const QueryFilter& filter, const QString& alias, int parts = kAll);

  // " AND term AND term ..." (empty when nothing is filtered), to follow a WHERE clause.
  const QString& And() const { return m_and; }
  const QVariantList& Values() const { return m_values; }

 private:
  void Add(const QString& term, const QVariant& value);

  QString m_prefix;
  QString m_and;
  QVariantList m_values;
};

}  // namespace records
