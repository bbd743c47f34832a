/*
 * Checks RecordQuery's yield, Pareto, histogram, capability, history and station answers against
 * hand-worked numbers, once on an SQLite file and once on a scratch PostgreSQL server. Each case
 * migrates an empty store, writes hand-built records through RecordTables::Insert and compares the
 * answers. Several cases drop record_rests and channel_sums and set the schema version to 1. This
 * shows that answers read from the records alone match answers read from the kept sums, and that
 * migrating back keeps both. All times are local to a zone eight hours off UTC, so period
 * boundaries that fall at local midnight or at shift changes are really tested.
 */
#include "records/recordquery.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cmath>
#include <memory>

#include "bench/recordgenerator.h"
#include "records/cellblob.h"
#include "records/recordtables.h"
#include "records/schema.h"
#include "tests/support/scratchpostgres.h"

namespace records {
namespace {

// Periods are cut in local time: a zone eight hours off UTC shows it.
const bool kZoneSet = [] {
  // The lambda runs during static initialisation, before any test, so every local-time conversion
  // in the process uses this zone.
  qputenv("TZ", "Asia/Shanghai");
  return true;
}();

const QTimeZone kZone("Asia/Shanghai");

// Turns a day and time in March 2026, in the fixed zone, into epoch milliseconds; for example,
// Local(2, 0) is 16:00 UTC on the first.
std::int64_t Local(int day, int hour, int minute = 0) {
  return QDateTime(QDate(2026, 3, day), QTime(hour, minute), kZone).toMSecsSinceEpoch();
}

// A 1 x 2 panel; every channel rests at 100 against limits 90..120 (or `low`..120); channel 31 of
// each cell is masked (not judged).
Record Panel(const std::string& serial, Verdict verdict, std::int64_t endMs, std::vector<Failure> failures = {},
             int low = 90) {
  // A counter shared by all calls gives each record a distinct id (rec-1, rec-2, …), so records
  // from any mix of helpers can share a store.
  static int next = 0;
  Record record;
  record.id = "rec-" + std::to_string(++next);
  record.serial = serial;
  record.station = "line-1";
  record.deviceId = "DEV";
  record.model = "expansion";
  record.firmware = "1";
  record.rows = 1;
  record.cols = 2;
  record.startMs = endMs - 5000;
  record.endMs = endMs;
  record.verdict = verdict;
  for (int col = 0; col < 2; ++col) {
    CellResult cell;
    cell.col = col;
    cell.verdict = verdict::CELL_PASS;
    cell.low.fill(static_cast<std::uint16_t>(low));
    cell.high.fill(120);
    cell.reference.fill(100);
    // Masking channel 31 in both cells gives those channels no limits, as the capability check
    // later expects.
    cell.mask[31] = verdict::MASK_CLOSED;
    // Each channel's rest is 100, the first of these values; WithRest overrides one channel's rest
    // afterwards.
    for (ChannelResult& channel : cell.channels) channel = {100, 98, 600, 3000};
    record.cells.push_back(cell);
  }
  record.failures = std::move(failures);
  // A failure's second field is the column, so its cell is marked failed; a passing record passes
  // no failures and keeps both cells passing.
  for (const Failure& failure : record.failures)
    record.cells[static_cast<std::size_t>(failure.col)].verdict = verdict::CELL_FAIL;
  // The fingerprint covers the packed limits, so a record built with a different `low` gets a
  // different fingerprint.
  record.limitsFingerprint = CellBlob::Fingerprint(CellBlob::PackLimits(1, 2, record.cells));
  return record;
}

Record WithRest(Record record, int col, int channel, int rest) {
  record.cells[static_cast<std::size_t>(col)].channels[channel].rest = static_cast<std::uint16_t>(rest);
  return record;
}

enum class Driver { Sqlite, Postgres };

// The same cases on the station's SQLite file and on a PostgreSQL server, through the one insert
// path both use. The server is started once for the suite; each case gets a database.
class RecordQueryTest : public ::testing::TestWithParam<Driver> {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<ScratchPostgres>(); }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    // The counter makes each connection name unique, and the PostgreSQL database name is built
    // from it too.
    static int database = 0;
    name_ = QStringLiteral("query-test-%1").arg(++database);
    if (GetParam() == Driver::Sqlite) {
      db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
      db_.setDatabaseName(dir_.filePath(QStringLiteral("records.sqlite")));
    } else {
      ASSERT_TRUE(server_->Start()) << server_->Error().toStdString();
      // Takes the text after the last '-', so "query-test-3" gives the database "q3".
      const QString database = QStringLiteral("q%1").arg(name_.section('-', -1));
      ASSERT_TRUE(server_->Exec(QStringLiteral("CREATE DATABASE %1").arg(database))) << server_->Error().toStdString();
      db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
      // The host is the socket folder, so the QPSQL driver connects over the server's Unix socket
      // in that folder.
      db_.setHostName(server_->SocketFolder());
      db_.setPort(server_->Port());
      db_.setUserName(QLatin1String(ScratchPostgres::kSuperuser));
      db_.setDatabaseName(database);
    }
    ASSERT_TRUE(db_.open()) << db_.lastError().text().toStdString();
    QString error;
    // Each case starts from a store migrated to the current schema.
    ASSERT_TRUE(RecordTables::Migrate(db_, error)) << error.toStdString();
  }

