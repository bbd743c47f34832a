/*
 * Builds one JSON object per record: Head maps the scalar fields, with each time both as ISO text
 * in UTC and as milliseconds, and FromRecord adds the failures and, when asked, one object per
 * cell built by Cell. Enumerations become text through RecordText.
 */
#include "records/recordjson.h"

#include <QDateTime>
#include <QJsonArray>

#include "records/recordtext.h"

namespace records {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Qt::UTC keeps the text independent of the machine's zone, and the milliseconds keep it equal to
// start_ms and end_ms.
QString Iso(std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs); }

template <typename T>
QJsonArray Numbers(const std::array<T, verdict::kChannels>& values) {
  QJsonArray array;
  // Every element becomes an int, so uint8 masks and uint16 limits land in the array as plain
  // numbers alike.
  for (T value : values) array.append(static_cast<int>(value));
  return array;
}

QJsonObject Cell(const CellResult& cell) {
  QJsonArray rest, minimum, maximum, touch;
  // The four arrays are parallel: index i of rest, min, max and first_touch_ms all belong to
  // channel i.
  for (const ChannelResult& channel : cell.channels) {
    rest.append(channel.rest);
    minimum.append(channel.minimum);
    maximum.append(channel.maximum);
    // Widened to qint64 to keep the offset exact; -1 still marks a channel never touched.
    touch.append(static_cast<qint64>(channel.firstTouchMs));
  }
  return {{QStringLiteral("row"), cell.row},
          {QStringLiteral("col"), cell.col},
          {QStringLiteral("measured"), cell.measured},
          {QStringLiteral("verdict"), cell.verdict == verdict::CELL_PASS   ? QStringLiteral("PASS")
                                      : cell.verdict == verdict::CELL_FAIL ? QStringLiteral("FAIL")
                                                                           : QStringLiteral("LOAD")},
          {QStringLiteral("reference"), Numbers(cell.reference)},
          {QStringLiteral("low"), Numbers(cell.low)},
          {QStringLiteral("high"), Numbers(cell.high)},
          {QStringLiteral("mask"), Numbers(cell.mask)},
          {QStringLiteral("rest"), rest},
          {QStringLiteral("min"), minimum},
          {QStringLiteral("max"), maximum},
          {QStringLiteral("first_touch_ms"), touch}};
}

}  // namespace

QJsonObject RecordJson::Head(const Record& record) {
  return {{QStringLiteral("id"), Text(record.id)},
          {QStringLiteral("serial"), Text(record.serial)},
          {QStringLiteral("station"), Text(record.station)},
          {QStringLiteral("device_id"), Text(record.deviceId)},
          {QStringLiteral("model"), Text(record.model)},
          {QStringLiteral("firmware"), Text(record.firmware)},
          {QStringLiteral("rows"), record.rows},
          {QStringLiteral("cols"), record.cols},
          {QStringLiteral("limits_fingerprint"), Text(record.limitsFingerprint)},
          {QStringLiteral("start"), Iso(record.startMs)},
          {QStringLiteral("end"), Iso(record.endMs)},
          {QStringLiteral("start_ms"), static_cast<qint64>(record.startMs)},
          {QStringLiteral("end_ms"), static_cast<qint64>(record.endMs)},
          {QStringLiteral("ending"), RecordText::FromEnding(record.ending)},
          {QStringLiteral("indication"), record.indication},
          {QStringLiteral("verdict"), RecordText::FromVerdict(record.verdict)},
          {QStringLiteral("no_reading_cycles"), record.noReadingCycles},
          {QStringLiteral("failure_count"), static_cast<int>(record.failures.size())}};
}

QJsonObject RecordJson::FromRecord(const Record& record, bool withCells) {
  QJsonObject object = Head(record);
  QJsonArray failures;
  for (const Failure& failure : record.failures) {
    failures.append(QJsonObject{{QStringLiteral("row"), failure.row},
                                {QStringLiteral("col"), failure.col},
                                {QStringLiteral("channel"), failure.channel},
                                {QStringLiteral("reason"), RecordText::FromReason(failure.reason)}});
  }
  // failures is present on every record, empty when none failed; cells only with withCells.
  object.insert(QStringLiteral("failures"), failures);
  if (withCells) {
    QJsonArray cells;
    for (const CellResult& cell : record.cells) cells.append(Cell(cell));
    object.insert(QStringLiteral("cells"), cells);
  }
  return object;
}

}  // namespace records
