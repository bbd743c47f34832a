/*
 * Tests that the Recorder turns the board identity, serials and sweep cycles it is fed into
 * finished records, stored in an SQLite file and, when a folder is set, as JSON files. Each test
 * drives the shared SyntheticPanel through RunPanel and watches the status: serial, waiting, fault
 * and lastVerdict. Three tests make the store unwritable in turn: a file where the folder should
 * be, an exclusive SQLite lock, and a file-size limit. They check that records wait and are all
 * written once the obstacle goes. Each test calls Close before RecordStore reads the file back.
 */
#include "records/recorder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <atomic>
#include <csignal>
#include <sys/resource.h>

#include "records/recordstore.h"
#include "tests/records/syntheticpanel.h"
#include "tests/support/waituntil.h"

namespace records {
namespace {

using testing::SyntheticPanel;

class RecorderTest : public ::testing::Test {
 protected:
  // The station "bench-3" set here is what the JSON check in the first test expects to find in
  // every file.
  RecordSettings Settings(const QString& file) const {
    RecordSettings settings;
    settings.recordsFile = file;
    settings.station = QStringLiteral("bench-3");
    settings.serialPattern = RecordSettings::DefaultSerialPattern();
    return settings;
  }

  // One panel placed, swept and removed.
  void RunPanel(Recorder& recorder, SyntheticPanel& panel, const QString& serial) {
    // An empty serial skips OnSerial, so the panel keeps the serial set earlier; the first test
    // relies on this to give its second panel SN-2.
    if (!serial.isEmpty()) recorder.OnSerial(serial);
    // Ten cycles with the panel placed and no channel touched, then one cycle per channel index,
    // then five with the panel removed; the removal is what finishes the record.
    for (int i = 0; i < 10; ++i) recorder.OnCycle(panel.Cycle(true));
    for (int i = 0; i < panel.Cells() * verdict::kChannels; ++i) recorder.OnCycle(panel.Cycle(true, i));
    for (int i = 0; i < 5; ++i) recorder.OnCycle(panel.Cycle(false));
  }

  // Answers -1 when the store cannot be opened, so a failed open never matches an expected count.
  int StoredCount(const QString& file) {
    RecordStore store;
    return store.Open(file) ? store.UnsentCount() : -1;
  }

