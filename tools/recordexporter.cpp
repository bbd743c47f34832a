/*
 * Streams the records a filter selects into a stdio file as CSV or JSON Lines, a page at a time.
 * Export drives the loop: ReadHeads fetches the next page of record heads in end-time and id
 * order, starting just after the last record of the previous page. ReadFailures then completes
 * each record in the page by its id, and with channels so do LimitSets::Fill and ReadCells. Fill
 * has to run before ReadCells because ReadCells writes into the cells Fill gave the record.
 * RecordRow, ChannelRows or RecordJson then turn each record into text, and Csv and Join do the
 * CSV quoting and line building.
 */
#include "tools/recordexporter.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "records/cellblob.h"
#include "records/recordjson.h"
#include "records/recordtext.h"
#include "tools/progressbar.h"

namespace tools {
namespace {

using records::Record;

// ReadHead reads these columns by position, so adding, removing or moving one means changing
// ReadHead's indexes to match.
const char* const kHeadColumns =
    "r.id, r.serial, r.station, r.device_id, r.model, r.firmware, r.rows, r.cols, r.limits_fingerprint, "
    "r.start_ms, r.end_ms, r.ending, r.indication, r.verdict, r.no_reading_cycles";

// Records are read a page at a time, and each page's failures and cells by the page's ids: one
// query at a time on the connection, since the line's server cannot interleave the results of
// several queries on one connection, and memory bounded by a page whatever the export's size.
constexpr int kPageRecords = 500;
// Smaller than kPageRecords because each record also carries its limits and per-channel cell data,
// and ReadCells fetches all the cells of a page in a single query.
constexpr int kPageRecordsWithCells = 40;  // up to 81 cells each

// Where the previous page ended, in the export's order.
struct PagePosition {
  // The end time and id of the last record written. Together they give the key the next page
  // starts after, because end times alone can repeat.
  qint64 endMs = 0;
  QString id;
};

// One mark per id for the IN list: a count of 3 gives "?, ?, ?". Export stops on an empty page
// before any call that uses this, so the list is never empty there.
QString Placeholders(std::size_t count) {
  QStringList marks;
  for (std::size_t i = 0; i < count; ++i) marks << QStringLiteral("?");
  return marks.join(QStringLiteral(", "));
}

// Executes a prepared query and copies the driver's error text into `error` when it fails.
bool Run(QSqlQuery& query, QString& error) {
  if (query.exec()) return true;
  error = query.lastError().text();
  return false;
}

// Resets the record first so that failures and cells from its earlier use do not carry over.
// Ending or verdict text that RecordText cannot read becomes ProgramClosed or Incomplete rather
// than failing the export.
void ReadHead(const QSqlQuery& heads, Record& record) {
  record = Record{};
  record.id = heads.value(0).toString().toStdString();
  record.serial = heads.value(1).toString().toStdString();
  record.station = heads.value(2).toString().toStdString();
  record.deviceId = heads.value(3).toString().toStdString();
  record.model = heads.value(4).toString().toStdString();
  record.firmware = heads.value(5).toString().toStdString();
  record.rows = heads.value(6).toInt();
  record.cols = heads.value(7).toInt();
  record.limitsFingerprint = heads.value(8).toString().toStdString();
  record.startMs = heads.value(9).toLongLong();
  record.endMs = heads.value(10).toLongLong();
  record.ending = records::RecordText::ToEnding(heads.value(11).toString()).value_or(records::Ending::ProgramClosed);
  record.indication = heads.value(12).toBool();
  record.verdict = records::RecordText::ToVerdict(heads.value(13).toString()).value_or(records::Verdict::Incomplete);
  record.noReadingCycles = heads.value(14).toInt();
}

// The next page after `after` (from the start without one); empty at the end.
bool ReadHeads(QSqlDatabase& db, const RecordFilter& filter, const std::optional<PagePosition>& after, int pageSize,
               std::vector<Record>& page, QString& error) {
  // The filter's placeholders come first in the statement, so BindTo must bind their values before
  // the page position's three.
  QString where = filter.Where(QStringLiteral("r"));
  // Picks the rows whose (end_ms, id) sorts after the previous page's last record. With a last
  // record of end 1000 and id "b", (1000, "c") passes through id > ?, (1200, "a") passes through
  // end_ms > ?, and (1000, "a") is excluded.
  if (after) {
    where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) +
             QStringLiteral("r.end_ms >= ? AND (r.end_ms > ? OR r.id > ?)");  // a range on the end index
  }
  QSqlQuery query(db);
  query.setForwardOnly(true);
  // The ORDER BY has to match the page-position condition exactly, or pages would skip or repeat
  // records. LIMIT caps each page at pageSize.
  if (!query.prepare(QStringLiteral("SELECT %1 FROM records r").arg(QLatin1String(kHeadColumns)) + where +
                     QStringLiteral(" ORDER BY r.end_ms, r.id LIMIT %1").arg(pageSize))) {
    error = query.lastError().text();
    return false;
  }
  // Binding continues after the values the filter bound. The three values follow the order of the
  // placeholders: end_ms >=, end_ms >, then id >.
  int index = filter.BindTo(query);
  if (after) {
    query.bindValue(index++, after->endMs);
    query.bindValue(index++, after->endMs);
    query.bindValue(index++, after->id);
  }
  if (!Run(query, error)) return false;
  page.clear();
  while (query.next()) {
    page.emplace_back();
    ReadHead(query, page.back());
  }
  // next() returns false both at the end of the results and when a fetch fails, so the error is
  // checked to tell the two apart.
  if (query.lastError().isValid()) {
    error = query.lastError().text();
    return false;
  }
  return true;
}

// Runs `select` (ending in "record_id IN (") over the page's ids and hands each row to `take`
// with the record it belongs to.
template <class Take>
bool ReadByIds(QSqlDatabase& db, const QString& select, const QString& order, std::vector<Record>& page,
               QString& error, Take take) {
  // Maps each id to its record in the page so each result row finds its record directly. The
  // pointers stay valid because the page is not resized while the query runs. With duplicate ids,
  // emplace keeps the first.
  std::unordered_map<std::string, Record*> byId;
  for (Record& record : page) byId.emplace(record.id, &record);
  QSqlQuery query(db);
  query.setForwardOnly(true);
  // `select` ends in "record_id IN (", so the placeholders and ")" close the list before the ORDER
  // BY.
  if (!query.prepare(select + Placeholders(page.size()) + QStringLiteral(") ORDER BY ") + order)) {
    error = query.lastError().text();
    return false;
  }
  // Ids are bound by position in page order, the same order in which Placeholders listed the
  // marks.
  for (std::size_t i = 0; i < page.size(); ++i) query.bindValue(static_cast<int>(i), QString::fromStdString(page[i].id));
  if (!Run(query, error)) return false;
  while (query.next()) {
    const auto found = byId.find(query.value(0).toString().toStdString());
    // Rows whose id is not in the page are skipped. A false from `take` stops the read, and `take`
    // has already set `error`.
    if (found != byId.end() && !take(query, *found->second)) return false;
  }
  if (query.lastError().isValid()) {
    error = query.lastError().text();
    return false;
  }
  return true;
}

bool ReadFailures(QSqlDatabase& db, std::vector<Record>& page, QString& error) {
  // Ordering by record_id, row, col, channel appends each record's failures in ascending (row,
  // col, channel) order, which ChannelRows' single-pass walk relies on. Rows whose reason text
  // cannot be parsed are dropped, so failure_count counts only reasons RecordText knows.
  return ReadByIds(db, QStringLiteral("SELECT record_id, row, col, channel, reason FROM record_failures WHERE record_id IN ("),
                   QStringLiteral("record_id, row, col, channel"), page, error,
                   [](const QSqlQuery& row, Record& record) {
                     if (const auto reason = records::RecordText::ToReason(row.value(4).toString())) {
                       record.failures.push_back({row.value(1).toInt(), row.value(2).toInt(), row.value(3).toInt(), *reason});
                     }
                     return true;
                   });
}

// The limit sets repeat from record to record; the last one read is kept.
class LimitSets {
 public:
  explicit LimitSets(QSqlDatabase& db) : m_query(db) {
    m_query.prepare(QStringLiteral("SELECT cells FROM limit_sets WHERE fingerprint = ?"));
  }
  // Queries only when the fingerprint, rows or cols differ from the last limits read. Records A,
  // A, B in a row cost two queries. The dimensions are part of the key because UnpackLimits lays
  // the cells out for the given rows and cols.
  bool Fill(Record& record, QString& error) {
    if (record.limitsFingerprint != m_fingerprint || record.rows != m_rows || record.cols != m_cols) {
      m_query.bindValue(0, QString::fromStdString(record.limitsFingerprint));
      const bool found = m_query.exec() && m_query.next() &&
                         records::CellBlob::UnpackLimits(m_query.value(0).toByteArray(), record.rows, record.cols, m_cells);
      // Releases the result set so the connection is free for the next query, since only one query
      // runs at a time.
      m_query.finish();
      if (!found) {
        error = QStringLiteral("the limits of record %1 are missing or damaged").arg(QString::fromStdString(record.id));
        return false;
      }
      m_fingerprint = record.limitsFingerprint;
      m_rows = record.rows;
      m_cols = record.cols;
    }
    // The record gets its own copy of the cached limits. ReadCells then writes measurements into
    // that copy, which keeps them out of the limits the next record receives.
    record.cells = m_cells;
    return true;
  }

