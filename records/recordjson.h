#pragma once

#include <QJsonObject>

#include "records/record.h"

// A record as one JSON object: the record's fields, its failures, and with `withCells` every
// cell with its limits and channels. Used for the per-record files and the JSON export.
//
// Pure functions: callable from any thread.
namespace records {

class RecordJson {
 public:
  static QJsonObject Head(const Record& record);  // without failures and cells
  static QJsonObject FromRecord(const Record& record, bool withCells);
};

}  // namespace records
