#include "tools/recordexporter.h"

#include <QDateTime>
#include <QJsonDocument>
#include <tuple>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "records/cellblob.h"
#include "records/recordjson.h"
#include "records/recordtext.h"
#include "tools/progressbar.h"

namespace tools {
namespace {

using records::Record;

const char* const kHeadColumns =
    "r.id, r.serial, r.station, r.device_id, r.model, r.firmware, r.rows, r.cols, r.limits_fingerprint, "
    "r.start_ms, r.end_ms, r.ending, r.indication, r.verdict, r.no_reading_cycles";

// A forward-only query over rows that belong to records, in the records' order.
class Cursor {
 public:
  Cursor(QSqlDatabase& db, const QString& statement, const RecordFilter& filter, QString& error) : m_query(db) {
    m_query.setForwardOnly(true);
    if (!m_query.prepare(statement)) {
      error = m_query.lastError().text();
      return;
    }
    filter.BindTo(m_query);
    if (!m_query.exec()) {
      error = m_query.lastError().text();
      return;
    }
    m_valid = m_query.next();
  }
  bool Valid() const { return m_valid; }
  // True while the current row belongs to record `id`.
  bool At(const QString& id) const { return m_valid && m_query.value(0).toString() == id; }
  QVariant Value(int column) const { return m_query.value(column); }
  void Next() { m_valid = m_query.next(); }
  bool Failed(QString& error) const {
    if (!m_query.lastError().isValid()) return false;
    error = m_query.lastError().text();
    return true;
  }

