/*
 * Tests ServerStore, which writes records to a shared PostgreSQL server for a line of stations.
 * Each test gets a scratch server through ServerFixture and uses its helpers to query it directly.
 * The tests cover storing every part of a record without doubling on repeat, refusing a newer
 * schema, creating tables once when stations start together, passwords from libpq's password file
 * or the settings, keeping a station to its own records, leaving table creation to the owner, and
 * the URL's SSL mode. Insert is also called on stores never opened, and works then.
 */
#include "records/serverstore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <thread>

#include "records/cellblob.h"
#include "records/schema.h"
#include "tests/records/samplerecords.h"
#include "tests/records/serverfixture.h"

namespace records {
namespace {

using ServerStoreTest = ServerFixture;

// The owner's password is wrapped in an optional, as a store takes it when the settings give one.
std::optional<QString> OwnerPassword() { return QString::fromLatin1(ServerFixture::kOwnerPassword); }

TEST_F(ServerStoreTest, KeepsEveryPartOfARecordAndTakesItAgainWithoutDoubling) {
  ServerStore store(Url(QLatin1String(kOwner)), OwnerPassword());
  ASSERT_TRUE(store.Open()) << store.LastError().toStdString();
  const Record failed = SampleRecord(3, "line_a", 3, 3);
  const Record sameLimits = SampleRecord(4, "line_a", 3, 3);
  // Indexes 3 and 4 at 3 x 3 have the same limits, so the server should keep one limit set for
  // both.
  ASSERT_EQ(failed.limitsFingerprint, sameLimits.limitsFingerprint);
  ASSERT_TRUE(store.Insert(failed)) << store.LastError().toStdString();
  // Its acknowledgement lost, the station sends it again.
  ASSERT_TRUE(store.Insert(failed)) << store.LastError().toStdString();
  ASSERT_TRUE(store.Insert(sameLimits)) << store.LastError().toStdString();

  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM records")), 2);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM limit_sets")), 1);
  const QString id = QString::fromStdString(failed.id);
  // A 3 x 3 record has 9 cells.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM record_cells WHERE record_id = '%1'").arg(id)), 9);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM record_failures WHERE record_id = '%1' AND "
                                 "((channel = 3 AND reason = 'OPEN') OR (channel = 17 AND reason = 'NEVER_TOUCHED'))")
                      .arg(id)),
            2);
  // The values follow from SampleRecord at index 3: FAIL, no indication as 3 is odd, 3 % 5 = 3
  // no-reading cycles, and 2 failures.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM records WHERE id = '%1' AND serial = 'SN3' AND "
                                 "station = 'line_a' AND verdict = 'FAIL' AND ending = 'PANEL_REMOVED' AND "
                                 "NOT indication AND start_ms = %2 AND end_ms = %3 AND no_reading_cycles = 3 AND "
                                 "failure_count = 2 AND rows = 3 AND cols = 3")
                      .arg(id)
                      .arg(failed.startMs)
                      .arg(failed.endMs)),
            1);

  // Row 1, column 2 in a 3-column layout is cell 1 * 3 + 2 = 5 of the record's list.
  const std::optional<QVariant> channels = server.Value(
      QStringLiteral("SELECT channels FROM record_cells WHERE record_id = '%1' AND row = 1 AND col = 2").arg(id),
      QStringLiteral("records"));
  ASSERT_TRUE(channels);
  std::array<ChannelResult, verdict::kChannels> back{};
  ASSERT_TRUE(CellBlob::UnpackChannels(channels->toByteArray(), back));
  const CellResult& cell = failed.cells[5];
  for (int k = 0; k < verdict::kChannels; ++k) {
    EXPECT_EQ(back[k].rest, cell.channels[k].rest);
    EXPECT_EQ(back[k].maximum, cell.channels[k].maximum);
    EXPECT_EQ(back[k].firstTouchMs, cell.channels[k].firstTouchMs);
  }
  const std::optional<QVariant> limits = server.Value(QStringLiteral("SELECT cells FROM limit_sets"), QStringLiteral("records"));
  ASSERT_TRUE(limits);
  // The stored limit blob has the fingerprint the station made, so the server keeps the packed
  // limits unchanged.
  EXPECT_EQ(CellBlob::Fingerprint(limits->toByteArray()), failed.limitsFingerprint);
}

TEST_F(ServerStoreTest, RefusesAServerOfANewerVersionAndWritesNothingThere) {
  {
    ServerStore store(Url(QLatin1String(kOwner)), OwnerPassword());
    // This first Insert creates the tables, so the version can then be raised past the program's.
    ASSERT_TRUE(store.Insert(SampleRecord(1, "line_a"))) << store.LastError().toStdString();
  }
  ASSERT_TRUE(server.Exec(QStringLiteral("UPDATE schema_version SET version = %1").arg(Schema::kVersion + 1),
                          QStringLiteral("records")));
  ServerStore store(Url(QLatin1String(kOwner)), OwnerPassword());
  EXPECT_FALSE(store.Open());
  EXPECT_TRUE(store.LastError().contains(QStringLiteral("version %1").arg(Schema::kVersion + 1)))
      << store.LastError().toStdString();
  EXPECT_FALSE(store.Insert(SampleRecord(2, "line_a")));
  // The refused store wrote no second record and left the newer version in place.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM records")), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT max(version) FROM schema_version")), Schema::kVersion + 1);
}

