/*
 * Runs Uploader against a test PostgreSQL server from ServerFixture. Its outbox is an in-memory
 * VectorOutbox reached through views or, in the last test, the station's RecordStore file, and
 * StatusLog collects every UploadStatus it reports from its thread. The tests stop and restart the
 * server, hook the outbox's marking step, make the outbox fail and give wrong passwords or an
 * empty socket folder. They then check that records are marked only after the server committed
 * them, arrive once each, oldest first, and stay counted while they cannot go. Errors must stay on
 * one line without the password. Each uploader runs between Start and Stop or StopAfterDraining,
 * and Wake makes it look at the outbox again.
 */
#include "records/uploader.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <atomic>
#include <mutex>

#include "records/recordjson.h"
#include "records/recordstore.h"
#include "records/recordtables.h"
#include "records/serverstore.h"
#include "tests/records/samplerecords.h"
#include "tests/records/serverfixture.h"
#include "tests/records/vectoroutbox.h"
#include "tests/support/waituntil.h"

namespace records {
namespace {

using namespace std::chrono_literals;

// The test keeps the outbox to look into it.
Uploader::OutboxOpener Kept(VectorOutbox& outbox) {
  // Each call wraps the same VectorOutbox in a new OutboxView the uploader owns, so the test can
  // still read Marks and UnsentCount. Opening never fails, so the error argument is left
  // untouched. The outbox is captured by reference and must outlive the uploader.
  return [&outbox](QString&) -> std::unique_ptr<Outbox> { return std::make_unique<OutboxView>(outbox); };
}

// Short timings let a test see several retries within a second: the first retry after 50 ms, later
// ones at most 400 ms apart, and an idle check every 200 ms.
const Uploader::Timing kQuick{.firstRetry = 50ms, .longestRetry = 400ms, .idleCheck = 200ms};

// Every status an uploader reported, from its thread.
class StatusLog {
 public:
  // The callback runs on the uploader's thread, so each push holds the mutex. It captures this, so
  // the log must outlive every uploader given the callback.
  Uploader::StatusCallback Callback() {
    return [this](const UploadStatus& status) {
      const std::lock_guard lock(mutex_);
      statuses_.push_back(status);
    };
  }
  // Returns a copy of the latest status taken under the lock, or nullopt before the first report.
  std::optional<UploadStatus> Last() const {
    const std::lock_guard lock(mutex_);
    if (statuses_.empty()) return std::nullopt;
    return statuses_.back();
  }
  // Scans every status reported so far, while holding the lock, for one that matches.
  bool Any(const std::function<bool(const UploadStatus&)>& match) const {
    const std::lock_guard lock(mutex_);
    return std::any_of(statuses_.begin(), statuses_.end(), match);
  }

 private:
  // Mutable so the const readers can still lock it.
  mutable std::mutex mutex_;
  std::vector<UploadStatus> statuses_;
};

// Fixture whose SetUp requires an owner login to the running server to succeed before it adds
// stations line_a and line_b with their passwords.
class UploaderTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    // A fatal failure in the base setup leaves no server to work with, so the rest is skipped.
    if (HasFatalFailure()) return;
    ServerStore owner(Url(QLatin1String(kOwner)), QString::fromLatin1(kOwnerPassword));
    ASSERT_TRUE(owner.Open()) << owner.LastError().toStdString();
    AddStation(QStringLiteral("line_a"), QStringLiteral("a-pw-1"));
    AddStation(QStringLiteral("line_b"), QStringLiteral("b-pw-2"));
  }

  // Adds records from `from` up to but not including `to`, in that order, which is the order Ids
  // lists them.
  static void Fill(VectorOutbox& outbox, const std::string& station, int from, int to) {
    for (int i = from; i < to; ++i) outbox.Add(SampleRecord(i, station));
  }

  // Number of rows the server holds for the station in records.
  int OnServer(const std::string& station) {
    return Count(QStringLiteral("SELECT count(*) FROM records WHERE station = '%1'").arg(QString::fromStdString(station)));
  }
};

