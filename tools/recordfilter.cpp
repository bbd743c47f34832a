/*
 * Turns the reader's filter into SQL and parses its text inputs. Where and BindTo must check the
 * same fields in the same order, because the placeholders are positional and BindTo fills them by
 * index.
 */
#include "tools/recordfilter.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include "records/recordtext.h"

namespace tools {

// Text that is a whole integer is taken as milliseconds. Otherwise it is tried as an ISO date-time
// with milliseconds, then as a date alone.
std::optional<qint64> RecordFilter::ParseTime(const QString& text) {
  bool number = false;
  const qint64 ms = text.toLongLong(&number);
  if (number) return ms;
  QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!time.isValid()) {
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid()) return std::nullopt;
    time = date.startOfDay(QTimeZone::utc());
  }
  // A time that names no zone is read as UTC, not as the machine's local time.
  if (time.timeSpec() == Qt::LocalTime) time.setTimeZone(QTimeZone::utc());
  return time.toMSecsSinceEpoch();
}

std::optional<QString> RecordFilter::ParseVerdict(const QString& text) {
  // Accepts any case and returns the upper-case form, which is what the verdict column is compared
  // against.
  const QString upper = text.toUpper();
  if (!records::RecordText::ToVerdict(upper)) return std::nullopt;
  return upper;
}

QString RecordFilter::Where(const QString& alias) const {
  const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
  QStringList terms;
  if (fromMs) terms << prefix + QStringLiteral("end_ms >= ?");
  if (toMs) terms << prefix + QStringLiteral("end_ms < ?");
  if (!serial.isEmpty()) terms << prefix + QStringLiteral("serial = ?");
  if (!verdict.isEmpty()) terms << prefix + QStringLiteral("verdict = ?");
  if (!station.isEmpty()) terms << prefix + QStringLiteral("station = ?");
  return terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

// Binds values for exactly the terms Where emitted, in the same order.
int RecordFilter::BindTo(QSqlQuery& query) const {
  int index = 0;
  if (fromMs) query.bindValue(index++, *fromMs);
  if (toMs) query.bindValue(index++, *toMs);
  if (!serial.isEmpty()) query.bindValue(index++, serial);
  if (!verdict.isEmpty()) query.bindValue(index++, verdict);
  if (!station.isEmpty()) query.bindValue(index++, station);
  return index;
}

}  // namespace tools
