#include <gtest/gtest.h>

#include <QFile>

#include "records/recordquery.h"
#include "records/recordstore.h"
#include "records/recordtables.h"
#include "records/serverstore.h"
#include "tests/records/samplerecords.h"
#include "tests/records/serverfixture.h"
#include "tools/recordexporter.h"
#include "tools/recordsdatabase.h"
#include "tools/recordsummary.h"

namespace tools {
namespace {

// The records tool and the engineer's window reading the line's server: the password from libpq's
// password file or the settings file (mode 600 only), never shown; a server without record tables,
// of a newer version, or refusing the login gives a clear message and nothing is written there.
class ServerReaderTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    records::ServerStore owner(Url(QLatin1String(kOwner)), QString::fromLatin1(kOwnerPassword));
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(owner.Insert(SampleRecord(i, "line_a"))) << owner.LastError().toStdString();
  }

  QString WriteFile(const QString& name, const QByteArray& content, QFile::Permissions permissions) {
    const QString path = scratch.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    file.setPermissions(permissions);
    return path;
  }

  QString OwnerUrl() const { return server.SocketUrl(QLatin1String(kOwner), QStringLiteral("records")); }
};

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

TEST_F(ServerReaderTest, ReadsTheServerWithThePasswordFromEitherPlaceAndNeverShowsIt) {
  struct Case {
    const char* name;
    const char* pgpass;    // nullptr: none
    const char* settings;  // the settings file's password; nullptr: none
    QFile::Permissions settingsMode;
    const char* message;  // nullptr: opens
  };
  const Case cases[] = {
      {"password file", "*:*:*:records_owner:owner-pw-7f3a", nullptr, kOwnerOnly, nullptr},
      {"settings file", nullptr, "owner-pw-7f3a", kOwnerOnly, nullptr},
      {"settings file others may read", nullptr, "owner-pw-7f3a", kOwnerOnly | QFile::ReadOther, "chmod 600"},
      {"wrong password", "*:*:*:records_owner:not-the-one", nullptr, kOwnerOnly, "cannot connect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qputenv("PGPASSFILE", QFile::encodeName(c.pgpass ? WriteFile("pgpass", c.pgpass, kOwnerOnly)
                                                     : scratch.filePath(QStringLiteral("none"))));
    const QString settings =
        c.settings ? WriteFile("settings.conf", QByteArray("records-server-password=") + c.settings, c.settingsMode)
                   : QString();
    RecordsDatabase database;
    const bool opened = database.Open({}, OwnerUrl(), settings);
    if (!c.message) {
      ASSERT_TRUE(opened) << database.Error().toStdString();
      QString text, error;
      ASSERT_TRUE(RecordSummary(database.Database()).Write({}, text, error)) << error.toStdString();
      EXPECT_TRUE(text.contains(QStringLiteral("records:      6"))) << text.toStdString();
      records::RecordQuery query(database.Database());
      EXPECT_EQ(query.History({}, 10, error).value_or(std::vector<records::HistoryRow>{}).size(), 6u)
          << error.toStdString();
      continue;
    }
    EXPECT_FALSE(opened);
    EXPECT_TRUE(database.Error().contains(QLatin1String(c.message))) << database.Error().toStdString();
    EXPECT_FALSE(database.Error().contains(QStringLiteral("pw"))) << database.Error().toStdString();
  }
}