TEST_F(UploaderTest, ForwardsOldestFirstMarkingOnlyWhatTheServerCommittedAndNeverDoubles) {
  VectorOutbox outbox;
  Fill(outbox, "line_a", 0, 12);
  std::mutex mutex;
  std::vector<std::string> markedBeforeCommit;
  // Runs just before each mark. It counts the record through a separate session on the records
  // database, so any count other than 1 means the outbox was marked before the server committed.
  outbox.beforeMarkSent = [&](const std::string& id) {
    // Another session must see it: committed, not merely sent.
    const std::optional<QVariant> seen = server.Value(
        QStringLiteral("SELECT count(*) FROM records WHERE id = '%1'").arg(QString::fromStdString(id)),
        QStringLiteral("records"));
    if (!seen || seen->toInt() != 1) {
      const std::lock_guard lock(mutex);
      markedBeforeCommit.push_back(id);
    }
  };
  // The station stops between the server's commit and marking record 5: it is sent again.
  outbox.forgetMarkOf = SampleRecord(5, "line_a").id;
  StatusLog log;
  Uploader uploader(Kept(outbox), Url(QStringLiteral("line_a")), QStringLiteral("a-pw-1"), log.Callback(), kQuick);
  uploader.Start();
  // Done once every record is marked; on timeout the last reported error is printed.
  ASSERT_TRUE(WaitUntil([&] { return outbox.UnsentCount() == 0; }, 30s)) << log.Last().value_or(UploadStatus{}).lastError.toStdString();
  uploader.Stop();

  // Marks must equal Ids, so every record ends up marked, in outbox order.
  EXPECT_EQ(outbox.Marks(), outbox.Ids());
  EXPECT_TRUE(markedBeforeCommit.empty());
  // Still 12 rows although record 5 was sent twice: the repeat must add nothing.
  EXPECT_EQ(OnServer("line_a"), 12);
  // The test expects four cells for each sample record: 12 × 4 = 48 rows.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM record_cells")), 12 * 4);
  // Finally nothing waits and there is no error.
  EXPECT_EQ(log.Last(), (UploadStatus{0, QString()}));
}

TEST_F(UploaderTest, KeepsRecordsWhileTheServerIsDownAndForwardsThemAllInOrderWhenItIsBack) {
  VectorOutbox outbox;
  Fill(outbox, "line_a", 0, 30);
  std::atomic<int> marks{0};
  std::atomic<bool> stopped{false};
  outbox.beforeMarkSent = [&](const std::string&) {
    // The tenth mark stops the server from the uploader's thread. Records 0 to 9 are marked and 20
    // remain.
    if (++marks == 10) stopped = server.Stop();
  };
  StatusLog log;
  Uploader uploader(Kept(outbox), Url(QStringLiteral("line_a")), QStringLiteral("a-pw-1"), log.Callback(), kQuick);
  uploader.Start();
  ASSERT_TRUE(WaitUntil([&] { return stopped.load(); }, 30s)) << server.Error().toStdString();
  // The station goes on testing while the server is away.
  Fill(outbox, "line_a", 30, 40);
  uploader.Wake();
  // 30 waiting is the 20 left over plus the 10 added while the server is down, reported together
  // with an error.
  ASSERT_TRUE(WaitUntil([&] { return log.Any([](const UploadStatus& s) { return s.waiting == 30 && !s.lastError.isEmpty(); }); }, 30s));
  // Leaves time for a few retries, none of which may mark anything.
  RunEventsFor(500ms);
  EXPECT_EQ(outbox.Marks().size(), 10u);
  EXPECT_EQ(outbox.UnsentCount(), 30);

  ASSERT_TRUE(server.Start()) << server.Error().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return outbox.UnsentCount() == 0; }, 60s)) << log.Last().value_or(UploadStatus{}).lastError.toStdString();
  uploader.Stop();
  // After the restart every record is marked, in order, and the server holds all 40.
  EXPECT_EQ(outbox.Marks(), outbox.Ids());
  EXPECT_EQ(OnServer("line_a"), 40);
  EXPECT_EQ(log.Last(), (UploadStatus{0, QString()}));
}