 private:
  QSqlQuery m_query;
  std::string m_fingerprint;
  int m_rows = -1;
  int m_cols = -1;
  std::vector<records::CellResult> m_cells;
};

// Indexes record.cells row-major as r * cols + c, so Fill must already have given the record its
// cells for its rows and cols. For example, with 9 columns, cell (2, 3) is entry 21.
bool ReadCells(QSqlDatabase& db, std::vector<Record>& page, QString& error) {
  return ReadByIds(
      db, QStringLiteral("SELECT record_id, row, col, measured, verdict, channels FROM record_cells WHERE record_id IN ("),
      QStringLiteral("record_id, row, col"), page, error, [&error](const QSqlQuery& row, Record& record) {
        const int r = row.value(1).toInt();
        const int c = row.value(2).toInt();
        // Rows outside the record's grid are skipped rather than treated as damage.
        if (r < 0 || r >= record.rows || c < 0 || c >= record.cols) return true;
        records::CellResult& cell = record.cells[static_cast<std::size_t>(r * record.cols + c)];
        cell.measured = row.value(3).toBool();
        cell.verdict = row.value(4).toInt();
        // A channel blob that cannot be unpacked stops the whole export and names the record's id.
        if (records::CellBlob::UnpackChannels(row.value(5).toByteArray(), cell.channels)) return true;
        error = QStringLiteral("the channels of record %1 are damaged").arg(QString::fromStdString(record.id));
        return false;
      });
}

// Quotes a field only when it holds a comma, a double quote, CR or LF, and doubles any inner
// quotes. For example, a"b,c becomes "a""b,c".
QByteArray Csv(const QString& field) {
  static const QString special = QStringLiteral(",\"\r\n");
  bool quote = false;
  for (const QChar c : field) quote = quote || special.contains(c);
  if (!quote) return field.toUtf8();
  QString escaped = field;
  escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return '"' + escaped.toUtf8() + '"';
}

QByteArray Csv(const std::string& field) { return Csv(QString::fromStdString(field)); }

QString Iso(qint64 ms) { return records::RecordText::IsoTime(ms); }

// Separates the fields with commas and ends the line with a newline. The fields must already be
// escaped.
QByteArray Join(std::initializer_list<QByteArray> fields) {
  QByteArray line;
  bool first = true;
  for (const QByteArray& field : fields) {
    if (!first) line += ',';
    first = false;
    line += field;
  }
  return line + '\n';
}

QByteArray Number(qint64 value) { return QByteArray::number(value); }

// Any verdict other than pass or fail prints as LOAD.
QByteArray CellVerdict(int verdict) {
  return verdict == verdict::CELL_PASS ? "PASS" : verdict == verdict::CELL_FAIL ? "FAIL" : "LOAD";
}

// Puts all failures into a single field as row/col/channel:reason entries separated by spaces,
// such as "2/3/1:<reason> 4/0/2:<reason>". The column order follows kRecordHeader.
QByteArray RecordRow(const Record& r) {
  QStringList failures;
  for (const records::Failure& f : r.failures) {
    failures << QStringLiteral("%1/%2/%3:%4").arg(f.row).arg(f.col).arg(f.channel).arg(records::RecordText::FromReason(f.reason));
  }
  return Join({Csv(r.id), Csv(r.serial), Csv(r.station), Csv(r.deviceId), Csv(r.model), Csv(r.firmware),
               Number(r.rows), Number(r.cols), Iso(r.startMs).toUtf8(), Iso(r.endMs).toUtf8(),
               records::RecordText::FromEnding(r.ending).toUtf8(), r.indication ? "1" : "0",
               records::RecordText::FromVerdict(r.verdict).toUtf8(), Number(r.noReadingCycles),
               Number(static_cast<qint64>(r.failures.size())), Csv(failures.join(QLatin1Char(' '))),
               Csv(r.limitsFingerprint)});
}

// Writes one line per measured cell and channel, each starting with the record's columns. A single
// failure iterator advances alongside the cells. This matches only when the cells come in the same
// ascending (row, col) order as the failures, and a failure already passed is never looked at
// again. Unmeasured cells produce no lines.
QByteArray ChannelRows(const Record& r) {
  QByteArray rows;
  const QByteArray head = Join({Csv(r.id), Csv(r.serial), Csv(r.station), Iso(r.startMs).toUtf8(), Iso(r.endMs).toUtf8(),
                               records::RecordText::FromVerdict(r.verdict).toUtf8()});
  // The record's columns are joined once, and the newline is then removed so the cell fields can
  // follow after a comma.
  const QByteArray prefix = head.left(head.size() - 1);  // without its newline
  auto failure = r.failures.begin();
  for (const records::CellResult& cell : r.cells) {
    if (!cell.measured) continue;
    for (int k = 0; k < verdict::kChannels; ++k) {
      // std::tie compares lexicographically. For example, a failure (2, 3, 1) stays in place while
      // cell (2, 3) is at channel 0, then matches at channel 1.
      while (failure != r.failures.end() &&
             std::tie(failure->row, failure->col, failure->channel) < std::tie(cell.row, cell.col, k)) {
        ++failure;
      }
      const bool failed = failure != r.failures.end() && failure->row == cell.row && failure->col == cell.col &&
                          failure->channel == k;
      const records::ChannelResult& c = cell.channels[k];
      // The reason column is left empty when the channel did not fail. The columns follow
      // kChannelHeader.
      rows += prefix + ',' +
              Join({Number(cell.row), Number(cell.col), CellVerdict(cell.verdict), Number(k), Number(cell.mask[k]),
                    Number(cell.reference[k]), Number(cell.low[k]), Number(cell.high[k]), Number(c.rest),
                    Number(c.minimum), Number(c.maximum), Number(c.firstTouchMs),
                    failed ? records::RecordText::FromReason(failure->reason).toUtf8() : QByteArray()});
    }
  }
  return rows;
}

// Must name the columns in the same order as RecordRow writes them.
const char* const kRecordHeader =
    "id,serial,station,device_id,model,firmware,rows,cols,start,end,ending,indication,verdict,"
    "no_reading_cycles,failure_count,failures,limits_fingerprint\n";
// Must name the columns in the same order as ChannelRows writes them.
const char* const kChannelHeader =
    "id,serial,station,start,end,verdict,row,col,cell_verdict,channel,mask,reference,low,high,rest,min,max,"
    "first_touch_ms,reason\n";

// Gives the progress bar its total under the same filter. If the query fails, the total is 0.
long long CountOf(QSqlDatabase& db, const RecordFilter& filter) {
  QSqlQuery count(db);
  count.prepare(QStringLiteral("SELECT count(*) FROM records r") + filter.Where(QStringLiteral("r")));
  filter.BindTo(count);
  return count.exec() && count.next() ? count.value(0).toLongLong() : 0;
}

}  // namespace

