#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Preparing and running a statement with positional values, the failure's text in `error`.
// Used by every writer of the tables, so both drivers see the same calls.
namespace records::querysteps {

bool Prepare(QSqlQuery& query, const QString& statement, QString& error);
bool Exec(QSqlQuery& query, const QVariantList& values, QString& error);

}  // namespace records::querysteps