  void TearDown() override {
    db_.close();
    db_ = QSqlDatabase();
    // The handle is reset before removeDatabase so no copy of the connection is still in use.
    QSqlDatabase::removeDatabase(name_);
  }

  void Write(const std::vector<Record>& records) {
    for (const Record& record : records) {
      QString error;
      ASSERT_TRUE(RecordTables::Insert(db_, record, error)) << error.toStdString();
    }
  }

  void Exec(const QString& statement) {
    QSqlQuery query(db_);
    ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
  }

  // A failed query is reported through EXPECT and then yields an empty T, so the case carries on
  // and its comparisons fail visibly.
  template <typename T>
  T Ok(std::optional<T> answer, const QString& error) {
    EXPECT_TRUE(answer) << error.toStdString();
    return answer.value_or(T{});
  }

  static std::unique_ptr<ScratchPostgres> server_;
  QTemporaryDir dir_;
  QString name_;
  QSqlDatabase db_;
};

std::unique_ptr<ScratchPostgres> RecordQueryTest::server_;

// A day with retests, panels without a serial, one first tested the day before, INCOMPLETE records
// that count for nothing.
std::vector<Record> YieldDays() {
  // Day 2 counts six panels: A, B, C, E and the two without a serial. First-pass passes are B, E
  // and the passing unserialed one, three in all; final passes add A, making four. G has only an
  // INCOMPLETE attempt and counts nowhere. F belongs to day 1 as one panel with no first-pass pass
  // but a final pass.
  return {
      Panel("A", Verdict::Fail, Local(2, 9)),        Panel("A", Verdict::Pass, Local(2, 10)),
      Panel("B", Verdict::Pass, Local(2, 11)),       Panel("C", Verdict::Fail, Local(2, 12)),
      Panel("E", Verdict::Incomplete, Local(2, 8)),  Panel("E", Verdict::Pass, Local(2, 13)),
      Panel("", Verdict::Pass, Local(2, 14, 30)),    Panel("", Verdict::Fail, Local(2, 15)),
      Panel("F", Verdict::Fail, Local(1, 20)),       Panel("F", Verdict::Pass, Local(2, 9, 30)),
      Panel("G", Verdict::Incomplete, Local(2, 16)), Panel("H", Verdict::Pass, Local(3, 10)),
  };
}

