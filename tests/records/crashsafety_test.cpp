#include <gtest/gtest.h>

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <random>
#include <set>

#include "records/recordstore.h"

namespace records {
namespace {

// The writer is killed with SIGKILL at random moments (while opening, inside a transaction,
// between two) and started again, until 50 records have been reported committed.
TEST(RecordsCrashSafety, KilledWriterLeavesAnIntactFileWithEveryCommittedRecord) {
  QTemporaryDir dir;
  const QString file = dir.filePath("records.sqlite");
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> delayUs(0, 30000);
  std::set<QString> committed;
  int kills = 0;
  while (committed.size() < 50 && kills < 400) {
    QProcess writer;
    writer.start(QStringLiteral(RECORDS_CRASH_WRITER), {file});
    ASSERT_TRUE(writer.waitForStarted());
    QThread::usleep(static_cast<unsigned long>(delayUs(random)));
    writer.kill();
    writer.waitForFinished();
    ++kills;
    ASSERT_NE(writer.exitStatus() == QProcess::NormalExit && writer.exitCode() != 0, true)
        << writer.readAllStandardError().toStdString();
    for (const QByteArray& line : writer.readAllStandardOutput().split('\n')) {
      if (!line.isEmpty()) committed.insert(QString::fromLatin1(line));
    }
  }
  ASSERT_GE(committed.size(), 50u) << "after " << kills << " kills";

  RecordStore store;
  ASSERT_TRUE(store.Open(file)) << store.Error().toStdString();
  QSqlQuery check(store.Database());
  ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
  EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
  check.finish();
  for (const QString& id : committed) {
    const std::optional<Record> record = store.Load(id);
    ASSERT_TRUE(record) << id.toStdString() << " " << store.Error().toStdString();
    EXPECT_EQ(record->cells.size(), 9u);
    EXPECT_EQ(record->failures.size(), 1u);
  }
  QSqlQuery orphans(store.Database());
  ASSERT_TRUE(orphans.exec(QStringLiteral(
                  "SELECT count(*) FROM records r WHERE (SELECT count(*) FROM record_cells c WHERE c.record_id = r.id) <> 9")) &&
              orphans.next());
  EXPECT_EQ(orphans.value(0).toInt(), 0);  // no half-written record
}

}  // namespace
}  // namespace records