TEST_F(UploaderTest, TwoStationsForwardIntoOneServerAtOnce) {
  VectorOutbox outboxA;
  VectorOutbox outboxB;
  Fill(outboxA, "line_a", 0, 40);
  // Numbering from 1000 keeps line_b's records apart from line_a's 0 to 39.
  Fill(outboxB, "line_b", 1000, 1040);
  StatusLog logA;
  StatusLog logB;
  Uploader a(Kept(outboxA), Url(QStringLiteral("line_a")), QStringLiteral("a-pw-1"), logA.Callback(), kQuick);
  Uploader b(Kept(outboxB), Url(QStringLiteral("line_b")), QStringLiteral("b-pw-2"), logB.Callback(), kQuick);
  // Both start before either is waited on, so the two sessions write at the same time.
  a.Start();
  b.Start();
  ASSERT_TRUE(WaitUntil([&] { return outboxA.UnsentCount() == 0 && outboxB.UnsentCount() == 0; }, 60s))
      << logA.Last().value_or(UploadStatus{}).lastError.toStdString() << " / "
      << logB.Last().value_or(UploadStatus{}).lastError.toStdString();
  a.Stop();
  b.Stop();
  EXPECT_EQ(outboxA.Marks(), outboxA.Ids());
  EXPECT_EQ(outboxB.Marks(), outboxB.Ids());
  EXPECT_EQ(OnServer("line_a"), 40);
  EXPECT_EQ(OnServer("line_b"), 40);
  // Both used the one limit set.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM limit_sets")), 1);
}

struct UnreachableCase {
  const char* name;
  bool refusedLogin;  // false: no server at the address at all
  const char* saying;
};

// Parameterised on UploaderTest, so each case still gets the running server and both stations.
class UploaderCannotForward : public UploaderTest, public ::testing::WithParamInterface<UnreachableCase> {};

TEST_P(UploaderCannotForward, SaysWhyAndHowManyWaitAndKeepsThemAll) {
  const UnreachableCase& c = GetParam();
  QTemporaryDir nowhere;
  ServerUrl url = Url(QStringLiteral("line_a"));
  // For NoServerThere the URL points at a socket folder inside an empty temporary directory where
  // nothing listens. RefusedLogin keeps the real address and fails on the password.
  if (!c.refusedLogin) {
    QString error;
    url = *ServerUrl::Parse(QStringLiteral("postgresql://line_a@/records?host=%1").arg(nowhere.path()), &error);
  }
  VectorOutbox outbox;
  Fill(outbox, "line_a", 0, 5);
  StatusLog log;
  // The wrong password ends in 4e1d, so its tail leaking into any status can be spotted.
  Uploader uploader(Kept(outbox), url, QStringLiteral("not-the-pw-4e1d"), log.Callback(), kQuick);
  uploader.Start();
  // Waits, with WaitUntil's default timeout, for the first status.
  ASSERT_TRUE(WaitUntil([&] { return log.Last().has_value(); }));
  // A few retries later nothing has changed.
  RunEventsFor(600ms);
  uploader.Stop();
  const UploadStatus last = log.Last().value();
  EXPECT_EQ(last.waiting, 5);
  EXPECT_TRUE(last.lastError.contains(QString::fromUtf8(c.saying))) << last.lastError.toStdString();
  EXPECT_FALSE(last.lastError.contains(QLatin1Char('\n'))) << "one line for the status bar";
  // Checked over every status reported, not only the last one.
  EXPECT_FALSE(log.Any([](const UploadStatus& s) { return s.lastError.contains(QStringLiteral("4e1d")); }));
  // Nothing may be marked or reach the server.
  EXPECT_TRUE(outbox.Marks().empty());
  EXPECT_EQ(OnServer("line_a"), 0);
}

// RefusedLogin expects the server's wording for a bad password, NoServerThere the wording for a
// failed connection.
INSTANTIATE_TEST_SUITE_P(Faults, UploaderCannotForward,
                         ::testing::Values(UnreachableCase{"RefusedLogin", true, "password authentication failed"},
                                           UnreachableCase{"NoServerThere", false, "cannot connect"}),
                         [](const auto& info) { return std::string(info.param.name); });

// While the uploader waits out a long back-off, the records added meanwhile are counted at
// once: the operator is never told fewer wait than do.
TEST_F(UploaderTest, RecordsAddedDuringABackOffAreCountedAtOnce) {
  // With the server stopped first, the very first attempt fails and the one-hour back-off begins.
  ASSERT_TRUE(server.Stop()) << server.Error().toStdString();
  VectorOutbox outbox;
  Fill(outbox, "line_a", 0, 2);
  StatusLog log;
  Uploader uploader(Kept(outbox), Url(QStringLiteral("line_a")), QStringLiteral("a-pw-1"), log.Callback(),
                    {.firstRetry = 1h, .longestRetry = 1h, .idleCheck = 1h});
  uploader.Start();
  ASSERT_TRUE(WaitUntil([&] { return log.Last().has_value(); }));
  EXPECT_EQ(log.Last()->waiting, 2);
  Fill(outbox, "line_a", 2, 5);
  uploader.Wake();
  // During the back-off, Wake must raise the count from 2 to 5 within 5 s while the error remains.
  EXPECT_TRUE(WaitUntil([&] { return log.Last()->waiting == 5; }, 5s)) << log.Last()->waiting;
  EXPECT_FALSE(log.Last()->lastError.isEmpty());
  uploader.Stop();
}