TEST_P(RecordQueryTest, YieldCountsEachPanelOnceInThePeriodOfItsFirstJudgedAttempt) {
  Write(YieldDays());
  struct Case {
    const char* name;
    QueryFilter filter;
    // The fourth and sixth fields of YieldPoint are left 0; the test compares the others and
    // derives the two yields from them.
    std::vector<YieldPoint> expected;  // startMs, panels, first-pass passed, -, final passed
  };
  const Case cases[] = {
      {"all days", {}, {{Local(1, 0), 1, 0, 0, 1, 0}, {Local(2, 0), 6, 3, 0, 4, 0}, {Local(3, 0), 1, 1, 0, 1, 0}}},
      // F was first tested the day before: not a panel of this day, though its retest is.
      {"one day", {.fromMs = Local(2, 0), .toMs = Local(3, 0)}, {{Local(2, 0), 6, 3, 0, 4, 0}}},
      {"one serial", {.serial = "A"}, {{Local(2, 0), 1, 0, 0, 1, 0}}},
      {"verdict ignored",
       {.fromMs = Local(2, 0), .toMs = Local(3, 0), .verdict = Verdict::Fail},
       {{Local(2, 0), 6, 3, 0, 4, 0}}},
  };
  RecordQuery query(db_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString error;
    const std::vector<YieldPoint> points = Ok(query.Yield(c.filter, YieldPeriod::Day, error), error);
    ASSERT_EQ(points.size(), c.expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(points[i].startMs, c.expected[i].startMs);
      EXPECT_EQ(points[i].panels, c.expected[i].panels);
      EXPECT_EQ(points[i].firstPassPassed, c.expected[i].firstPassPassed);
      EXPECT_EQ(points[i].finalPassed, c.expected[i].finalPassed);
      EXPECT_DOUBLE_EQ(points[i].firstPassYield, double(c.expected[i].firstPassPassed) / c.expected[i].panels);
      EXPECT_DOUBLE_EQ(points[i].finalYield, double(c.expected[i].finalPassed) / c.expected[i].panels);
    }
  }
}

TEST_P(RecordQueryTest, YieldPeriodsAreLocalHoursShiftsAndDays) {
  // Each end time sits on or next to a boundary of the local shifts 06, 14 and 22 o'clock.
  Write({Panel("", Verdict::Pass, Local(2, 5, 59)), Panel("", Verdict::Pass, Local(2, 6)),
         Panel("", Verdict::Fail, Local(2, 13, 59)), Panel("", Verdict::Pass, Local(2, 21, 59)),
         Panel("", Verdict::Pass, Local(2, 22))});
  struct Case {
    YieldPeriod period;
    std::vector<std::pair<std::int64_t, int>> expected;  // start, panels
  };
  const Case cases[] = {
      {YieldPeriod::Shift, {{Local(1, 22), 1}, {Local(2, 6), 2}, {Local(2, 14), 1}, {Local(2, 22), 1}}},
      {YieldPeriod::Hour,
       {{Local(2, 5), 1}, {Local(2, 6), 1}, {Local(2, 13), 1}, {Local(2, 21), 1}, {Local(2, 22), 1}}},
      {YieldPeriod::Day, {{Local(2, 0), 5}}},
  };
  RecordQuery query(db_);
  for (const Case& c : cases) {
    QString error;
    const std::vector<YieldPoint> points = Ok(query.Yield({}, c.period, error), error);
    std::vector<std::pair<std::int64_t, int>> got;
    for (const YieldPoint& point : points) got.emplace_back(point.startMs, point.panels);
    EXPECT_EQ(got, c.expected) << static_cast<int>(c.period);
  }
}

// Six failing channels in four records, in two cells.
std::vector<Record> FailingRecords() {
  const auto fail = [](std::vector<Failure> failures, int hour) {
    return Panel("SN" + std::to_string(hour), Verdict::Fail, Local(2, hour), std::move(failures));
  };
  // Channel (0, 3) fails three times (Open twice, Short once), (1, 5) twice and (0, 4) once, six
  // in all. Cell 0 fails in three records and cell 1 in two, so the cell shares are 3/5 and then
  // 5/5.
  return {fail({{0, 0, 3, Reason::Open}, {0, 1, 5, Reason::Short}}, 8),
          fail({{0, 0, 3, Reason::Open}, {0, 0, 4, Reason::NeverTouched}}, 9), fail({{0, 0, 3, Reason::Short}}, 10),
          fail({{0, 1, 5, Reason::Open}}, 11), Panel("SN12", Verdict::Pass, Local(2, 12))};
}

