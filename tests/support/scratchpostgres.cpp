#include "tests/support/scratchpostgres.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVersionNumber>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Debian keeps the server's programs out of PATH, one folder per major version.
QString ServerBinaries() {
  QDir versions(QStringLiteral("/usr/lib/postgresql"));
  QVersionNumber newest;
  QString found;
  for (const QString& entry : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QVersionNumber version = QVersionNumber::fromString(entry);
    if (!QFile::exists(versions.filePath(entry + QStringLiteral("/bin/initdb"))) || version < newest) continue;
    newest = version;
    found = versions.filePath(entry + QStringLiteral("/bin"));
  }
  if (!found.isEmpty()) return found;
  QProcess config;
  config.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
  config.waitForFinished();
  return QString::fromLocal8Bit(config.readAllStandardOutput()).trimmed();
}

int FreeTcpPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

bool RunningAsRoot() { return ::geteuid() == 0; }

QString ReadText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed() : QString();
}

}  // namespace

ScratchPostgres::ScratchPostgres(bool listenOnTcp)
    : folder_(QDir::tempPath() + QStringLiteral("/varno-pg-XXXXXX")),
      binaries_(ServerBinaries()),
      listenOnTcp_(listenOnTcp) {
  if (listenOnTcp_) port_ = FreeTcpPort();
}

ScratchPostgres::~ScratchPostgres() {
  if (running_) {
    Run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), folder_.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                                   QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
  }
}

QString ScratchPostgres::SocketUrl(const QString& user, const QString& database) const {
  return QStringLiteral("postgresql://%1@/%2?host=%3&port=%4").arg(user, database, SocketFolder()).arg(port_);
}

QString ScratchPostgres::TcpUrl(const QString& user, const QString& database) const {
  return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(user).arg(port_).arg(database);
}

bool ScratchPostgres::Run(const QString& program, const QStringList& arguments) {
  const QString path = QDir(binaries_).filePath(program);
  QProcess process;
  process.setWorkingDirectory(folder_.path());
  // A file, not a pipe: the server that pg_ctl leaves running keeps its output open.
  const QString output = folder_.filePath(program + QStringLiteral(".out"));
  process.setStandardOutputFile(output);
  process.setStandardErrorFile(output, QIODevice::Append);
  process.setStandardInputFile(QProcess::nullDevice());
  if (RunningAsRoot()) {
    process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QLatin1String(kSuperuser),
                                                         QStringLiteral("--"), path} + arguments);
  } else {
    process.start(path, arguments);
  }
  if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
    return true;
  }
  error_ = QStringLiteral("%1 failed (%2): %3\n%4").arg(path, process.errorString(), ReadText(output), ServerLog());
  return false;
}

QString ScratchPostgres::ServerLog() const { return ReadText(folder_.filePath(QStringLiteral("server.log"))); }

bool ScratchPostgres::Initialise() {
  if (!folder_.isValid() || binaries_.isEmpty()) {
    error_ = QStringLiteral("no scratch folder or no PostgreSQL server installed (scripts/deps.sh installs it)");
    return false;
  }
  if (RunningAsRoot()) {
    const passwd* account = ::getpwnam(kSuperuser);
    if (!account || ::chown(QFile::encodeName(folder_.path()).constData(), account->pw_uid, account->pw_gid) != 0) {
      error_ = QStringLiteral("cannot hand the scratch folder to the user postgres");
      return false;
    }
  }
  const QString data = folder_.filePath(QStringLiteral("data"));
  if (!Run(QStringLiteral("initdb"), {QStringLiteral("-D"), data, QStringLiteral("-U"), QLatin1String(kSuperuser),
                                      QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                                      QStringLiteral("--no-sync"), QStringLiteral("--auth=trust")})) {
    return false;
  }
  QFile access(data + QStringLiteral("/pg_hba.conf"));
  QFile settings(data + QStringLiteral("/postgresql.conf"));
  if (!access.open(QIODevice::WriteOnly | QIODevice::Truncate) || !settings.open(QIODevice::Append)) {
    error_ = QStringLiteral("cannot write the scratch server's settings");
    return false;
  }
  access.write(QStringLiteral("local all %1 trust\n"
                              "local all all scram-sha-256\n"
                              "host all all 127.0.0.1/32 scram-sha-256\n")
                   .arg(QLatin1String(kSuperuser))
                   .toUtf8());
  settings.write(QStringLiteral("listen_addresses = '%1'\n"
                                "port = %2\n"
                                "unix_socket_directories = '%3'\n"
                                "fsync = off\n"
                                "full_page_writes = off\n"
                                "shared_buffers = 16MB\n"
                                "max_connections = 40\n")
                     .arg(listenOnTcp_ ? QStringLiteral("127.0.0.1") : QString())
                     .arg(port_)
                     .arg(folder_.path())
                     .toUtf8());
  initialised_ = true;
  return true;
}

bool ScratchPostgres::Start() {
  if (!initialised_ && !Initialise()) return false;
  if (running_) return true;
  running_ = Run(QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), folder_.filePath(QStringLiteral("data")), QStringLiteral("-l"),
                  folder_.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-t"),
                  QStringLiteral("60"), QStringLiteral("start")});
  return running_;
}

bool ScratchPostgres::Stop() {
  if (!running_) return true;
  // Fast: open connections are cut as a crashing server or a pulled cable would cut them.
  if (!Run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), folder_.filePath(QStringLiteral("data")),
                                      QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                                      QStringLiteral("stop")})) {
    return false;
  }
  running_ = false;
  return true;
}

bool ScratchPostgres::Use(const QString& database, const std::function<void(QSqlDatabase&)>& work) {
  static std::atomic<int> next{0};
  const QString name = QStringLiteral("scratch-postgres-%1").arg(next++);
  bool opened = false;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(SocketFolder());
    db.setPort(port_);
    db.setUserName(QLatin1String(kSuperuser));
    db.setDatabaseName(database);
    opened = db.open();
    if (opened) {
      work(db);
    } else {
      error_ = db.lastError().text();
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
  return opened;
}

bool ScratchPostgres::Exec(const QString& sql, const QString& database) {
  bool done = false;
  Use(database, [&](QSqlDatabase& db) {
    QSqlQuery query(db);
    done = query.exec(sql);
    if (!done) error_ = query.lastError().text();
  });
  return done;
}

std::optional<QVariant> ScratchPostgres::Value(const QString& sql, const QString& database) {
  std::optional<QVariant> value;
  Use(database, [&](QSqlDatabase& db) {
    QSqlQuery query(db);
    if (query.exec(sql) && query.next()) {
      value = query.value(0);
    } else {
      error_ = query.lastError().text();
    }
  });
  return value;
}