// A station file that fails (locked, damaged) is a fault the uploader names, never an empty
// outbox: the count stays, and once the file answers again everything goes.
TEST_F(UploaderTest, AFailingOutboxIsAFaultNotAnEmptyOne) {
  VectorOutbox outbox;
  Fill(outbox, "line_a", 0, 2);
  StatusLog log;
  Uploader uploader(Kept(outbox), Url(QStringLiteral("line_a")), QStringLiteral("a-pw-1"), log.Callback(), kQuick);
  uploader.Start();
  ASSERT_TRUE(WaitUntil([&] { return outbox.UnsentCount() == 0; }, 20s));
  // From here on the outbox fails with this message.
  outbox.SetFailure("records file busy: database is locked");
  Fill(outbox, "line_a", 2, 5);
  uploader.Wake();
  // The status must carry the outbox's own message as its error.
  EXPECT_TRUE(WaitUntil([&] { return log.Last()->lastError == QStringLiteral("records file busy: database is locked"); }, 10s))
      << log.Last()->lastError.toStdString();
  EXPECT_EQ(log.Last()->waiting, 0);  // the last count the file gave
  // An empty failure clears the fault. The three new records then go, and the status returns to
  // nothing waiting and no error.
  outbox.SetFailure({});
  EXPECT_TRUE(WaitUntil([&] { return outbox.UnsentCount() == 0 && log.Last() == UploadStatus{0, QString()}; }, 20s));
  uploader.Stop();
  EXPECT_EQ(OnServer("line_a"), 5);
}

// At closing, what waits goes while the server takes it; with the server away the stop does
// not wait for it.
TEST_F(UploaderTest, StoppingAfterDrainingForwardsWhatWaitsButNeverWaitsForAnAbsentServer) {
  VectorOutbox outbox;
  StatusLog log;
  Uploader uploader(Kept(outbox), Url(QStringLiteral("line_a")), QStringLiteral("a-pw-1"), log.Callback(),
                    {.firstRetry = 1h, .longestRetry = 1h, .idleCheck = 1h});
  uploader.Start();
  ASSERT_TRUE(WaitUntil([&] { return log.Last().has_value(); }));
  Fill(outbox, "line_a", 0, 3);  // added with nobody waking the uploader: only the drain sends them
  // The drain may take up to 10 s and must return with all three records on the server.
  uploader.StopAfterDraining(10s);
  EXPECT_EQ(outbox.UnsentCount(), 0);
  EXPECT_EQ(OnServer("line_a"), 3);

  ASSERT_TRUE(server.Stop()) << server.Error().toStdString();
  // A second uploader on the same outbox, this time with the server stopped.
  Uploader away(Kept(outbox), Url(QStringLiteral("line_a")), QStringLiteral("a-pw-1"), log.Callback(),
                {.firstRetry = 1h, .longestRetry = 1h, .idleCheck = 1h});
  away.Start();
  // Waits for it to report the failed connection before a record is added.
  ASSERT_TRUE(WaitUntil([&] { return !log.Last()->lastError.isEmpty(); }));
  Fill(outbox, "line_a", 3, 4);
  QElapsedTimer stopping;
  stopping.start();
  // Even with a one-hour drain limit, the stop returns in under 20 s and leaves the one new record
  // unsent.
  away.StopAfterDraining(1h);
  EXPECT_LT(stopping.elapsed(), 20000);
  EXPECT_EQ(outbox.UnsentCount(), 1);
}