TEST_P(RecordQueryTest, ParetoRanksChannelsAndCellsWithCumulativeShare) {
  Write(FailingRecords());
  RecordQuery query(db_);
  // An unaligned start and a verdict filter read the failures themselves, the rest the sums.
  for (const QueryFilter& filter :
       {QueryFilter{}, QueryFilter{.fromMs = Local(2, 0) + 1}, QueryFilter{.verdict = Verdict::Fail}}) {
    QString error;
    const std::vector<ParetoEntry> channels = Ok(query.Pareto(filter, 10, error), error);
    ASSERT_EQ(channels.size(), 3u);
    // Each row gives col, channel, count, an unused field, counts by reason in the order Open,
    // Short, NeverTouched, and the cumulative share.
    const std::tuple<int, int, int, int, std::array<int, 3>, double> expected[] = {
        {0, 3, 3, 0, {2, 1, 0}, 3.0 / 6}, {1, 5, 2, 0, {1, 1, 0}, 5.0 / 6}, {0, 4, 1, 0, {0, 0, 1}, 1.0}};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& [col, channel, count, unused, reasons, cumulative] = expected[i];
      EXPECT_EQ(channels[i].col, col) << i;
      EXPECT_EQ(channels[i].channel, channel) << i;
      EXPECT_EQ(channels[i].count, count) << i;
      EXPECT_EQ(channels[i].byReason, reasons) << i;
      EXPECT_DOUBLE_EQ(channels[i].share, count / 6.0) << i;
      EXPECT_DOUBLE_EQ(channels[i].cumulativeShare, cumulative) << i;
    }
    // With only two entries allowed, the cumulative share still runs over all six failures: 5/6.
    const std::vector<ParetoEntry> top = Ok(query.Pareto(filter, 2, error), error);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_DOUBLE_EQ(top[1].cumulativeShare, 5.0 / 6);

    const std::vector<ParetoEntry> cells = Ok(query.CellPareto(filter, 10, error), error);
    ASSERT_EQ(cells.size(), 2u);
    // Cell entries carry -1 as their channel and count failed records per cell, not failing
    // channels: cell 0 has four failing channels but only three failed records.
    EXPECT_EQ(std::tuple(cells[0].col, cells[0].channel, cells[0].count), std::tuple(0, -1, 3));
    EXPECT_EQ(std::tuple(cells[1].col, cells[1].channel, cells[1].count), std::tuple(1, -1, 2));
    EXPECT_DOUBLE_EQ(cells[0].cumulativeShare, 0.6);
    EXPECT_DOUBLE_EQ(cells[1].cumulativeShare, 1.0);
  }
}

// Channel (0, 0, 2) rests at 100, 102, 104, 106, 108 in five judged records against 90..120: mean
// 104, sample sigma sqrt(10), Cpk = min(120 - 104, 104 - 90) / (3 sqrt(10)).
std::vector<Record> KnownSample() {
  std::vector<Record> records;
  for (int i = 0; i < 5; ++i)
    records.push_back(WithRest(Panel("K" + std::to_string(i), Verdict::Pass, Local(2, 8 + i)), 0, 2, 100 + 2 * i));
  // Neither an INCOMPLETE record nor one of a rarer limit set changes the sample.
  records.push_back(WithRest(Panel("K9", Verdict::Incomplete, Local(2, 14)), 0, 2, 500));
  // The sample takes only the five values, because the INCOMPLETE record is not judged and this
  // record, with lower limit 80, has the rarer fingerprint.
  records.push_back(WithRest(Panel("L1", Verdict::Pass, Local(2, 15), {}, 80), 0, 2, 300));
  return records;
}

