/*
 * Runs the record generator program used by the query benchmarks and checks that its output has
 * what those benchmarks rely on. A 400-record run must show all 400 in the history, four stations,
 * serials tested more than once, and a single top Pareto channel failing more than once. Runs
 * without --records, or with a 12x1 layout, must exit with code 2.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "records/recordquery.h"

namespace records {
namespace {

// Waits up to two minutes for the program and returns its exit code; a timeout is reported as a
// failure but the code is still returned.
int Generate(const QStringList& arguments) {
  QProcess generator;
  generator.start(QStringLiteral(RECORDS_GEN), arguments);
  EXPECT_TRUE(generator.waitForFinished(120000));
  return generator.exitCode();
}

// A quick run of the benchmarks' generator: what the query benchmarks rely on is there.
TEST(RecordGeneratorTest, MakesRetestsClusteredFailuresAndSeveralStations) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("gen.sqlite"));
  ASSERT_EQ(Generate({"--records", file, "--count", "400", "--layout", "2x3", "--seed", "4"}), 0);
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gen"));
  db.setDatabaseName(file);
  ASSERT_TRUE(db.open());
  {
    QString error;
    RecordQuery query(db);
    // A limit of 1000 is above the 400 generated, so every record is listed.
    EXPECT_EQ(query.History({}, 1000, error).value_or(std::vector<HistoryRow>{}).size(), 400u) << error.toStdString();
    EXPECT_EQ(query.Stations(error).value_or(std::vector<QString>{}).size(), 4u);
    QSqlQuery retests(db);
    ASSERT_TRUE(retests.exec(QStringLiteral(
        "SELECT count(*) FROM (SELECT serial FROM records WHERE serial <> '' GROUP BY serial HAVING count(*) > 1)")));
    ASSERT_TRUE(retests.next());
    EXPECT_GT(retests.value(0).toInt(), 0);
    const std::vector<ParetoEntry> pareto = query.Pareto({}, 1, error).value_or(std::vector<ParetoEntry>{});
    ASSERT_EQ(pareto.size(), 1u) << error.toStdString();
    EXPECT_EQ(pareto[0].channel % 8, 3);  // one of the weak channels fails most
    EXPECT_GT(pareto[0].count, 1);
  }
  db.close();
  // The handle is emptied before removeDatabase so no open copy of the "gen" connection remains.
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(QStringLiteral("gen"));
  // No --records file is given, so the program must refuse with exit code 2.
  EXPECT_EQ(Generate({"--count", "10"}), 2);
  EXPECT_EQ(Generate({"--records", file, "--count", "10", "--layout", "12x1"}), 2);
}

}  // namespace
}  // namespace records