TEST_F(ServerStoreTest, StationsThatFindNoTablesTogetherCreateThemOnce) {
  constexpr int kStations = 4;
  std::vector<std::thread> stations;
  std::array<QString, kStations> errors;
  for (int i = 0; i < kStations; ++i) {
    // Each thread has its own store and writes only to its own errors slot, and the threads are
    // joined before the slots are read.
    stations.emplace_back([this, i, &errors] {
      ServerStore store(Url(QLatin1String(kOwner)), OwnerPassword());
      if (!store.Insert(SampleRecord(i, "line_a"))) errors[i] = store.LastError();
    });
  }
  for (std::thread& station : stations) station.join();
  for (const QString& error : errors) EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  // A single version row shows that the tables were created once even though all four stations
  // found none.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM schema_version")), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM records")), kStations);
}

struct LoginCase {
  const char* name;
  // std::nullopt means the settings give no password.
  std::optional<QString> givenPassword;  // as the settings file would give it
  // A line in libpq's password file format: host, port, database, user and password, with * for
  // any.
  const char* pgpassLine;                // nullptr: no password file
  bool connects;
  const char* saying;
};

class ServerLogin : public ServerFixture, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(ServerLogin, TakesThePasswordFromPgpassOrSettingsAndNeverRepeatsIt) {
  const LoginCase& c = GetParam();
  // The owner opens first so the tables exist before the station tries to log in.
  AddStation(QStringLiteral("line_a"), QStringLiteral("right-pw-91c2"));
  {
    ServerStore owner(Url(QLatin1String(kOwner)), OwnerPassword());
    ASSERT_TRUE(owner.Open()) << owner.LastError().toStdString();
  }
  if (c.pgpassLine) {
    const QString path = scratch.filePath(QStringLiteral("pgpass"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(c.pgpassLine) + '\n');
    file.close();
    // libpq ignores a password file that group or others can read, so the file is kept to its
    // owner.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // PGPASSFILE tells libpq where to find the password file.
    qputenv("PGPASSFILE", QFile::encodeName(path));
  }
  ServerStore store(Url(QStringLiteral("line_a")), c.givenPassword);
  EXPECT_EQ(store.Open(), c.connects) << store.LastError().toStdString();
  if (!c.connects) {
    EXPECT_TRUE(store.LastError().contains(QString::fromUtf8(c.saying))) << store.LastError().toStdString();
    EXPECT_TRUE(store.LastError().contains(QStringLiteral("line_a@")));  // names the account's URL
    // Both passwords contain "-pw-", so the message must not show either one.
    EXPECT_FALSE(store.LastError().contains(QStringLiteral("-pw-")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Passwords, ServerLogin,
    ::testing::Values(LoginCase{"FromPgpass", std::nullopt, "*:*:records:line_a:right-pw-91c2", true, ""},
                      LoginCase{"FromSettings", QStringLiteral("right-pw-91c2"), nullptr, true, ""},
                      LoginCase{"WrongInSettings", QStringLiteral("wrong-pw-0000"), nullptr, false,
                                "password authentication failed"},
                      LoginCase{"WrongInPgpass", std::nullopt, "*:*:records:line_a:wrong-pw-0000", false,
                                "password authentication failed"},
                      LoginCase{"None", std::nullopt, nullptr, false, "no password supplied"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs SQL as a station's account, as a station's own program or someone with its password
// could.
class StationSession {
 public:
  // The host is the server's socket folder; libpq takes a host that starts with a slash as the
  // folder of a Unix socket.
  StationSession(const ScratchPostgres& server, const QString& station, const QString& password)
      : name_(QStringLiteral("station-session-") + station) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    db.setHostName(server.SocketFolder());
    db.setPort(server.Port());
    db.setDatabaseName(QStringLiteral("records"));
    db.setUserName(station);
    db.setPassword(password);
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
  }
  ~StationSession() {
    // Passing false looks up the connection without opening it again.
    QSqlDatabase::database(name_, false).close();
    QSqlDatabase::removeDatabase(name_);
  }
  bool Exec(const QString& sql) {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    return query.exec(sql);
  }
  int Count(const QString& sql) {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
  }

 private:
  QString name_;
};

TEST_F(ServerStoreTest, AStationAccountAddsAndReadsItsOwnRecordsOnly) {
  AddStation(QStringLiteral("line_a"), QStringLiteral("a-pw-1"));
  AddStation(QStringLiteral("line_b"), QStringLiteral("b-pw-2"));
  {
    ServerStore owner(Url(QLatin1String(kOwner)), OwnerPassword());
    ASSERT_TRUE(owner.Open()) << owner.LastError().toStdString();
  }
  ServerStore a(Url(QStringLiteral("line_a")), QStringLiteral("a-pw-1"));
  ServerStore b(Url(QStringLiteral("line_b")), QStringLiteral("b-pw-2"));
  // line_a writes index 3, which fails; line_b writes index 6, which fails, and index 7, which
  // passes.
  ASSERT_TRUE(a.Insert(SampleRecord(3, "line_a"))) << a.LastError().toStdString();
  ASSERT_TRUE(b.Insert(SampleRecord(6, "line_b"))) << b.LastError().toStdString();
  ASSERT_TRUE(b.Insert(SampleRecord(7, "line_b"))) << b.LastError().toStdString();
  // Sending again what it sent before changes nothing and is no fault.
  ASSERT_TRUE(a.Insert(SampleRecord(3, "line_a"))) << a.LastError().toStdString();
  // A station cannot write in another's name.
  EXPECT_FALSE(a.Insert(SampleRecord(8, "line_b")));
  // The refusal names the id of the record it would not take.
  EXPECT_TRUE(a.LastError().contains(QString::fromStdString(SampleRecord(8, "line_b").id)))
      << a.LastError().toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM records")), 3);

  StationSession session(server, QStringLiteral("line_a"), QStringLiteral("a-pw-1"));
  // The station sees only its record: 1 record, the 4 cells of a 2 x 2 layout and its 2 failures.
  EXPECT_EQ(session.Count(QStringLiteral("SELECT count(*) FROM records")), 1);
  EXPECT_EQ(session.Count(QStringLiteral("SELECT count(*) FROM record_cells")), 4);
  EXPECT_EQ(session.Count(QStringLiteral("SELECT count(*) FROM record_failures")), 2);
  EXPECT_EQ(session.Count(QStringLiteral("SELECT count(*) FROM records WHERE station = 'line_b'")), 0);
  // A station may not change, delete or truncate records, cells, failures, limits or the version,
  // nor drop or create tables.
  for (const char* statement :
       {"UPDATE records SET verdict = 'PASS'", "DELETE FROM records", "DELETE FROM record_cells",
        "DELETE FROM record_failures", "UPDATE record_cells SET verdict = 0", "DELETE FROM limit_sets",
        "UPDATE schema_version SET version = 0", "TRUNCATE records CASCADE", "DROP TABLE record_failures",
        "CREATE TABLE notes (text text)"}) {
    EXPECT_FALSE(session.Exec(QString::fromLatin1(statement))) << statement;
  }
  // Nor add a cell to another station's record.
  EXPECT_FALSE(session.Exec(QStringLiteral("INSERT INTO record_cells (record_id, row, col, measured, verdict, "
                                           "channels) VALUES ('%1', 9, 9, true, 0, '\\x00')")
                                .arg(QString::fromStdString(SampleRecord(6, "line_b").id))));
  // Two FAIL records and 12 cells, 3 records of 4, show that none of the refused statements
  // changed anything.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM records WHERE verdict = 'FAIL'")), 2);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM record_cells")), 12);
}

TEST_F(ServerStoreTest, AStationAccountCannotCreateTheTablesAndSaysWhoMust) {
  AddStation(QStringLiteral("line_a"), QStringLiteral("a-pw-1"));
  ServerStore store(Url(QStringLiteral("line_a")), QStringLiteral("a-pw-1"));
  // No owner has opened the server, so the tables are missing and the station has no right to
  // create them.
  EXPECT_FALSE(store.Open());
  EXPECT_TRUE(store.LastError().contains(QStringLiteral("A line of stations"))) << store.LastError().toStdString();
  // value_or(false) makes a failed query fail the check instead of passing it.
  EXPECT_EQ(server.Value(QStringLiteral("SELECT to_regclass('records') IS NULL"), QStringLiteral("records"))
                .value_or(false)
                .toBool(),
            true);
}

class ServerOverTcp : public ServerFixture {
 protected:
  // true makes the fixture's server listen on TCP as well, so a URL can name a host, port and SSL
  // mode.
  ServerOverTcp() : ServerFixture(true) {}
};

TEST_F(ServerOverTcp, HonoursTheUrlsSslMode) {
  // The scratch server speaks no SSL: a URL that requires it must not fall back to plain text.
  for (const auto& [mode, connects] : {std::pair{"require", false}, {"verify-full", false}, {"disable", true}}) {
    QString error;
    const std::optional<ServerUrl> url = ServerUrl::Parse(
        server.TcpUrl(QLatin1String(kOwner), QStringLiteral("records")) + QStringLiteral("?sslmode=") + mode, &error);
    ASSERT_TRUE(url) << error.toStdString();
    ServerStore store(*url, OwnerPassword());
    EXPECT_EQ(store.Open(), connects) << mode << ": " << store.LastError().toStdString();
    if (!connects) {
      // A refused connection names SSL in its message.
      EXPECT_TRUE(store.LastError().contains(QStringLiteral("SSL"))) << store.LastError().toStdString();
    }
  }
}

}  // namespace
}  // namespace records
