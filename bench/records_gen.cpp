// records_gen --records FILE --count N [--layout RxC] [--seed S]: fills a station's records
// file with realistic records, for export and query measurements.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlQuery>
#include <cstdio>

#include "bench/recordgenerator.h"
#include "records/recordstore.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOptions({{QStringLiteral("records"), QStringLiteral("The records file to fill."), QStringLiteral("FILE")},
                     {QStringLiteral("count"), QStringLiteral("How many records."), QStringLiteral("N")},
                     {QStringLiteral("layout"), QStringLiteral("Rows x columns, default 3x3."), QStringLiteral("RxC"),
                      QStringLiteral("3x3")},
                     {QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("S"), QStringLiteral("1")}});
  parser.process(app);
  bool countOk = false;
  const int count = parser.value(QStringLiteral("count")).toInt(&countOk);
  const QRegularExpressionMatch layout =
      QRegularExpression(QStringLiteral("^([1-9])x([1-9])$")).match(parser.value(QStringLiteral("layout")));
  if (parser.value(QStringLiteral("records")).isEmpty() || !countOk || count < 0 || !layout.hasMatch()) {
    std::fprintf(stderr, "usage: records_gen --records FILE --count N [--layout RxC (up to 9x9)] [--seed S]\n");
    return 2;
  }
  records::RecordStore store;
  if (!store.Open(parser.value(QStringLiteral("records")))) {
    std::fprintf(stderr, "%s\n", store.Error().toLocal8Bit().constData());
    return 1;
  }
  // A generated file need not survive a power cut; without syncs it fills in minutes.
  QSqlQuery(store.Database()).exec(QStringLiteral("PRAGMA synchronous=OFF"));
  RecordGenerator generator(layout.captured(1).toInt(), layout.captured(2).toInt(),
                            parser.value(QStringLiteral("seed")).toUInt());
  for (int i = 0; i < count; ++i) {
    if (!store.Write(generator.Next())) {
      std::fprintf(stderr, "%s\n", store.Error().toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
