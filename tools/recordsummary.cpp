/*
 * Builds a plain-text summary of the records a filter selects, using three stages that share the
 * filter's WHERE clause and bindings. One query counts records by verdict, distinct serials and
 * the period covered. RecordQuery::Yield then supplies per-day panel figures, which are summed. A
 * final query lists the ten most frequent failing channel and reason combinations. The first
 * failure stops the summary and leaves its message in `error`.
 */
#include "tools/recordsummary.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QVariant>

#include "records/recordquery.h"

namespace tools {
namespace {

// Prepares the statement, binds the filter's values and executes it. A failure at either step
// takes its message from lastError.
bool Run(QSqlQuery& query, const QString& statement, const RecordFilter& filter, QString& error) {
  query.setForwardOnly(true);
  if (query.prepare(statement)) {
    filter.BindTo(query);
    if (query.exec()) return true;
  }
  error = query.lastError().text();
  return false;
}

QString Percent(qint64 part, qint64 whole) {
  // Gives one decimal place, and "-" when there is nothing to divide by. For example, 45 of 60
  // gives "75.0%".
  return whole == 0 ? QStringLiteral("-") : QString::number(100.0 * static_cast<double>(part) / static_cast<double>(whole), 'f', 1) + QLatin1Char('%');
}

}  // namespace

bool RecordSummary::Write(const RecordFilter& filter, QString& text, QString& error) {
  const QString where = filter.Where(QStringLiteral("r"));
  QTextStream out(&text);

  QSqlQuery counts(m_db);
  // Both sums are wrapped in coalesce so an empty selection gives 0 rather than NULL. Empty
  // serials are left out of the distinct count.
  if (!Run(counts,
           QStringLiteral("SELECT count(*), coalesce(sum(CASE WHEN r.verdict = 'PASS' THEN 1 ELSE 0 END), 0), "
                          "coalesce(sum(CASE WHEN r.verdict = 'FAIL' THEN 1 ELSE 0 END), 0), "
                          "count(DISTINCT CASE WHEN r.serial <> '' THEN r.serial END), min(r.end_ms), max(r.end_ms) "
                          "FROM records r") + where,
           filter, error) || !counts.next()) {
    // When the query ran but returned no row, `error` is still empty, so the message comes from
    // lastError.
    if (error.isEmpty()) error = counts.lastError().text();
    return false;
  }
  const qint64 total = counts.value(0).toLongLong();
  const qint64 pass = counts.value(1).toLongLong();
  const qint64 fail = counts.value(2).toLongLong();
  const qint64 serials = counts.value(3).toLongLong();
  out << "records:      " << total << '\n';
  out << "PASS:         " << pass << '\n';
  out << "FAIL:         " << fail << '\n';
  // INCOMPLETE is whatever is neither PASS nor FAIL.
  out << "INCOMPLETE:   " << (total - pass - fail) << '\n';
  // Divides by judged records only, so incomplete records do not lower the yield.
  out << "yield:        " << Percent(pass, pass + fail) << " (PASS of PASS and FAIL)\n";
  // min and max are NULL when nothing matched, so the period is printed only when there are
  // records.
  if (total > 0) {
    out << "period:       " << QDateTime::fromMSecsSinceEpoch(counts.value(4).toLongLong(), Qt::UTC).toString(Qt::ISODate)
        << " to " << QDateTime::fromMSecsSinceEpoch(counts.value(5).toLongLong(), Qt::UTC).toString(Qt::ISODate) << '\n';
  }

  // Panels, first-pass and final yield by the same rules as the engineer's window: each panel
  // counted once, in the day of its first judged attempt.
  records::QueryFilter panelFilter;
  // The verdict is not carried into the panel filter, so the panel figures cover attempts of every
  // verdict.
  panelFilter.fromMs = filter.fromMs;
  panelFilter.toMs = filter.toMs;
  panelFilter.serial = filter.serial;
  panelFilter.station = filter.station;
  const std::optional<std::vector<records::YieldPoint>> days =
      records::RecordQuery(m_db).Yield(panelFilter, records::YieldPeriod::Day, error);
  if (!days) return false;
  qint64 panels = 0;
  qint64 firstPassed = 0;
  qint64 finalPassed = 0;
  // Adds up the per-day points to get totals for the whole period.
  for (const records::YieldPoint& day : *days) {
    panels += day.panels;
    firstPassed += day.firstPassPassed;
    finalPassed += day.finalPassed;
  }
  out << "serials:      " << serials << '\n';
  out << "panels:       " << panels << " (serials and records without one, judged)\n";
  out << "first pass:   " << Percent(firstPassed, panels) << '\n';
  out << "final yield:  " << Percent(finalPassed, panels) << '\n';

  QSqlQuery channels(m_db);
  // The join to records lets the same filter apply to failures. Ties in count are broken by
  // position, and only the top ten are listed.
  if (!Run(channels,
           QStringLiteral("SELECT f.row, f.col, f.channel, f.reason, count(*) AS n FROM records r "
                          "JOIN record_failures f ON f.record_id = r.id") +
               where + QStringLiteral(" GROUP BY f.row, f.col, f.channel, f.reason ORDER BY n DESC, f.row, f.col, f.channel LIMIT 10"),
           filter, error)) {
    return false;
  }
  bool any = false;
  while (channels.next()) {
    // The heading is printed only when at least one row arrives.
    if (!any) out << "failing most (row col channel reason count):\n";
    any = true;
    out << "  " << channels.value(0).toInt() << ' ' << channels.value(1).toInt() << ' ' << channels.value(2).toInt() << ' '
        << channels.value(3).toString() << ' ' << channels.value(4).toLongLong() << '\n';
  }
  return true;
}

}  // namespace tools