TEST_P(RecordQueryTest, HistogramOfAKnownSampleHasItsBinsMeanSigmaAndCpk) {
  Write(KnownSample());
  RecordQuery query(db_);
  QString error;
  const Histogram h = Ok(query.ChannelHistogram({}, {0, 0, 2}, 4, error), error);
  EXPECT_EQ(h.fingerprint.toStdString(), KnownSample().front().limitsFingerprint);
  EXPECT_EQ(h.n, 5);
  EXPECT_EQ(h.low, 90.0);
  EXPECT_EQ(h.high, 120.0);
  // 90..120 is 31 values: bins of 8 starting at the lower limit.
  EXPECT_EQ(h.binStart, 90.0);
  EXPECT_EQ(h.binWidth, 8.0);
  EXPECT_EQ(h.bins, (std::vector<int>{0, 3, 2, 0}));
  EXPECT_DOUBLE_EQ(h.mean, 104.0);
  EXPECT_NEAR(h.stddev, std::sqrt(10.0), 1e-12);
  ASSERT_TRUE(h.cpk);
  EXPECT_NEAR(*h.cpk, 14.0 / (3.0 * std::sqrt(10.0)), 1e-12);

  // The same sample read from the records and from the sums.
  for (const QueryFilter& filter : {QueryFilter{}, QueryFilter{.fromMs = 1}}) {
    const std::vector<ChannelCapability> table = Ok(query.Capabilities(filter, error), error);
    // Two cells of 32 channels each give 64 rows, and the only channel with spread is expected
    // first.
    ASSERT_EQ(table.size(), 64u);
    EXPECT_EQ(table[0].key, (ChannelKey{0, 0, 2}));
    EXPECT_EQ(table[0].n, 5);
    EXPECT_NEAR(*table[0].cpk, *h.cpk, 1e-9);
    // Every other channel rests at exactly 100: no spread, no Cpk; masked channels have no limits.
    EXPECT_FALSE(table[1].cpk);
    // Channel 31 is masked in every record, so its row has no lower limit.
    const auto masked =
        std::find_if(table.begin(), table.end(), [](const ChannelCapability& c) { return c.key.channel == 31; });
    EXPECT_FALSE(masked->low);
  }
}

TEST_P(RecordQueryTest, CpkNeedsTwoValuesAndSomeSpread) {
  // A single value gives n = 1, and no Cpk can be formed from it.
  Write({WithRest(Panel("S1", Verdict::Pass, Local(2, 8)), 0, 0, 95)});
  RecordQuery query(db_);
  QString error;
  const Histogram one = Ok(query.ChannelHistogram({}, {0, 0, 0}, 10, error), error);
  EXPECT_EQ(one.n, 1);
  EXPECT_FALSE(one.cpk);
  // A second, equal value gives n = 2 but zero spread, so there is still no Cpk.
  Write({WithRest(Panel("S2", Verdict::Pass, Local(2, 9)), 0, 0, 95)});
  const Histogram flat = Ok(query.ChannelHistogram({}, {0, 0, 0}, 10, error), error);
  EXPECT_EQ(flat.n, 2);
  EXPECT_EQ(flat.stddev, 0.0);
  EXPECT_FALSE(flat.cpk);
}

// The three answers for one filter, kept so that the version 2 and version 1 runs can be compared
// filter by filter.
struct Answers {
  std::vector<ChannelCapability> capabilities;
  std::vector<ParetoEntry> channels;
  std::vector<ParetoEntry> cells;
};

