// records_gen [--records FILE] [--records-server URL] --count N [--layout RxC] [--seed S]: fills a
// station's records file with realistic records, for export and query measurements, and copies them
// to a line's server when one is named (without a file, through a temporary one). The server's
// tables are created as the station program creates them; its password comes from libpq's password
// file (PGPASSFILE or ~/.pgpass).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "bench/recordgenerator.h"
#include "records/recordstore.h"
#include "records/recordtables.h"
#include "records/serverstore.h"
#include "records/serverurl.h"

namespace {

// Records per transaction: a commit per record would make 100 000 records take hours.
constexpr int kBatch = 500;

int Fail(const QString& message) {
  std::fprintf(stderr, "records_gen: %s\n", message.toLocal8Bit().constData());
  return 1;
}

bool Fill(QSqlDatabase& db, RecordGenerator& generator, int count, QString& error) {
  std::vector<records::Record> batch;
  for (int done = 0; done < count; done += static_cast<int>(batch.size())) {
    batch.clear();
    for (int i = done; i < count && i < done + kBatch; ++i) batch.push_back(generator.Next());
    if (!records::RecordTables::InsertBatch(db, batch, error)) return false;
  }
  return true;
}

int FillFile(records::RecordStore& store, RecordGenerator& generator, int count) {
  // A generated file need not survive a power cut.
  QSqlQuery(store.Database()).exec(QStringLiteral("PRAGMA synchronous=OFF"));
  QString error;
  return Fill(store.Database(), generator, count, error) ? 0 : Fail(error);
}

// Rows per INSERT when copying to the server: one round trip per row would take most of an hour for
// 100 000 records on a busy machine.
constexpr int kCopyParameters = 3000;

// Copies one table's rows, in the server's columns (the file has its outbox column besides).
bool CopyTable(QSqlDatabase& file, QSqlDatabase& server, const QString& table, QString& error) {
  const QSqlRecord columns = server.record(table);
  QStringList names;
  for (int i = 0; i < columns.count(); ++i) names << columns.fieldName(i);
  const int width = static_cast<int>(names.size());
  const int perInsert = std::max(1, kCopyParameters / std::max(width, 1));
  const QString row =
      QLatin1Char('(') + QStringList(width, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
  auto insert = [&](const QVariantList& values) {
    const int rows = static_cast<int>(values.size()) / width;
    QSqlQuery query(server);
    if (!query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, names.join(QLatin1Char(','))) +
                       QStringList(rows, row).join(QLatin1Char(',')))) {
      error = query.lastError().text();
      return false;
    }
    for (int i = 0; i < values.size(); ++i) query.bindValue(i, values[i]);
    if (query.exec()) return true;
    error = query.lastError().text();
    return false;
  };
  QSqlQuery read(file);
  read.setForwardOnly(true);
  if (!read.exec(QStringLiteral("SELECT %1 FROM %2").arg(names.join(QLatin1Char(',')), table))) {
    error = read.lastError().text();
    return false;
  }
  QVariantList values;
  while (read.next()) {
    for (int i = 0; i < width; ++i) {
      // SQLite keeps booleans as 0 and 1.
      const bool boolean = columns.field(i).metaType().id() == QMetaType::Bool;
      values << (boolean ? QVariant(read.value(i).toBool()) : read.value(i));
    }
    if (values.size() == perInsert * width) {
      if (!insert(values)) return false;
      values.clear();
    }
  }
  return values.isEmpty() || insert(values);
}

int CopyToServer(QSqlDatabase& file, const QString& text) {
  QString error;
  const std::optional<records::ServerUrl> url = records::ServerUrl::Parse(text, &error);
  if (!url) return Fail(error);
  {
    records::ServerStore creator(*url, std::nullopt);  // creates or migrates the tables, with their grants
    if (!creator.Open()) return Fail(creator.LastError());
  }
  QSqlDatabase server = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("records_gen"));
  server.setHostName(url->Host());
  server.setPort(url->Port());
  server.setDatabaseName(url->Database());
  server.setUserName(url->User());
  server.setConnectOptions(url->ConnectOptions());
  if (!server.open() || !server.transaction()) return Fail(server.lastError().text());
  for (const char* table :
       {"limit_sets", "records", "record_cells", "record_failures", "record_rests", "channel_sums"}) {
    if (!CopyTable(file, server, QString::fromLatin1(table), error)) {
      server.rollback();
      return Fail(QStringLiteral("copying %1: %2").arg(QLatin1String(table), error));
    }
  }
  return server.commit() ? 0 : Fail(server.lastError().text());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOptions(
      {{QStringLiteral("records"), QStringLiteral("The records file to fill."), QStringLiteral("FILE")},
       {QStringLiteral("records-server"), QStringLiteral("The server to fill, postgresql://..."),
        QStringLiteral("URL")},
       {QStringLiteral("count"), QStringLiteral("How many records."), QStringLiteral("N")},
       {QStringLiteral("layout"), QStringLiteral("Rows x columns, default 3x3."), QStringLiteral("RxC"),
        QStringLiteral("3x3")},
       {QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("S"), QStringLiteral("1")}});
  parser.process(app);
  bool countOk = false;
  const int count = parser.value(QStringLiteral("count")).toInt(&countOk);
  const QRegularExpressionMatch layout =
      QRegularExpression(QStringLiteral("^([1-9])x([1-9])$")).match(parser.value(QStringLiteral("layout")));
  const QString server = parser.value(QStringLiteral("records-server"));
  QTemporaryDir scratch;
  const QString given = parser.value(QStringLiteral("records"));
  const QString file = given.isEmpty() ? scratch.filePath(QStringLiteral("records.sqlite")) : given;
  if ((given.isEmpty() && server.isEmpty()) || !countOk || count < 0 || !layout.hasMatch()) {
    std::fprintf(stderr,
                 "usage: records_gen [--records FILE] [--records-server URL] --count N [--layout RxC (up to 9x9)] "
                 "[--seed S]\n");
    return 2;
  }
  RecordGenerator generator(layout.captured(1).toInt(), layout.captured(2).toInt(),
                            parser.value(QStringLiteral("seed")).toUInt());
  records::RecordStore store;
  if (!store.Open(file)) return Fail(store.Error());
  const int filled = FillFile(store, generator, count);
  return filled != 0 || server.isEmpty() ? filled : CopyToServer(store.Database(), server);
}
