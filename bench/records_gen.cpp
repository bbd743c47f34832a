// records_gen (--records FILE | --records-server URL) --count N [--layout RxC] [--seed S]:
// fills a station's records file or a line's server with realistic records, for export and
// query measurements. The server's tables are created as the station program creates them; its
// password comes from libpq's password file (PGPASSFILE or ~/.pgpass).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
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

int FillFile(const QString& path, RecordGenerator& generator, int count) {
  records::RecordStore store;
  if (!store.Open(path)) return Fail(store.Error());
  // A generated file need not survive a power cut.
  QSqlQuery(store.Database()).exec(QStringLiteral("PRAGMA synchronous=OFF"));
  QString error;
  return Fill(store.Database(), generator, count, error) ? 0 : Fail(error);
}

int FillServer(const QString& text, RecordGenerator& generator, int count) {
  QString error;
  const std::optional<records::ServerUrl> url = records::ServerUrl::Parse(text, &error);
  if (!url) return Fail(error);
  {
    records::ServerStore creator(*url, std::nullopt);  // creates or migrates the tables, with their grants
    if (!creator.Open()) return Fail(creator.LastError());
  }
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("records_gen"));
  db.setHostName(url->Host());
  db.setPort(url->Port());
  db.setDatabaseName(url->Database());
  db.setUserName(url->User());
  db.setConnectOptions(url->ConnectOptions());
  if (!db.open()) return Fail(db.lastError().text());
  // Losing the last commits in a crash is fine for generated records.
  QSqlQuery(db).exec(QStringLiteral("SET synchronous_commit = off"));
  return Fill(db, generator, count, error) ? 0 : Fail(error);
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
  const QString file = parser.value(QStringLiteral("records"));
  const QString server = parser.value(QStringLiteral("records-server"));
  if (file.isEmpty() == server.isEmpty() || !countOk || count < 0 || !layout.hasMatch()) {
    std::fprintf(stderr,
                 "usage: records_gen (--records FILE | --records-server URL) --count N [--layout RxC (up to 9x9)] "
                 "[--seed S]\n");
    return 2;
  }
  RecordGenerator generator(layout.captured(1).toInt(), layout.captured(2).toInt(),
                            parser.value(QStringLiteral("seed")).toUInt());
  return file.isEmpty() ? FillServer(server, generator, count) : FillFile(file, generator, count);
}
