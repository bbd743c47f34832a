#pragma once

#include <QString>
#include <optional>

// The line's server as a connection URL names it:
//   postgresql://user@host:5432/records?sslmode=require
//   postgresql://user@/records?host=/run/postgresql     (a Unix socket in that folder)
// A password never belongs in the URL: it would show in `ps`, in shell histories and in
// messages. libpq finds it in PGPASSFILE or ~/.pgpass, or the settings file gives it.
namespace records {

class ServerUrl {
 public:
  // The URL's parts; nullopt with `error` in plain words when it cannot be used.
  static std::optional<ServerUrl> Parse(const QString& text, QString* error);

  const QString& Host() const { return host_; }  // a name, an address or a socket folder
  int Port() const { return port_; }
  const QString& Database() const { return database_; }
  const QString& User() const { return user_; }
  const QString& SslMode() const { return sslMode_; }  // empty: libpq's default
  // For QSqlDatabase::setConnectOptions: the URL's settings and bounded waits, so that a
  // server that vanished from the network fails an attempt instead of hanging it.
  QString ConnectOptions() const;
  // For messages: the URL as given, which never holds a password.
  QString Display() const { return display_; }

 private:
  bool Take(const QString& key, const QString& value, QString* error);

  QString host_;
  int port_ = 5432;
  QString database_;
  QString user_;
  QString sslMode_;
  QString sslRootCert_;
  QString sslCert_;
  QString sslKey_;
  QString connectTimeout_ = QStringLiteral("10");
  QString display_;
};

}  // namespace records