TEST_F(UploaderTest, ARecordAddedWhileIdleGoesAtOnceWhenWoken) {
  VectorOutbox outbox;
  StatusLog log;
  Uploader uploader(Kept(outbox), Url(QStringLiteral("line_a")), QStringLiteral("a-pw-1"), log.Callback(),
                    {.firstRetry = 50ms, .longestRetry = 400ms, .idleCheck = 1h});
  uploader.Start();
  ASSERT_TRUE(WaitUntil([&] { return log.Last().has_value(); }));
  outbox.Add(SampleRecord(1, "line_a"));
  uploader.Wake();
  EXPECT_TRUE(WaitUntil([&] { return outbox.UnsentCount() == 0; }, 20s));
  uploader.Stop();
  EXPECT_EQ(OnServer("line_a"), 1);
}


// The station's own file as the outbox, written by the test while the uploader reads it on its
// thread, across a server outage; the server ends up with the very records the file holds.
TEST_F(UploaderTest, ForwardsTheStationsRecordsFileWhileItGrowsAndTheServerComesAndGoes) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("records.sqlite"));
  RecordStore station;
  ASSERT_TRUE(station.Open(path)) << station.Error().toStdString();
  std::vector<Record> written;
  const auto write = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      // Every record is also kept in written so it can be compared later with what the server
      // holds.
      written.push_back(SampleRecord(i, "line_a", 3, 3));
      ASSERT_TRUE(station.Write(written.back())) << station.Error().toStdString();
    }
  };
  write(0, 10);
  // The file cannot be opened at first: the uploader says so and tries again.
  std::atomic<int> attempts{0};
  // The opener fails on the first two calls, writing an error and returning null, and opens the
  // real file from the third call on.
  const Uploader::OutboxOpener openFile = [&](QString& error) -> std::unique_ptr<Outbox> {
    if (++attempts < 3) {
      error = QStringLiteral("records file busy");
      return nullptr;
    }
    auto store = std::make_unique<RecordStore>();
    // On success the uploader owns the store; a failed open reports the store's own error.
    if (store->Open(path)) return store;
    error = store->Error();
    return nullptr;
  };
  StatusLog log;
  Uploader uploader(openFile, Url(QStringLiteral("line_a")), QStringLiteral("a-pw-1"), log.Callback(), kQuick);
  uploader.Start();
  ASSERT_TRUE(WaitUntil([&] { return station.UnsentCount() == 0; }, 30s))
      << log.Last().value_or(UploadStatus{}).lastError.toStdString();
  // The opening failure must have shown up as a status on its own.
  EXPECT_TRUE(log.Any([](const UploadStatus& s) { return s.lastError == QStringLiteral("records file busy"); }));

  ASSERT_TRUE(server.Stop()) << server.Error().toStdString();
  write(10, 20);
  uploader.Wake();
  // 10 waiting are records 10 to 19, written while the server is down.
  ASSERT_TRUE(WaitUntil([&] { return log.Any([](const UploadStatus& s) { return s.waiting == 10 && !s.lastError.isEmpty(); }); }, 30s));
  ASSERT_TRUE(server.Start()) << server.Error().toStdString();
  // Five more records after the restart make 25 in all.
  write(20, 25);
  uploader.Wake();
  ASSERT_TRUE(WaitUntil([&] { return station.UnsentCount() == 0; }, 60s))
      << log.Last().value_or(UploadStatus{}).lastError.toStdString();
  uploader.Stop();

  EXPECT_EQ(OnServer("line_a"), 25);
  // Each written record is loaded back from the server and must give the same RecordJson as the
  // original.
  ASSERT_TRUE(server.Use(QStringLiteral("records"), [&](QSqlDatabase& db) {
    for (const Record& record : written) {
      QString error;
      const std::optional<Record> there = RecordTables::Load(db, QString::fromStdString(record.id), error);
      ASSERT_TRUE(there) << record.id << ": " << error.toStdString();
      EXPECT_EQ(RecordJson::FromRecord(*there, true), RecordJson::FromRecord(record, true)) << record.id;
    }
  })) << server.Error().toStdString();
  // Oldest first: the file's sent times follow the records' end times.
  QSqlQuery sent(station.Database());
  // In end_ms order, sent_at_ms must never decrease; previous starts at 0.
  ASSERT_TRUE(sent.exec(QStringLiteral("SELECT sent_at_ms FROM records ORDER BY end_ms")));
  qint64 previous = 0;
  while (sent.next()) {
    EXPECT_GE(sent.value(0).toLongLong(), previous);
    previous = sent.value(0).toLongLong();
  }
}

}  // namespace
}  // namespace records
