#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <optional>

// A PostgreSQL server of a test's own: a cluster made by initdb in a scratch folder, reached
// through a Unix socket in that folder (and, when asked, on 127.0.0.1 at a free port), with the
// superuser `postgres` let in without a password and every other account by password. It can
// be stopped and started again while the test runs; it is stopped and its folder removed when
// the object goes.
//
// PostgreSQL refuses to run as root: as root the server runs as the user `postgres`, which owns
// the folder.
class ScratchPostgres {
 public:
  static constexpr const char* kSuperuser = "postgres";

  explicit ScratchPostgres(bool listenOnTcp = false);
  ~ScratchPostgres();
  ScratchPostgres(const ScratchPostgres&) = delete;
  ScratchPostgres& operator=(const ScratchPostgres&) = delete;

  // False, with Error(), when initdb or the server failed (the server's log is in the message).
  bool Start();
  bool Stop();
  const QString& Error() const { return error_; }

  QString SocketFolder() const { return folder_.path(); }
  int Port() const { return port_; }
  // postgresql://user@/database?host=<socket folder>&port=<port>
  QString SocketUrl(const QString& user, const QString& database) const;
  // postgresql://user@127.0.0.1:<port>/database, for a server listening on TCP.
  QString TcpUrl(const QString& user, const QString& database) const;

  // Runs `work` on a superuser connection to `database`, opened for it and closed after it;
  // false, with Error(), when it cannot be opened.
  bool Use(const QString& database, const std::function<void(QSqlDatabase&)>& work);
  // Runs `sql` as the superuser on `database`; false with Error().
  bool Exec(const QString& sql, const QString& database = QStringLiteral("postgres"));
  // The first column of the first row, or nullopt with Error().
  std::optional<QVariant> Value(const QString& sql, const QString& database = QStringLiteral("postgres"));

 private:
  bool Initialise();
  bool Run(const QString& program, const QStringList& arguments);
  QString ServerLog() const;

  QTemporaryDir folder_;
  QString binaries_;
  int port_ = 5432;
  bool listenOnTcp_;
  bool initialised_ = false;
  bool running_ = false;
  QString error_;
};
