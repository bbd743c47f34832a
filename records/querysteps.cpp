/*
 * Wraps QSqlQuery's prepare and exec so each returns false with the driver's error text in error;
 * Exec binds the values by position, index 0 first.
 */
#include "records/querysteps.h"

#include <QSqlError>

namespace records::querysteps {

bool Prepare(QSqlQuery& query, const QString& statement, QString& error) {
  if (query.prepare(statement)) return true;
  error = query.lastError().text();
  return false;
}

bool Exec(QSqlQuery& query, const QVariantList& values, QString& error) {
  for (int i = 0; i < values.size(); ++i) query.bindValue(i, values[i]);
  if (query.exec()) return true;
  error = query.lastError().text();
  return false;
}

}  // namespace records::querysteps