 private:
  QSqlQuery m_query;
  bool m_valid = false;
};

QString Ordered(const QString& select, const RecordFilter& filter, const QString& tail) {
  return select + filter.Where(QStringLiteral("r")) + QStringLiteral(" ORDER BY r.end_ms, r.id") + tail;
}

void ReadHead(const Cursor& heads, Record& record) {
  record = Record{};
  record.id = heads.Value(0).toString().toStdString();
  record.serial = heads.Value(1).toString().toStdString();
  record.station = heads.Value(2).toString().toStdString();
  record.deviceId = heads.Value(3).toString().toStdString();
  record.model = heads.Value(4).toString().toStdString();
  record.firmware = heads.Value(5).toString().toStdString();
  record.rows = heads.Value(6).toInt();
  record.cols = heads.Value(7).toInt();
  record.limitsFingerprint = heads.Value(8).toString().toStdString();
  record.startMs = heads.Value(9).toLongLong();
  record.endMs = heads.Value(10).toLongLong();
  record.ending = records::RecordText::ToEnding(heads.Value(11).toString()).value_or(records::Ending::ProgramClosed);
  record.indication = heads.Value(12).toBool();
  record.verdict = records::RecordText::ToVerdict(heads.Value(13).toString()).value_or(records::Verdict::Incomplete);
  record.noReadingCycles = heads.Value(14).toInt();
}

void ReadFailures(Cursor& failures, const QString& id, Record& record) {
  for (; failures.At(id); failures.Next()) {
    const auto reason = records::RecordText::ToReason(failures.Value(4).toString());
    if (!reason) continue;
    record.failures.push_back({failures.Value(1).toInt(), failures.Value(2).toInt(), failures.Value(3).toInt(), *reason});
  }
}

// The limit sets repeat from record to record; the last one read is kept.
class LimitSets {
 public:
  explicit LimitSets(QSqlDatabase& db) : m_query(db) {
    m_query.prepare(QStringLiteral("SELECT cells FROM limit_sets WHERE fingerprint = ?"));
  }
  bool Fill(Record& record, QString& error) {
    if (record.limitsFingerprint != m_fingerprint || record.rows != m_rows || record.cols != m_cols) {
      m_query.bindValue(0, QString::fromStdString(record.limitsFingerprint));
      const bool found = m_query.exec() && m_query.next() &&
                         records::CellBlob::UnpackLimits(m_query.value(0).toByteArray(), record.rows, record.cols, m_cells);
      m_query.finish();
      if (!found) {
        error = QStringLiteral("the limits of record %1 are missing or damaged").arg(QString::fromStdString(record.id));
        return false;
      }
      m_fingerprint = record.limitsFingerprint;
      m_rows = record.rows;
      m_cols = record.cols;
    }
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

bool ReadCells(Cursor& cells, const QString& id, Record& record, QString& error) {
  for (; cells.At(id); cells.Next()) {
    const int row = cells.Value(1).toInt();
    const int col = cells.Value(2).toInt();
    if (row < 0 || row >= record.rows || col < 0 || col >= record.cols) continue;
    records::CellResult& cell = record.cells[static_cast<std::size_t>(row * record.cols + col)];
    cell.measured = cells.Value(3).toBool();
    cell.verdict = cells.Value(4).toInt();
    if (!records::CellBlob::UnpackChannels(cells.Value(5).toByteArray(), cell.channels)) {
      error = QStringLiteral("the channels of record %1 are damaged").arg(id);
      return false;
    }
  }
  return true;
}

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

QString Iso(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs); }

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

QByteArray CellVerdict(int verdict) {
  return verdict == verdict::CELL_PASS ? "PASS" : verdict == verdict::CELL_FAIL ? "FAIL" : "LOAD";
}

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

QByteArray ChannelRows(const Record& r) {
  QByteArray rows;
  const QByteArray head = Join({Csv(r.id), Csv(r.serial), Csv(r.station), Iso(r.startMs).toUtf8(), Iso(r.endMs).toUtf8(),
                               records::RecordText::FromVerdict(r.verdict).toUtf8()});
  const QByteArray prefix = head.left(head.size() - 1);  // without its newline
  auto failure = r.failures.begin();
  for (const records::CellResult& cell : r.cells) {
    if (!cell.measured) continue;
    for (int k = 0; k < verdict::kChannels; ++k) {
      while (failure != r.failures.end() &&
             std::tie(failure->row, failure->col, failure->channel) < std::tie(cell.row, cell.col, k)) {
        ++failure;
      }
      const bool failed = failure != r.failures.end() && failure->row == cell.row && failure->col == cell.col &&
                          failure->channel == k;
      const records::ChannelResult& c = cell.channels[k];
      rows += prefix + ',' +
              Join({Number(cell.row), Number(cell.col), CellVerdict(cell.verdict), Number(k), Number(cell.mask[k]),
                    Number(cell.reference[k]), Number(cell.low[k]), Number(cell.high[k]), Number(c.rest),
                    Number(c.minimum), Number(c.maximum), Number(c.firstTouchMs),
                    failed ? records::RecordText::FromReason(failure->reason).toUtf8() : QByteArray()});
    }
  }
  return rows;
}

const char* const kRecordHeader =
    "id,serial,station,device_id,model,firmware,rows,cols,start,end,ending,indication,verdict,"
    "no_reading_cycles,failure_count,failures,limits_fingerprint\n";
const char* const kChannelHeader =
    "id,serial,station,start,end,verdict,row,col,cell_verdict,channel,mask,reference,low,high,rest,min,max,"
    "first_touch_ms,reason\n";

long long CountOf(QSqlDatabase& db, const RecordFilter& filter) {
  QSqlQuery count(db);
  count.prepare(QStringLiteral("SELECT count(*) FROM records r") + filter.Where(QStringLiteral("r")));
  filter.BindTo(count);
  return count.exec() && count.next() ? count.value(0).toLongLong() : 0;
}

}  // namespace

bool RecordExporter::Export(const Options& options, std::FILE* out, std::FILE* progress, QString& error,
                            long long& written) {
  written = 0;
  error.clear();
  const RecordFilter& filter = options.filter;
  const bool withCells = options.channels;
  Cursor heads(m_db, Ordered(QStringLiteral("SELECT %1 FROM records r").arg(QLatin1String(kHeadColumns)), filter, {}),
               filter, error);
  if (!error.isEmpty()) return false;
  Cursor failures(m_db,
                  Ordered(QStringLiteral("SELECT f.record_id, f.row, f.col, f.channel, f.reason FROM records r "
                                         "JOIN record_failures f ON f.record_id = r.id"),
                          filter, QStringLiteral(", f.row, f.col, f.channel")),
                  filter, error);
  if (!error.isEmpty()) return false;
  std::optional<Cursor> cells;
  if (withCells) {
    cells.emplace(m_db,
                  Ordered(QStringLiteral("SELECT c.record_id, c.row, c.col, c.measured, c.verdict, c.channels FROM records r "
                                         "JOIN record_cells c ON c.record_id = r.id"),
                          filter, QStringLiteral(", c.row, c.col")),
                  filter, error);
    if (!error.isEmpty()) return false;
  }
  LimitSets limits(m_db);
  ProgressBar bar(progress, CountOf(m_db, filter));

  if (options.format == Format::Csv) std::fputs(withCells ? kChannelHeader : kRecordHeader, out);
  Record record;
  for (; heads.Valid(); heads.Next()) {
    ReadHead(heads, record);
    const QString id = QString::fromStdString(record.id);
    ReadFailures(failures, id, record);
    if (withCells && (!limits.Fill(record, error) || !ReadCells(*cells, id, record, error))) return false;
    const QByteArray text =
        options.format == Format::Json
            ? QJsonDocument(records::RecordJson::FromRecord(record, withCells)).toJson(QJsonDocument::Compact) + '\n'
            : withCells ? ChannelRows(record) : RecordRow(record);
    if (std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), out) != static_cast<std::size_t>(text.size())) {
      error = QStringLiteral("cannot write the output");
      return false;
    }
    bar.Advance(++written);
  }
  if (heads.Failed(error) || failures.Failed(error) || (cells && cells->Failed(error))) return false;
  if (std::fflush(out) != 0 || std::ferror(out)) {
    error = QStringLiteral("cannot write the output");
    return false;
  }
  return true;
}

}  // namespace tools