// The hourly sums, alone and with the records of the hours a filter cuts into, answer as the
// records of a version 1 store do by themselves.
TEST_P(RecordQueryTest, SumsAndCutHoursAnswerAsTheRecordsThemselvesDo) {
  RecordGenerator generator(3, 3, 5);
  std::vector<Record> records;
  for (int i = 0; i < 300; ++i) records.push_back(generator.Next());
  Write(records);
  const std::int64_t inside = records.front().endMs + 4'800'000;  // within an hour, 80 minutes in
  // The filters are: none, from a point 80 minutes in, up to that point, and a 50-minute window
  // ending there. The last three cut into hours, so the sums must be joined with the records of
  // the cut hours.
  const QueryFilter filters[] = {
      {}, {.fromMs = inside}, {.toMs = inside}, {.fromMs = inside - 3'000'000, .toMs = inside}};
  auto answer = [&](const char* what) {
    std::vector<Answers> all;
    RecordQuery query(db_);
    for (const QueryFilter& filter : filters) {
      QString error;
      all.push_back({Ok(query.Capabilities(filter, error), error), Ok(query.Pareto(filter, 20, error), error),
                     Ok(query.CellPareto(filter, 9, error), error)});
      EXPECT_TRUE(error.isEmpty()) << what << ": " << error.toStdString();
    }
    return all;
  };
  const std::vector<Answers> withSums = answer("version 2");
  // With these tables gone and the version set to 1, the same queries can only read the records
  // themselves.
  Exec(QStringLiteral("DROP TABLE record_rests"));
  Exec(QStringLiteral("DROP TABLE channel_sums"));
  Exec(QStringLiteral("UPDATE schema_version SET version = 1"));
  const std::vector<Answers> fromRecords = answer("version 1");
  for (std::size_t f = 0; f < withSums.size(); ++f) {
    SCOPED_TRACE(f);
    const Answers& a = withSums[f];
    const Answers& b = fromRecords[f];
    // The generated records are expected to give capability rows for 9 cells of 32 channels each.
    ASSERT_EQ(a.capabilities.size(), 9u * 32u);
    ASSERT_EQ(a.capabilities.size(), b.capabilities.size());
    for (std::size_t i = 0; i < a.capabilities.size(); ++i) {
      EXPECT_EQ(a.capabilities[i].key, b.capabilities[i].key) << i;
      EXPECT_EQ(a.capabilities[i].n, b.capabilities[i].n) << i;
      EXPECT_EQ(a.capabilities[i].failures, b.capabilities[i].failures) << i;
      EXPECT_NEAR(a.capabilities[i].stddev, b.capabilities[i].stddev, 1e-9) << i;
    }
    ASSERT_EQ(a.channels.size(), b.channels.size());
    for (std::size_t i = 0; i < a.channels.size(); ++i) {
      EXPECT_EQ(std::tuple(a.channels[i].row, a.channels[i].col, a.channels[i].channel, a.channels[i].count),
                std::tuple(b.channels[i].row, b.channels[i].col, b.channels[i].channel, b.channels[i].count));
    }
    ASSERT_EQ(a.cells.size(), b.cells.size());
    for (std::size_t i = 0; i < a.cells.size(); ++i) EXPECT_EQ(a.cells[i].count, b.cells[i].count) << i;
  }
  EXPECT_LT(withSums[1].capabilities.front().n, withSums[0].capabilities.front().n);  // the cut took records away
}

TEST_P(RecordQueryTest, HistoryIsNewestFirstAndASerialShowsEveryAttempt) {
  Write(YieldDays());
  RecordQuery query(db_);
  QString error;
  // Newest first by end time: H (day 3) and then G, whose INCOMPLETE attempt is still listed.
  const std::vector<HistoryRow> latest = Ok(query.History({}, 3, error), error);
  ASSERT_EQ(latest.size(), 3u);
  EXPECT_EQ(latest[0].serial, "H");
  EXPECT_EQ(latest[1].serial, "G");
  EXPECT_EQ(latest[1].verdict, Verdict::Incomplete);
  // Both of E's attempts are listed, newest first: the pass at 13:00, then the INCOMPLETE one at
  // 08:00.
  const std::vector<HistoryRow> attempts = Ok(query.History({.serial = "E"}, 100, error), error);
  ASSERT_EQ(attempts.size(), 2u);
  EXPECT_EQ(attempts[0].verdict, Verdict::Pass);
  EXPECT_EQ(attempts[1].verdict, Verdict::Incomplete);
  EXPECT_EQ(attempts[1].rows * attempts[1].cols, 2);
  const std::vector<HistoryRow> failed =
      Ok(query.History({.fromMs = Local(2, 0), .toMs = Local(3, 0), .verdict = Verdict::Fail}, 100, error), error);
  EXPECT_EQ(failed.size(), 3u);  // A, C and the record without a serial
  EXPECT_EQ(Ok(query.Stations(error), error), std::vector<QString>{"line-1"});
}

