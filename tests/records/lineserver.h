#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "records/serveraccess.h"
#include "records/serverurl.h"
#include "tests/support/scratchpostgres.h"

// A scratch server set up as the README tells a line's administrator to: the group role of
// station accounts, an owner of the database `records`, and stations added as accounts named
// after them. Nothing of the machine's own ~/.pgpass leaks in unless a test writes its own.
// A fixture calls Open in its SetUp and Close in its TearDown.
class LineServer {
 public:
  static constexpr const char* kOwner = "records_owner";
  static constexpr const char* kOwnerPassword = "owner-pw-7f3a";

  explicit LineServer(bool listenOnTcp = false) : server(listenOnTcp) {}

  void Open() {
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    ASSERT_TRUE(server.Exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(QLatin1String(records::ServerAccess::kStationRole))))
        << server.Error().toStdString();
    ASSERT_TRUE(server.Exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(QLatin1String(kOwner), QLatin1String(kOwnerPassword))))
        << server.Error().toStdString();
    ASSERT_TRUE(server.Exec(QStringLiteral("CREATE DATABASE records OWNER %1").arg(QLatin1String(kOwner))))
        << server.Error().toStdString();
    savedPassFile_ = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", QFile::encodeName(scratch.filePath(QStringLiteral("no-pgpass"))));
  }

  void Close() {
    if (savedPassFile_.isEmpty()) {
      qunsetenv("PGPASSFILE");
    } else {
      qputenv("PGPASSFILE", savedPassFile_);
    }
  }

  void AddStation(const QString& name, const QString& password) {
    ASSERT_TRUE(server.Exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE %3")
                                .arg(name, password, QLatin1String(records::ServerAccess::kStationRole))))
        << server.Error().toStdString();
  }

  // The stations' password file, as libpq reads it: only its owner may read it.
  void WritePassFile(const QString& user, const QString& password) {
    QFile file(scratch.filePath(QStringLiteral("no-pgpass")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("*:*:*:%1:%2\n").arg(user, password).toUtf8());
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  }

  records::ServerUrl Url(const QString& user) const {
    QString error;
    const std::optional<records::ServerUrl> url =
        records::ServerUrl::Parse(server.SocketUrl(user, QStringLiteral("records")), &error);
    EXPECT_TRUE(url) << error.toStdString();
    return url.value_or(records::ServerUrl());
  }

  // A number the superuser reads from the records database; -1 when the query failed.
  int Count(const QString& sql) {
    const std::optional<QVariant> value = server.Value(sql, QStringLiteral("records"));
    EXPECT_TRUE(value) << server.Error().toStdString();
    return value ? value->toInt() : -1;
  }

  ScratchPostgres server;
  QTemporaryDir scratch;

 private:
  QByteArray savedPassFile_;
};