// What the server exports is what the station's file exports of the same records, in every
// form, across pages of records and with records that ended at the same millisecond.
TEST_F(ServerReaderTest, ExportsTheSameAsTheStationsFile) {
  std::vector<records::Record> more;
  for (int i = 6; i < 90; ++i) {
    more.push_back(SampleRecord(i, "line_a"));
    if (i % 4 == 0) more.back().endMs = more[more.size() - 2].endMs;  // a tie in the export's order
  }
  records::ServerStore owner(Url(QLatin1String(kOwner)), QString::fromLatin1(kOwnerPassword));
  for (const records::Record& record : more) ASSERT_TRUE(owner.Insert(record)) << owner.LastError().toStdString();
  const QString file = scratch.filePath(QStringLiteral("station.sqlite"));
  {
    records::RecordStore station;
    ASSERT_TRUE(station.Open(file)) << station.Error().toStdString();
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(station.Write(SampleRecord(i, "line_a")));
    for (const records::Record& record : more) ASSERT_TRUE(station.Write(record));
  }
  qputenv("PGPASSFILE", QFile::encodeName(WriteFile("pgpass", "*:*:*:records_owner:owner-pw-7f3a", kOwnerOnly)));
  const auto exported = [](const QString& path, const QString& url, RecordExporter::Options options) {
    RecordsDatabase database;
    EXPECT_TRUE(database.Open(path, url)) << database.Error().toStdString();
    std::FILE* out = std::tmpfile();
    QString error;
    long long written = 0;
    EXPECT_TRUE(RecordExporter(database.Database()).Export(options, out, nullptr, error, written)) << error.toStdString();
    EXPECT_EQ(written, 90);
    std::rewind(out);
    QByteArray text;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, static_cast<qsizetype>(n));
    std::fclose(out);
    return text;
  };
  const RecordExporter::Options forms[] = {{RecordExporter::Format::Csv, false, {}},
                                           {RecordExporter::Format::Json, false, {}},
                                           {RecordExporter::Format::Csv, true, {}},
                                           {RecordExporter::Format::Json, true, {}}};
  for (const RecordExporter::Options& form : forms) {
    SCOPED_TRACE(std::to_string(static_cast<int>(form.format)) + (form.channels ? " with channels" : ""));
    const QByteArray fromFile = exported(file, {}, form);
    EXPECT_FALSE(fromFile.isEmpty());
    EXPECT_EQ(exported({}, OwnerUrl(), form), fromFile);
  }
}

TEST_F(ServerReaderTest, AReaderWritesNothingEvenWhenTheAccountMay) {
  qputenv("PGPASSFILE", QFile::encodeName(WriteFile("pgpass", "*:*:*:records_owner:owner-pw-7f3a", kOwnerOnly)));
  RecordsDatabase database;
  ASSERT_TRUE(database.Open({}, OwnerUrl())) << database.Error().toStdString();
  QString error;
  EXPECT_FALSE(records::RecordTables::Insert(database.Database(), SampleRecord(99, "line_a"), error));
  EXPECT_TRUE(error.contains(QStringLiteral("read-only"))) << error.toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM records")), 6);
}

TEST_F(ServerReaderTest, ABadServerIsNamedAndLeftAlone) {
  qputenv("PGPASSFILE", QFile::encodeName(WriteFile("pgpass", "*:*:*:records_owner:owner-pw-7f3a", kOwnerOnly)));
  ASSERT_TRUE(server.Exec(QStringLiteral("CREATE DATABASE empty OWNER %1").arg(QLatin1String(kOwner))));
  RecordsDatabase empty;
  EXPECT_FALSE(empty.Open({}, server.SocketUrl(QLatin1String(kOwner), QStringLiteral("empty"))));
  EXPECT_TRUE(empty.Error().contains(QStringLiteral("holds no records tables"))) << empty.Error().toStdString();
  const std::optional<QVariant> tables = server.Value(
      QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), QStringLiteral("empty"));
  ASSERT_TRUE(tables);
  EXPECT_EQ(tables->toInt(), 0);

  ASSERT_TRUE(server.Exec(QStringLiteral("UPDATE schema_version SET version = 99"), QStringLiteral("records")));
  RecordsDatabase newer;
  EXPECT_FALSE(newer.Open({}, OwnerUrl()));
  EXPECT_TRUE(newer.Error().contains(QStringLiteral("schema version 99 is newer"))) << newer.Error().toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT max(version) FROM schema_version")), 99);

  ASSERT_TRUE(server.Stop());
  RecordsDatabase stopped;
  EXPECT_FALSE(stopped.Open({}, OwnerUrl()));
  EXPECT_TRUE(stopped.Error().contains(QStringLiteral("cannot connect"))) << stopped.Error().toStdString();
}

}  // namespace
}  // namespace tools
