/*
 * Builds the " AND" terms and their placeholder values for the parts of a query filter that are
 * set, appending each term and its value together so that their orders always match.
 */
#include "records/filtersql.h"

#include "records/recordtext.h"

namespace records {

FilterSql::FilterSql(const QueryFilter& filter, const QString& alias, int parts)
    : m_prefix(alias.isEmpty() ? QString() : alias + QLatin1Char('.')) {
  if (parts & kTime) {
    // The time range is half-open on end_ms: fromMs is included and toMs is excluded.
    if (filter.fromMs) Add(QStringLiteral("end_ms >= ?"), QVariant::fromValue<qint64>(*filter.fromMs));
    if (filter.toMs) Add(QStringLiteral("end_ms < ?"), QVariant::fromValue<qint64>(*filter.toMs));
  }
  if ((parts & kSerial) && !filter.serial.isEmpty()) Add(QStringLiteral("serial = ?"), filter.serial);
  if ((parts & kVerdict) && filter.verdict)
    Add(QStringLiteral("verdict = ?"), RecordText::FromVerdict(*filter.verdict));
  if ((parts & kStation) && !filter.station.isEmpty()) Add(QStringLiteral("station = ?"), filter.station);
  if ((parts & kFingerprint) && !filter.fingerprint.isEmpty()) {
    Add(QStringLiteral("limits_fingerprint = ?"), filter.fingerprint);
  }
}

void FilterSql::Add(const QString& term, const QVariant& value) {
  m_and += QStringLiteral(" AND ") + m_prefix + term;
  m_values << value;
}

}  // namespace records