  QTemporaryDir dir;
  // A one-row, one-column panel shared by the tests of a case; the first test marks a channel open
  // on it between panels.
  SyntheticPanel panel{1, 1};
};

TEST_F(RecorderTest, FinishedPanelsReachTheFileAndTheJsonFolder) {
  RecordSettings settings = Settings(dir.filePath("records.sqlite"));
  settings.jsonDirectory = dir.filePath("json");
  Recorder recorder(settings);
  std::vector<RecorderStatus> statuses;
  std::mutex statusMutex;
  QObject::connect(&recorder, &Recorder::StatusChanged, [&](const RecorderStatus& status) {
    const std::lock_guard lock(statusMutex);
    statuses.push_back(status);
  });
  // The board is identified before any panel, so both records carry its identity.
  recorder.OnBoardIdentified({"DEV-1", "single", "1.0"});
  RunPanel(recorder, panel, QStringLiteral("SN-1"));
  // A serial given between panels shows in the status at once, before any cycle of the next panel.
  recorder.OnSerial(QStringLiteral("SN-2"));
  EXPECT_EQ(recorder.Status().serial, QStringLiteral("SN-2"));
  // With this channel reading open, the second panel (SN-2) is judged FAIL and the first stays a
  // pass.
  panel.open = {{0, 3}};
  RunPanel(recorder, panel, {});
  recorder.Close();

  EXPECT_EQ(StoredCount(settings.recordsFile), 2);
  const QStringList files = QDir(settings.jsonDirectory).entryList({QStringLiteral("*.json")}, QDir::Files);
  ASSERT_EQ(files.size(), 2);
  int failing = 0;
  for (const QString& name : files) {
    QFile file(QDir(settings.jsonDirectory).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    // Each JSON file is named after the id inside it.
    EXPECT_EQ(object.value("id").toString() + ".json", name);
    EXPECT_EQ(object.value("station").toString(), "bench-3");
    if (object.value("serial").toString() == "SN-2") {
      ++failing;
      EXPECT_EQ(object.value("verdict").toString(), "FAIL");
    }
  }
  EXPECT_EQ(failing, 1);
  EXPECT_EQ(recorder.Status().lastVerdict, Verdict::Fail);
  EXPECT_EQ(recorder.Status().waiting, 0);
  // After Close, no partial .tmp files or hidden files are left in the folder.
  EXPECT_TRUE(QDir(settings.jsonDirectory).entryList({QStringLiteral("*.tmp"), QStringLiteral(".*")}, QDir::Files).isEmpty());
}

TEST_F(RecorderTest, RecordsWaitWhileTheFolderCannotBeMadeAndAreWrittenOnceItCan) {
  // A plain file named "station" makes the folder station/ impossible to create, so the store
  // cannot be opened.
  QFile blocker(dir.filePath("station"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString file = dir.filePath("station/records.sqlite");
  // A 20 ms retry lets the waits below see the status change quickly.
  Recorder recorder(Settings(file), {.retryMs = 20, .closeGraceMs = 5000});
  for (int i = 0; i < 3; ++i) RunPanel(recorder, panel, QStringLiteral("SN-%1").arg(i));
  ASSERT_TRUE(WaitUntil([&] { return recorder.Status().waiting == 3 && !recorder.Status().fault.isEmpty(); }));
  EXPECT_NE(recorder.Status().fault.indexOf(QLatin1String("cannot create the folder")), -1)
      << recorder.Status().fault.toStdString();

  // Once the blocker is gone, a later retry can create the folder, and all three held records go
  // in.
  ASSERT_TRUE(QFile::remove(dir.filePath("station")));
  ASSERT_TRUE(WaitUntil([&] { return recorder.Status().waiting == 0; }));
  EXPECT_TRUE(recorder.Status().fault.isEmpty());
  recorder.Close();
  EXPECT_EQ(StoredCount(file), 3);
}

TEST_F(RecorderTest, ALockedFileHoldsRecordsBackAndLosesNone) {
  const QString file = dir.filePath("records.sqlite");
  Recorder recorder(Settings(file), {.retryMs = 20, .closeGraceMs = 5000});
  RunPanel(recorder, panel, QStringLiteral("FIRST"));
  ASSERT_TRUE(WaitUntil([&] { return recorder.Status().lastVerdict.has_value(); }));

  // A unique connection name keeps this second connection apart from any other in the process.
  const QString name = QUuid::createUuid().toString();
  {
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    other.setDatabaseName(file);
    ASSERT_TRUE(other.open());
    QSqlQuery lock(other);
    // An exclusive transaction on another connection keeps the recorder's writes out until it
    // ends, so the two HELD panels must wait.
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    for (int i = 0; i < 2; ++i) RunPanel(recorder, panel, QStringLiteral("HELD-%1").arg(i));
    ASSERT_TRUE(WaitUntil([&] { return recorder.Status().fault.contains(QLatin1String("locked")); }))
        << recorder.Status().fault.toStdString();
    EXPECT_EQ(recorder.Status().waiting, 2);
    // The rollback releases the lock; the held records are then written by a retry, giving three
    // in all.
    lock.exec(QStringLiteral("ROLLBACK"));
    other.close();
  }
  // The connection is removed only after the block has destroyed every QSqlDatabase and QSqlQuery
  // that used it.
  QSqlDatabase::removeDatabase(name);
  recorder.Close();
  EXPECT_EQ(StoredCount(file), 3);
}

// A disk that takes no more bytes: the file may not grow past what it has (the limit a full
// disk sets). The records wait, the status says so, and once the disk has room they are all
// written and the file is whole.
TEST_F(RecorderTest, AFullDiskHoldsRecordsBackAndLosesNone) {
  const QString file = dir.filePath("records.sqlite");
  Recorder recorder(Settings(file), {.retryMs = 20, .closeGraceMs = 5000});
  RunPanel(recorder, panel, QStringLiteral("FIRST"));
  ASSERT_TRUE(WaitUntil([&] { return recorder.Status().lastVerdict.has_value(); }));

  std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails instead of killing us
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit full = saved;
  // 4096 bytes caps the size of any file this process writes, so the records file cannot grow to
  // take the HELD records.
  full.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  for (int i = 0; i < 2; ++i) RunPanel(recorder, panel, QStringLiteral("HELD-%1").arg(i));
  const bool faultShown = WaitUntil([&] { return recorder.Status().waiting == 2 && !recorder.Status().fault.isEmpty(); });
  // The limit is restored before the assertion, so a failed wait cannot leave the cap in place for
  // later tests.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  ASSERT_TRUE(faultShown) << recorder.Status().fault.toStdString();

  EXPECT_TRUE(WaitUntil([&] { return recorder.Status().waiting == 0 && recorder.Status().fault.isEmpty(); }))
      << recorder.Status().fault.toStdString();
  recorder.Close();
  EXPECT_EQ(StoredCount(file), 3);
  const QString name = QUuid::createUuid().toString();
  {
    QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    check.setDatabaseName(file);
    ASSERT_TRUE(check.open());
    QSqlQuery integrity(check);
    // The integrity check shows that the failed writes left the file undamaged.
    ASSERT_TRUE(integrity.exec(QStringLiteral("PRAGMA integrity_check")) && integrity.next());
    EXPECT_EQ(integrity.value(0).toString(), QStringLiteral("ok"));
  }
  QSqlDatabase::removeDatabase(name);
}

TEST_F(RecorderTest, CloseEndsTheOpenTestAndListsWhatCouldNotBeWritten) {
  QFile blocker(dir.filePath("station"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // A 100 ms grace with a folder that cannot be made means Close gives up and reports what is
  // still unwritten.
  Recorder recorder(Settings(dir.filePath("station/records.sqlite")), {.retryMs = 10, .closeGraceMs = 100});
  recorder.OnSerial(QStringLiteral("SN-LAST"));
  // The panel is placed but never swept or removed, so its test is still open when Close runs;
  // Close ends it as PROGRAM_CLOSED and prints it to stderr.
  for (int i = 0; i < 12; ++i) recorder.OnCycle(panel.Cycle(true));
  ::testing::internal::CaptureStderr();
  recorder.Close();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("1 record(s) could not be written"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\"serial\":\"SN-LAST\""), std::string::npos) << printed;
  EXPECT_NE(printed.find("\"ending\":\"PROGRAM_CLOSED\""), std::string::npos) << printed;
}

TEST_F(RecorderTest, NoRecordsMeansNothingIsWritten) {
  RecordSettings settings = Settings(dir.filePath("records.sqlite"));
  // With recording disabled, running a whole panel must not even create the file.
  settings.enabled = false;
  Recorder recorder(settings);
  RunPanel(recorder, panel, QStringLiteral("SN-1"));
  recorder.Close();
  EXPECT_FALSE(QFile::exists(settings.recordsFile));
}

}  // namespace
}  // namespace records
