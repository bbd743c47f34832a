#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <optional>

// Which records a reader wants: a period of end times, a serial, a verdict, a station.
namespace tools {

class RecordFilter {
 public:
  std::optional<qint64> fromMs;  // end time at or after
  std::optional<qint64> toMs;    // end time before
  QString serial;
  QString verdict;  // PASS, FAIL or INCOMPLETE
  QString station;

  // ISO 8601 (UTC unless it names a zone; a date alone is its midnight) or ms since the epoch.
  static std::optional<qint64> ParseTime(const QString& text);
  // nullopt when not a verdict; accepts any case.
  static std::optional<QString> ParseVerdict(const QString& text);

  // "WHERE ..." over the records table under `alias` (empty when nothing is filtered), with
  // positional placeholders; BindTo binds their values in the same order.
  QString Where(const QString& alias) const;
  // Returns how many values it bound, so further placeholders can follow.
  int BindTo(QSqlQuery& query) const;
};

}  // namespace tools