// Each page goes through the same steps in order: heads, failures, then with channels the limits
// and cells, then one write per record. `written` rises only after a full write, so when the
// export fails it counts the records that reached `out`.
bool RecordExporter::Export(const Options& options, std::FILE* out, std::FILE* progress, QString& error,
                            long long& written) {
  written = 0;
  error.clear();
  const RecordFilter& filter = options.filter;
  const bool withCells = options.channels;
  LimitSets limits(m_db);
  ProgressBar bar(progress, CountOf(m_db, filter));
  // A header is written only for CSV and only once, before the first page. JSON Lines has none.
  if (options.format == Format::Csv) std::fputs(withCells ? kChannelHeader : kRecordHeader, out);
  std::vector<Record> page;
  std::optional<PagePosition> after;
  for (;;) {
    if (!ReadHeads(m_db, filter, after, withCells ? kPageRecordsWithCells : kPageRecords, page, error)) return false;
    // An empty page means no record sorts after the last one written.
    if (page.empty()) break;
    if (!ReadFailures(m_db, page, error)) return false;
    if (withCells) {
      for (Record& record : page) {
        // Must come before ReadCells, which writes into the cells this sets.
        if (!limits.Fill(record, error)) return false;
      }
      if (!ReadCells(m_db, page, error)) return false;
    }
    for (const Record& record : page) {
      // Compact JSON followed by a newline gives one object per line.
      const QByteArray text =
          options.format == Format::Json
              ? QJsonDocument(records::RecordJson::FromRecord(record, withCells)).toJson(QJsonDocument::Compact) + '\n'
              : withCells ? ChannelRows(record) : RecordRow(record);
      // A short write stops the export at the record it failed on.
      if (std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), out) != static_cast<std::size_t>(text.size())) {
        error = QStringLiteral("cannot write the output");
        return false;
      }
      bar.Advance(++written);
    }
    // The page is sorted by (end_ms, id), so its last record is the one the next page starts
    // after.
    after = PagePosition{page.back().endMs, QString::fromStdString(page.back().id)};
  }
  // Buffered writes can fail only when flushed, and ferror catches any earlier error on the
  // stream.
  if (std::fflush(out) != 0 || std::ferror(out)) {
    error = QStringLiteral("cannot write the output");
    return false;
  }
  return true;
}

}  // namespace tools
