/*
 * Checks ServerUrl::Parse against PostgreSQL URLs it must accept, each split into host, port,
 * database, user and sslmode. It also checks URLs it must refuse: the message must name the cause
 * and never repeat the password text. A further case checks that option values reach
 * ConnectOptions percent-decoded and quoted. SettingsPasswordFile writes a settings file with
 * chosen permissions and checks that SettingsPassword::Read gives out the password only while
 * group and others cannot read the file, and reports nothing when the key or the file is absent.
 */
#include "records/serverurl.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "records/settingspassword.h"

namespace records {
namespace {

// One URL that Parse must accept, with the parts it must yield; an empty sslMode means the URL
// names no mode.
struct UrlCase {
  const char* name;
  const char* url;
  const char* host;
  int port;
  const char* database;
  const char* user;
  const char* sslMode;
};

class ServerUrlAccepts : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ServerUrlAccepts, ItsParts) {
  const UrlCase& c = GetParam();
  QString error;
  // On failure the parser's message is printed, so a broken case shows why it was refused.
  const std::optional<ServerUrl> url = ServerUrl::Parse(QString::fromUtf8(c.url), &error);
  ASSERT_TRUE(url) << error.toStdString();
  EXPECT_EQ(url->Host(), QString::fromUtf8(c.host));
  EXPECT_EQ(url->Port(), c.port);
  EXPECT_EQ(url->Database(), QString::fromUtf8(c.database));
  EXPECT_EQ(url->User(), QString::fromUtf8(c.user));
  EXPECT_EQ(url->SslMode(), QString::fromUtf8(c.sslMode));
  // The connect options carry sslmode= exactly when the case names a mode, so DefaultPort and the
  // other cases without sslmode expect no entry.
  EXPECT_EQ(url->ConnectOptions().contains(QStringLiteral("sslmode=")), *c.sslMode != '\0');
}

// Without a port the default 5432 applies, and a bracketed IPv6 host loses its brackets. A socket
// folder may come as host= in the query or, percent-encoded, in place of the host. In
// SocketWithoutUser, port=5999 in the query replaces the default. The lambda names each instance
// after its name field.
INSTANTIATE_TEST_SUITE_P(
    Urls, ServerUrlAccepts,
    ::testing::Values(
        UrlCase{"HostPortDatabaseAndSslMode", "postgresql://line1@db.factory:6543/records?sslmode=require",
                "db.factory", 6543, "records", "line1", "require"},
        UrlCase{"DefaultPort", "postgres://line1@10.0.0.5/records", "10.0.0.5", 5432, "records", "line1", ""},
        UrlCase{"Ipv6WithPort", "postgresql://line1@[fd00::5]:5433/records", "fd00::5", 5433, "records", "line1",
                ""},
        UrlCase{"SocketFolderInTheQuery", "postgresql://line1@/records?host=/run/postgresql", "/run/postgresql",
                5432, "records", "line1", ""},
        UrlCase{"SocketWithoutUser", "postgresql:///records?host=/tmp/pg&port=5999", "/tmp/pg", 5999, "records",
                "", ""},
        UrlCase{"PercentEncodedSocketAsHost", "postgresql://line%201@%2Frun%2Fpostgresql/rec%2Dords",
                "/run/postgresql", 5432, "rec-ords", "line 1", ""},
        UrlCase{"VerifyFull", "postgresql://s@h/d?sslmode=verify-full&sslrootcert=/etc/ssl/line.pem", "h", 5432,
                "d", "s", "verify-full"}),
    [](const auto& info) { return std::string(info.param.name); });

// A URL that Parse must refuse, and a fragment its error message must contain.
struct RefusedCase {
  const char* name;
  const char* url;
  const char* saying;  // part of the message
};

class ServerUrlRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ServerUrlRefuses, WithAMessageThatRepeatsNoSecret) {
  const RefusedCase& c = GetParam();
  QString error;
  EXPECT_FALSE(ServerUrl::Parse(QString::fromUtf8(c.url), &error));
  EXPECT_TRUE(error.contains(QString::fromUtf8(c.saying))) << error.toStdString();
  // Every refusal is checked for the literal s3cret, so a password in the user info, the query or
  // an unknown setting is never echoed back.
  EXPECT_FALSE(error.contains(QStringLiteral("s3cret"))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Urls, ServerUrlRefuses,
    ::testing::Values(RefusedCase{"PasswordInUserInfo", "postgresql://line1:s3cret@db/records", "~/.pgpass"},
                      RefusedCase{"PasswordInTheQuery", "postgresql://line1@db/records?password=s3cret", "~/.pgpass"},
                      RefusedCase{"OtherScheme", "mysql://line1@db/records", "postgresql://"},
                      RefusedCase{"NoScheme", "db.factory/records", "postgresql://"},
                      RefusedCase{"PortNotANumber", "postgresql://line1@db:54x2/records", "port"},
                      RefusedCase{"PortTooLarge", "postgresql://line1@db:70000/records", "port"},
                      RefusedCase{"UnknownSslMode", "postgresql://line1@db/records?sslmode=always", "sslmode"},
                      RefusedCase{"UnknownSetting", "postgresql://line1@db/records?sslpassword=s3cret",
                                  "sslpassword"},
                      RefusedCase{"SemicolonWouldSplitTheOptions",
                                  "postgresql://line1@db/records?sslrootcert=/a;sslmode=disable", "semicolon"}),
    [](const auto& info) { return std::string(info.param.name); });

// %20 is decoded to a space, and the value is then wrapped in single quotes with its apostrophe
// escaped by a backslash, the key='value' form libpq reads.
TEST(ServerUrl, QuotesOptionValuesForLibpq) {
  QString error;
  const std::optional<ServerUrl> url =
      ServerUrl::Parse(QStringLiteral("postgresql://s@h/d?sslrootcert=/etc/my%20certs/it's.pem"), &error);
  ASSERT_TRUE(url) << error.toStdString();
  EXPECT_TRUE(url->ConnectOptions().contains(QStringLiteral("sslrootcert='/etc/my certs/it\\'s.pem'")))
      << url->ConnectOptions().toStdString();
}

// Each test gets a fresh temporary folder that holds the one settings file.
class SettingsPasswordFile : public ::testing::Test {
 protected:
  // Overwrites the same file on every call and sets the permissions only after closing it, so a
  // second call in one test replaces both content and mode. Returns the file's path.
  QString Write(const QByteArray& content, QFile::Permissions permissions) {
    const QString path = folder.filePath(QStringLiteral("varnostellion.conf"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    EXPECT_TRUE(file.setPermissions(permissions));
    return path;
  }
  // QTemporaryDir removes the folder and its file when the fixture is destroyed.
  QTemporaryDir folder;
};

TEST_F(SettingsPasswordFile, IsUsedOnlyWhileNobodyElseMayReadIt) {
  const QByteArray content = "records-server=postgresql://line1@db/records\nrecords-server-password=s3cret\n";
  const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
  // Owner-only read and write: the password comes back and there is no error.
  const SettingsPassword::Lookup own = SettingsPassword::Read(Write(content, owner));
  EXPECT_EQ(own.password, QStringLiteral("s3cret"));
  EXPECT_TRUE(own.error.isEmpty());

  // Each pass rewrites the file with one more read bit, first for the group and then for others;
  // either one is enough for a refusal whose message suggests chmod 600 and leaves out the
  // password.
  for (const QFile::Permissions others : {owner | QFile::ReadGroup, owner | QFile::ReadOther}) {
    const SettingsPassword::Lookup refused = SettingsPassword::Read(Write(content, others));
    EXPECT_FALSE(refused.password);
    EXPECT_TRUE(refused.error.contains(QStringLiteral("chmod 600"))) << refused.error.toStdString();
    EXPECT_FALSE(refused.error.contains(QStringLiteral("s3cret")));
  }
}

// A file readable by everyone but without the password key is no error, since there is nothing to
// protect. A path that does not exist yields neither a password nor an error.
TEST_F(SettingsPasswordFile, WithoutThePasswordKeyOrFileThereIsNothingToRefuse) {
  const SettingsPassword::Lookup withoutKey = SettingsPassword::Read(
      Write("records-server=postgresql://line1@db/records\n", QFile::ReadOwner | QFile::ReadOther));
  EXPECT_FALSE(withoutKey.password);
  EXPECT_TRUE(withoutKey.error.isEmpty());
  const SettingsPassword::Lookup missing = SettingsPassword::Read(folder.filePath(QStringLiteral("none.conf")));
  EXPECT_FALSE(missing.password);
  EXPECT_TRUE(missing.error.isEmpty());
}

}  // namespace
}  // namespace records
