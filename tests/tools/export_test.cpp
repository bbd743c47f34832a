#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include "records/recordstore.h"
#include "tests/records/recordmaker.h"
#include "tools/recordexporter.h"
#include "tools/recordsdatabase.h"
#include "tools/recordsummary.h"

namespace tools {
namespace {

using records::testing::MakeRecord;

// Three records: a pass, a fail with an open channel at cell (0, 1) channel 4, and a retest
// of that serial that passes; the fail's station has a comma and a quote in its name.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file = dir.filePath("records.sqlite");
    records::RecordStore store;
    ASSERT_TRUE(store.Open(file));
    records::Record good = MakeRecord(1, 2, "SN-1");
    records::Record bad = MakeRecord(1, 2, "SN-2", {{1, 4}});
    bad.station = "bench \"A\", left";
    bad.startMs = good.endMs + 1000;
    bad.endMs = good.endMs + 9000;
    records::Record retest = MakeRecord(1, 2, "SN-2");
    retest.startMs = bad.endMs + 1000;
    retest.endMs = bad.endMs + 9000;
    for (const records::Record* r : {&good, &bad, &retest}) ASSERT_TRUE(store.Write(*r));
    badId = QString::fromStdString(bad.id);
    badEndMs = bad.endMs;
    ASSERT_TRUE(database.Open(file, {}));
  }

  QByteArray Export(RecordExporter::Format format, bool channels, RecordFilter filter = {}) {
    RecordExporter::Options options{format, channels, filter};
    QTemporaryDir out;
    const QString path = out.filePath("out");
    std::FILE* sink = std::fopen(path.toLocal8Bit().constData(), "wb");
    QString error;
    long long written = 0;
    EXPECT_TRUE(RecordExporter(database.Database()).Export(options, sink, sink, error, written)) << error.toStdString();
    std::fclose(sink);
    QFile result(path);
    result.open(QIODevice::ReadOnly);
    return result.readAll();
  }

  QTemporaryDir dir;
  QString file;
  QString badId;
  qint64 badEndMs = 0;
  RecordsDatabase database;
};

TEST_F(ExportTest, CsvHasOneRowPerRecordInEndOrderWithFieldsQuoted) {
  const QList<QByteArray> lines = Export(RecordExporter::Format::Csv, false).split('\n');
  ASSERT_EQ(lines.size(), 5);  // header, three records, the empty rest after the last newline
  EXPECT_TRUE(lines[0].startsWith("id,serial,station,"));
  EXPECT_TRUE(lines[1].contains(",SN-1,"));
  EXPECT_TRUE(lines[2].startsWith(badId.toLatin1() + ",SN-2,\"bench \"\"A\"\", left\","));
  EXPECT_TRUE(lines[2].contains(",FAIL,0,1,0/1/4:OPEN,"));
  EXPECT_TRUE(lines[3].contains(",PASS,"));
  EXPECT_TRUE(lines[4].isEmpty());
}

TEST_F(ExportTest, CsvWithChannelsHasARowPerChannelAndNamesTheReason) {
  RecordFilter filter;
  filter.verdict = QStringLiteral("FAIL");
  const QList<QByteArray> lines = Export(RecordExporter::Format::Csv, true, filter).split('\n');
  ASSERT_EQ(lines.size(), 1 + 2 * 32 + 1);
  int withReason = 0;
  for (const QByteArray& line : lines.mid(1, 64)) {
    if (line.endsWith(",OPEN")) {
      ++withReason;
      EXPECT_TRUE(line.contains(",0,1,FAIL,4,0,")) << line.toStdString();  // row, col, cell verdict, channel, mask
    }
  }
  EXPECT_EQ(withReason, 1);
}

TEST_F(ExportTest, JsonLinesCarryFailuresAndWithChannelsEveryCell) {
  RecordFilter filter;
  filter.serial = QStringLiteral("SN-2");
  const QList<QByteArray> lines = Export(RecordExporter::Format::Json, true, filter).split('\n');
  ASSERT_EQ(lines.size(), 3);
  const QJsonObject bad = QJsonDocument::fromJson(lines[0]).object();
  EXPECT_EQ(bad.value("id").toString(), badId);
  EXPECT_EQ(bad.value("verdict").toString(), "FAIL");
  const QJsonArray failures = bad.value("failures").toArray();
  ASSERT_EQ(failures.size(), 1);
  EXPECT_EQ(failures[0].toObject().value("reason").toString(), "OPEN");
  const QJsonArray cells = bad.value("cells").toArray();
  ASSERT_EQ(cells.size(), 2);
  EXPECT_LT(cells[1].toObject().value("rest").toArray()[4].toInt(), 100);
  EXPECT_EQ(cells[1].toObject().value("low").toArray()[4].toInt(), 900);
  EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object().value("verdict").toString(), "PASS");
}

