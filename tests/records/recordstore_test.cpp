/*
 * Tests RecordStore, the local SQLite outbox of finished records: a record reads back whole, the
 * oldest unsent comes first, repeats and inconsistent records are not stored, and unusable,
 * damaged, foreign, read-only or locked files are refused with a message. Records come from
 * MakeRecord. OtherConnection opens the same file apart from the store, the way another process
 * would, to count rows or to hold locks. RecordStoreRefuses runs one check over a table of BadFile
 * cases, each of which builds a bad path and names part of the message expected.
 */
#include "records/recordstore.h"

#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include "records/recordtables.h"
#include "records/schema.h"
#include "tests/records/recordmaker.h"
#include "tests/support/unprivileged.h"

namespace records {
namespace {

using testing::MakeRecord;

// An empty array stands for a file that cannot be read, which also lets the test compare a path
// that never existed before and after.
QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A plain connection of the test's own, as another process would have.
class OtherConnection {
 public:
  // The connection name gets a fresh UUID because Qt keeps connections in a table by name, and the
  // tests often have a store and one or more of these open on the same file at once.
  explicit OtherConnection(const QString& path)
      : m_name(QStringLiteral("other-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    db.open();
  }
  // The connection is closed before removeDatabase so that Qt does not warn that the connection is
  // still in use; a temporary OtherConnection therefore releases the file at the end of its
  // statement.
  ~OtherConnection() {
    QSqlDatabase::database(m_name).close();
    QSqlDatabase::removeDatabase(m_name);
  }
  bool Exec(const QString& statement) {
    QSqlQuery query(QSqlDatabase::database(m_name));
    return query.exec(statement);
  }
  // Returns -1 when the query fails, which no table can count, so an assertion on a missing table
  // fails.
  int Count(const QString& table) {
    QSqlQuery query(QSqlDatabase::database(m_name));
    return query.exec(QStringLiteral("SELECT count(*) FROM ") + table) && query.next() ? query.value(0).toInt() : -1;
  }

 private:
  QString m_name;
};

class RecordStoreTest : public ::testing::Test {
 protected:
  QString PathOf(const QString& name) const { return m_dir.filePath(name); }
  QTemporaryDir m_dir;
};

TEST_F(RecordStoreTest, RecordComesBackWhole) {
  const Record written = MakeRecord(2, 3, "SN-1", {{4, 9}}, 100);
  RecordStore store;
  ASSERT_TRUE(store.Open(PathOf("r.sqlite"))) << store.Error().toStdString();
  ASSERT_TRUE(store.Write(written)) << store.Error().toStdString();

  const std::optional<Record> read = store.Load(QString::fromStdString(written.id));
  ASSERT_TRUE(read) << store.Error().toStdString();
  EXPECT_EQ(read->serial, "SN-1");
  EXPECT_EQ(read->station, written.station);
  EXPECT_EQ(read->deviceId, written.deviceId);
  EXPECT_EQ(read->startMs, written.startMs);
  EXPECT_EQ(read->endMs, written.endMs);
  EXPECT_EQ(read->verdict, Verdict::Fail);
  EXPECT_EQ(read->ending, written.ending);
  EXPECT_EQ(read->limitsFingerprint, written.limitsFingerprint);
  ASSERT_EQ(read->failures.size(), written.failures.size());
  for (std::size_t i = 0; i < written.failures.size(); ++i) {
    // Row times 3 plus column is the cell's place in a 3-column layout, so each failure must come
    // back on the same cell.
    EXPECT_EQ(read->failures[i].row * 3 + read->failures[i].col, written.failures[i].row * 3 + written.failures[i].col);
    EXPECT_EQ(read->failures[i].channel, written.failures[i].channel);
    EXPECT_EQ(read->failures[i].reason, written.failures[i].reason);
  }
  // The test expects 6 cells for this record, one per cell of its 2 x 3 layout.
  ASSERT_EQ(read->cells.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(read->cells[i].verdict, written.cells[i].verdict);
    EXPECT_EQ(read->cells[i].low, written.cells[i].low);
    for (int k = 0; k < verdict::kChannels; ++k) {
      EXPECT_EQ(read->cells[i].channels[k].rest, written.cells[i].channels[k].rest);
      EXPECT_EQ(read->cells[i].channels[k].firstTouchMs, written.cells[i].channels[k].firstTouchMs);
    }
  }
}

TEST_F(RecordStoreTest, OutboxGivesOldestFirstAndARecordIsStoredOnce) {
  RecordStore store;
  ASSERT_TRUE(store.Open(PathOf("r.sqlite")));
  Record later = MakeRecord(1, 1, "LATER");
  Record earlier = MakeRecord(1, 1, "EARLIER");
  // The earlier record's endMs is set 1000 ms before the later one's, and it is written second, so
  // the outbox order must come from the end time and not from the order of writing.
  earlier.endMs = later.endMs - 1000;
  ASSERT_TRUE(store.Write(later));
  ASSERT_TRUE(store.Write(earlier));
  ASSERT_TRUE(store.Write(later));  // again, as after a lost acknowledgement
  // Writing the same record twice stores it once: 2 unsent, and 2 cell rows for two 1 x 1 records.
  EXPECT_EQ(store.UnsentCount(), 2);
  EXPECT_EQ(OtherConnection(PathOf("r.sqlite")).Count(QStringLiteral("record_cells")), 2);
  // The two records are expected to share one limit set, so it is stored once.
  EXPECT_EQ(OtherConnection(PathOf("r.sqlite")).Count(QStringLiteral("limit_sets")), 1);

  std::optional<Record> oldest = store.OldestUnsent();
  ASSERT_TRUE(oldest);
  EXPECT_EQ(oldest->serial, "EARLIER");
  // Marking a record sent is what moves the outbox on to the next record.
  store.MarkSent(oldest->id);
  oldest = store.OldestUnsent();
  ASSERT_TRUE(oldest);
  EXPECT_EQ(oldest->serial, "LATER");
  store.MarkSent(oldest->id);
  EXPECT_FALSE(store.OldestUnsent());
  EXPECT_EQ(store.UnsentCount(), 0);
}

// A record that names limits other than its own, or whose cells are not its layout's, would
// corrupt the limit set other records share: refused, nothing written.
TEST_F(RecordStoreTest, ARecordThatDoesNotHoldTogetherIsRefused) {
  RecordStore store;
  ASSERT_TRUE(store.Open(PathOf("r.sqlite")));
  const Record good = MakeRecord(2, 2, "GOOD");
  struct Case {
    const char* name;
    std::function<void(Record&)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"foreign fingerprint", [](Record& r) { r.limitsFingerprint = std::string(64, 'a'); }, "names limits"},
      {"limits changed after fingerprinting", [](Record& r) { r.cells[1].high[3] += 1; }, "names limits"},
      {"a cell short", [](Record& r) { r.cells.pop_back(); }, "3 cells for a layout of 2 x 2"},
      {"no layout", [](Record& r) { r.rows = 0; }, "layout of 0 x 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record spoilt = good;
    // The case name is added to the id so that each spoilt record differs from the others, and a
    // refusal cannot come from a repeated id.
    spoilt.id += c.name;
    c.spoil(spoilt);
    EXPECT_FALSE(store.Write(spoilt));
    EXPECT_TRUE(store.Error().contains(QLatin1String(c.message))) << store.Error().toStdString();
  }
  // Each refused record must have left nothing behind: no record and no limit set.
  EXPECT_EQ(OtherConnection(PathOf("r.sqlite")).Count(QStringLiteral("records")), 0);
  EXPECT_EQ(OtherConnection(PathOf("r.sqlite")).Count(QStringLiteral("limit_sets")), 0);
  // A good record still writes after four refusals, so a refusal leaves the store open and usable.
  EXPECT_TRUE(store.Write(good)) << store.Error().toStdString();
}

TEST_F(RecordStoreTest, FileUsesWriteAheadLogAndHasTheVersion) {
  {
    RecordStore store;
    ASSERT_TRUE(store.Open(PathOf("r.sqlite")));
    ASSERT_TRUE(store.Write(MakeRecord(1, 1, "A")));
  }
  OtherConnection other(PathOf("r.sqlite"));
  // The schema_version table holds one row after the store is first created.
  EXPECT_EQ(other.Count(QStringLiteral("schema_version")), 1);
  RecordStore again;  // opening again migrates nothing and keeps the record
  ASSERT_TRUE(again.Open(PathOf("r.sqlite")));
  EXPECT_EQ(again.UnsentCount(), 1);
  QString error;
  EXPECT_EQ(RecordTables::Version(again.Database(), error), Schema::kVersion);
  // SQLite keeps WAL mode in the file itself, so a new connection that asks for the mode reports
  // the store's choice.
  QSqlQuery journal(again.Database());
  ASSERT_TRUE(journal.exec(QStringLiteral("PRAGMA journal_mode")) && journal.next());
  EXPECT_EQ(journal.value(0).toString(), QStringLiteral("wal"));
}

struct BadFile {
  const char* name;
  // Each case builds its bad file in the given folder and returns the path to open.
  std::function<QString(const QString& dir)> make;  // returns the path to open
  const char* message;                             // part of the expected message
};

class RecordStoreRefuses : public ::testing::TestWithParam<BadFile> {};

// gtest calls PrintTo to show a parameter, so failures name the case and do not dump its bytes.
void PrintTo(const BadFile& c, std::ostream* out) { *out << c.name; }

QString WithRecord(const QString& path) {
  RecordStore store;
  store.Open(path);
  // Forty 3 x 3 records make the file large enough that the damage written at its middle lands in
  // table pages rather than in the header.
  for (int i = 0; i < 40; ++i) store.Write(MakeRecord(3, 3, "S" + std::to_string(i)));
  store.Close();
  return path;
}

TEST_P(RecordStoreRefuses, WithAClearMessageAndLeavesTheFileAlone) {
  QTemporaryDir dir;
  const QString path = GetParam().make(dir.path());
  // The file's bytes are taken before Open so the test can show that a refused Open changed
  // nothing.
  const QByteArray before = Bytes(path);
  RecordStore store;
  EXPECT_FALSE(store.Open(path));
  EXPECT_NE(store.Error().indexOf(QLatin1String(GetParam().message)), -1) << store.Error().toStdString();
  EXPECT_NE(store.Error().indexOf(path), -1) << store.Error().toStdString();
  // A store whose Open failed must refuse writes too, and write nothing to the path.
  EXPECT_FALSE(store.Write(MakeRecord(1, 1, "X")));
  EXPECT_EQ(Bytes(path), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RecordStoreRefuses,
    ::testing::Values(
        BadFile{"FolderIsAFile",
                [](const QString& dir) {
                  // A plain file takes the name the records file's folder would need, so the
                  // folder cannot be created.
                  QFile file(dir + "/plain");
                  file.open(QIODevice::WriteOnly);
                  return dir + "/plain/records.sqlite";
                },
                "cannot create the folder"},
        BadFile{"NotADatabase",
                [](const QString& dir) {
                  QFile file(dir + "/notes.sqlite");
                  file.open(QIODevice::WriteOnly);
                  // 500 lines of text make a file of some size that has no SQLite header.
                  file.write(QByteArray("serial,verdict\n").repeated(500));
                  return file.fileName();
                },
                "is not a records database"},
        BadFile{"Damaged",
                [](const QString& dir) {
                  const QString path = WithRecord(dir + "/damaged.sqlite");
                  QFile file(path);
                  file.open(QIODevice::ReadWrite);
                  file.seek(file.size() / 2);  // pages in the middle of the tables
                  file.write(QByteArray(4096, '\x5A'));
                  return path;
                },
                "damaged"},
        BadFile{"NewerSchema",
                [](const QString& dir) {
                  const QString path = WithRecord(dir + "/newer.sqlite");
                  // A version of 99 is newer than this program's, so the store must refuse the
                  // file and not downgrade it.
                  OtherConnection(path).Exec(QStringLiteral("UPDATE schema_version SET version = 99"));
                  return path;
                },
                "schema version 99 is newer"},
        BadFile{"AnotherProgramsDatabase",
                [](const QString& dir) {
                  const QString path = dir + "/other.sqlite";
                  // A valid SQLite file with a table of its own and no records tables stands for
                  // another program's database.
                  OtherConnection(path).Exec(QStringLiteral("CREATE TABLE accounts (id integer)"));
                  return path;
                },
                "another program"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST_F(RecordStoreTest, FolderWithoutWritePermissionIsRefused) {
  QDir(m_dir.path()).mkdir(QStringLiteral("locked"));
  // The folder can be read and entered but not written, so no file can be created in it.
  QFile::setPermissions(PathOf("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  QString error;
  ASSERT_TRUE(RunUnprivileged([&] {
    RecordStore store;
    EXPECT_FALSE(store.Open(PathOf("locked/records.sqlite")));
    error = store.Error();
  }));
  EXPECT_NE(error.indexOf(QLatin1String("cannot be opened")), -1) << error.toStdString();
  // The refusal must not have left an empty records file behind.
  EXPECT_FALSE(QFile::exists(PathOf("locked/records.sqlite")));
}

TEST_F(RecordStoreTest, ReadOnlyFileIsRefusedBeforeAnyWrite) {
  const QString path = PathOf("r.sqlite");
  {
    RecordStore store;
    ASSERT_TRUE(store.Open(path));
    ASSERT_TRUE(store.Write(MakeRecord(1, 1, "KEPT")));
  }
  // Only the owner's read bit remains, so the file exists and is valid but cannot be written.
  QFile::setPermissions(path, QFileDevice::ReadOwner);
  const QByteArray before = Bytes(path);
  QString error;
  ASSERT_TRUE(RunUnprivileged([&] {
    RecordStore store;
    EXPECT_FALSE(store.Open(path));
    error = store.Error();
  }));
  // "is not writable" for an operator; root without its override learns it from SQLite.
  EXPECT_TRUE(error.contains(QLatin1String("is not writable")) || error.contains(QLatin1String("readonly")))
      << error.toStdString();
  EXPECT_EQ(Bytes(path), before);
}

TEST_F(RecordStoreTest, OpeningAFileAnotherProgramHoldsSaysItIsLocked) {
  const QString path = PathOf("r.sqlite");
  {
    RecordStore store;
    ASSERT_TRUE(store.Open(path));
  }
  // Without the write-ahead log a writer keeps readers out, as an older copy of a tool might.
  OtherConnection other(path);
  // With the journal in DELETE mode, an exclusive transaction keeps readers out as well as
  // writers.
  ASSERT_TRUE(other.Exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
  ASSERT_TRUE(other.Exec(QStringLiteral("BEGIN EXCLUSIVE")));
  // The DELETE inside the exclusive transaction holds the file's lock while the store tries to
  // open it.
  ASSERT_TRUE(other.Exec(QStringLiteral("DELETE FROM limit_sets")));
  RecordStore store;
  EXPECT_FALSE(store.Open(path));
  EXPECT_NE(store.Error().indexOf(QLatin1String("is locked by another program")), -1) << store.Error().toStdString();
  other.Exec(QStringLiteral("ROLLBACK"));
  // Once the other connection rolls back, the same store opens the file, so a lock refusal is not
  // kept for good.
  EXPECT_TRUE(store.Open(path)) << store.Error().toStdString();
}

TEST_F(RecordStoreTest, LockedByAnotherWriterFailsClearlyAndWritesLaterWithoutLoss) {
  RecordStore store;
  ASSERT_TRUE(store.Open(PathOf("r.sqlite")));
  ASSERT_TRUE(store.Write(MakeRecord(1, 1, "BEFORE")));
  {
    OtherConnection other(PathOf("r.sqlite"));
    // In WAL mode an exclusive transaction blocks other writers but not readers, so the store's
    // write is what must fail.
    ASSERT_TRUE(other.Exec(QStringLiteral("BEGIN EXCLUSIVE")));
    EXPECT_FALSE(store.Write(MakeRecord(1, 1, "DURING")));
    EXPECT_NE(store.Error().indexOf(QLatin1String("locked")), -1) << store.Error().toStdString();
    other.Exec(QStringLiteral("ROLLBACK"));
  }
  const Record during = MakeRecord(1, 1, "DURING");
  ASSERT_TRUE(store.Write(during)) << store.Error().toStdString();
  // Two unsent means BEFORE and the second DURING; the failed write left nothing behind.
  EXPECT_EQ(store.UnsentCount(), 2);
  EXPECT_TRUE(store.Load(QString::fromStdString(during.id)));
}

}  // namespace
}  // namespace records
