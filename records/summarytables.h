#pragma once

#include <QSqlDatabase>
#include <QString>
#include <cstdint>

#include "records/record.h"

// The tables kept beside the records for the engineer's queries (schema version 2): each judged
// record's rest values per cell in record_rests, and per hour of end time, station and limit set
// the ChannelSums in channel_sums. Records that are INCOMPLETE add nothing: their rest values may
// never have settled.
//
// Each call runs inside the caller's transaction on the connection it is given.
namespace records {

class SummaryTables {
 public:
  static constexpr std::int64_t kPeriodMs = 3'600'000;  // one hour, UTC
  static std::int64_t PeriodOf(std::int64_t endMs);

  // Adds one new record (RecordTables::Insert, after its head went in).
  static bool Add(QSqlDatabase& db, const Record& record, QString& error);
  // Fills both tables from the records stored before they existed (the migration to version 2).
  static bool Backfill(QSqlDatabase& db, QString& error);
};

}  // namespace records