TEST_F(ExportTest, TimeFilterTakesTheEndTime) {
  RecordFilter filter;
  filter.fromMs = badEndMs;
  filter.toMs = badEndMs + 1;
  const QList<QByteArray> lines = Export(RecordExporter::Format::Csv, false, filter).split('\n');
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[1].startsWith(badId.toLatin1()));
  EXPECT_EQ(RecordFilter::ParseTime("2025-10-09T08:00:00Z"), 1759996800000);
  EXPECT_EQ(RecordFilter::ParseTime("2025-10-09T10:00:00+02:00"), 1759996800000);
  EXPECT_EQ(RecordFilter::ParseTime("2025-10-09T08:00:00"), 1759996800000);  // UTC unless it says otherwise
  EXPECT_EQ(RecordFilter::ParseTime("1759996800000"), 1759996800000);
  EXPECT_EQ(RecordFilter::ParseTime("2025-10-09"), 1759968000000);
  EXPECT_FALSE(RecordFilter::ParseTime("yesterday"));
}

TEST_F(ExportTest, SummaryCountsYieldAndFirstPass) {
  QString text, error;
  ASSERT_TRUE(RecordSummary(database.Database()).Write({}, text, error)) << error.toStdString();
  EXPECT_TRUE(text.contains("records:      3\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("yield:        66.7%")) << text.toStdString();
  EXPECT_TRUE(text.contains("first pass:   50.0%")) << text.toStdString();  // SN-1 passed, SN-2 failed first
  EXPECT_TRUE(text.contains("final yield:  100.0%")) << text.toStdString();  // SN-2 passed its retest
  EXPECT_TRUE(text.contains("  0 1 4 OPEN 1\n")) << text.toStdString();
}

TEST_F(ExportTest, ProgramWritesTheOutputFileWholeAndRefusesBadInput) {
  struct Case {
    QStringList arguments;
    int exitCode;
    const char* stderrPart;
  };
  const QString out = dir.filePath("export.jsonl");
  const Case cases[] = {
      {{"export", "--format", "json", "--records", file, "-o", out}, 0, ""},
      {{"export", "--format", "xml", "--records", file}, 2, "--format csv or --format json"},
      {{"export", "--format", "csv", "--verdict", "MAYBE", "--records", file}, 2, "--verdict takes"},
      {{"export", "--format", "csv", "--from", "soon", "--records", file}, 2, "--from takes"},
      {{"summary", "--records", dir.filePath("missing.sqlite")}, 1, "no such file"},
      {{"summary", "--records", out}, 1, "is not a records database"},
      {{"summary", "--records-server", "postgresql://line@/records?host=" + dir.filePath("no-server")}, 1,
       "cannot connect"},
      {{"summary", "--records-server", "postgresql://line:secret@db/records"}, 1, "password"},
      {{"frobnicate"}, 2, "export or summary"},
  };
  for (const Case& c : cases) {
    QProcess program;
    program.start(QStringLiteral(RECORDS_PROGRAM), c.arguments);
    ASSERT_TRUE(program.waitForFinished(20000));
    const QString stderrText = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString() << ": " << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains(QLatin1String(c.stderrPart))) << stderrText.toStdString();
  }
  QFile written(out);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll().count('\n'), 3);
  EXPECT_FALSE(QFile::exists(out + ".partial"));

  // An output that is not a plain file is written straight, never replaced: renaming over
  // /dev/null as root would destroy the device.
  const QString sink = dir.filePath("sink");
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), sink));
  QProcess toDevice;
  toDevice.start(QStringLiteral(RECORDS_PROGRAM), {"export", "--format", "csv", "--records", file, "-o", sink});
  ASSERT_TRUE(toDevice.waitForFinished(20000));
  EXPECT_EQ(toDevice.exitCode(), 0) << toDevice.readAllStandardError().toStdString();
  EXPECT_TRUE(QFileInfo(sink).isSymLink());
  EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/null")).isFile());
}

}  // namespace
}  // namespace tools
