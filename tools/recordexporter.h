#pragma once

#include <QSqlDatabase>
#include <QString>
#include <cstdio>

#include "tools/recordfilter.h"

// Writes records out as CSV (one row per record, or with channels one row per record and
// channel) or as JSON Lines (one object per record, with channels its cells). Streams: the
// records are read a page at a time, each page's failures and cells by its ids, one query at a
// time on the connection (the line's server cannot interleave queries on one connection), so
// memory does not grow with the number of records.
namespace tools {

class RecordExporter {
 public:
  enum class Format { Csv, Json };
  struct Options {
    Format format = Format::Csv;
    bool channels = false;
    RecordFilter filter;
  };

  explicit RecordExporter(QSqlDatabase& db) : m_db(db) {}

  // Writes to `out`; a progress bar goes to `progress` when it is a terminal (nullptr: none).
  // False with `error` set when the store or `out` fails. `written` counts the records written.
  bool Export(const Options& options, std::FILE* out, std::FILE* progress, QString& error, long long& written);

 private:
  QSqlDatabase& m_db;
};

}  // namespace tools