TEST_P(RecordQueryTest, MigrationFromVersionOneKeepsTheRecordsAndTheAnswers) {
  std::vector<Record> records = FailingRecords();
  for (const Record& record : KnownSample()) records.push_back(record);
  Write(records);
  QString error;
  RecordQuery before(db_);
  const std::vector<ParetoEntry> pareto = Ok(before.Pareto({}, 10, error), error);
  const Histogram histogram = Ok(before.ChannelHistogram({}, {0, 0, 2}, 4, error), error);
  // What a store of version 1 holds: the records without the tables kept for the queries.
  Exec(QStringLiteral("DROP TABLE record_rests"));
  Exec(QStringLiteral("DROP TABLE channel_sums"));
  Exec(QStringLiteral("UPDATE schema_version SET version = 1"));
  RecordQuery old(db_);
  EXPECT_EQ(Ok(old.ChannelHistogram({}, {0, 0, 2}, 4, error), error).bins,
            histogram.bins);  // read from the cells

  // The migration back to the current version rebuilds what the queries use, and the answers taken
  // earlier must come out unchanged.
  ASSERT_TRUE(RecordTables::Migrate(db_, error)) << error.toStdString();
  EXPECT_EQ(RecordTables::Version(db_, error), Schema::kVersion);
  RecordQuery after(db_);
  const std::vector<ParetoEntry> migrated = Ok(after.Pareto({}, 10, error), error);
  ASSERT_EQ(migrated.size(), pareto.size());
  for (std::size_t i = 0; i < pareto.size(); ++i) EXPECT_EQ(migrated[i].count, pareto[i].count);
  const Histogram again = Ok(after.ChannelHistogram({}, {0, 0, 2}, 4, error), error);
  EXPECT_EQ(again.bins, histogram.bins);
  EXPECT_EQ(again.cpk, histogram.cpk);
  // records[1] is the 09:00 failing record, which has two failures; loading it shows that the
  // migration kept failures and cell values.
  const std::optional<Record> loaded = RecordTables::Load(db_, QString::fromStdString(records[1].id), error);
  ASSERT_TRUE(loaded) << error.toStdString();
  EXPECT_EQ(loaded->failures.size(), 2u);
  EXPECT_EQ(loaded->cells[0].channels[3].rest, 100);
}

TEST_P(RecordQueryTest, AnEmptyStoreAnswersNothingAndABadOneSaysWhy) {
  RecordQuery query(db_);
  QString error;
  EXPECT_TRUE(Ok(query.History({}, 10, error), error).empty());
  EXPECT_TRUE(Ok(query.Yield({}, YieldPeriod::Day, error), error).empty());
  EXPECT_TRUE(Ok(query.Pareto({}, 10, error), error).empty());
  EXPECT_TRUE(Ok(query.Capabilities({}, error), error).empty());
  // With no records, the histogram has n = 0 and no fingerprint instead of an error.
  const Histogram none = Ok(query.ChannelHistogram({}, {0, 0, 0}, 10, error), error);
  EXPECT_EQ(none.n, 0);
  EXPECT_TRUE(none.fingerprint.isEmpty());

  // A store claiming a version above the code's makes queries refuse, with an error that mentions
  // "newer".
  Exec(QStringLiteral("UPDATE schema_version SET version = %1").arg(Schema::kVersion + 1));
  RecordQuery newer(db_);
  error.clear();
  EXPECT_FALSE(newer.History({}, 10, error));
  EXPECT_TRUE(error.contains(QStringLiteral("newer"))) << error.toStdString();
}

// The name generator gives the two instances readable suffixes, SQLite and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Drivers, RecordQueryTest, ::testing::Values(Driver::Sqlite, Driver::Postgres),
                         [](const ::testing::TestParamInfo<Driver>& info) {
                           return info.param == Driver::Sqlite ? "SQLite" : "PostgreSQL";
                         });

}  // namespace
}  // namespace records
