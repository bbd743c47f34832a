#include "records/serverurl.h"

#include <QStringList>
#include <QUrl>

namespace records {
namespace {

// Matched case-insensitively; neither scheme is a prefix of the other, so at most one matches.
const QStringList kSchemes = {QStringLiteral("postgresql://"), QStringLiteral("postgres://")};
const QStringList kSslModes = {QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                               QStringLiteral("require"), QStringLiteral("verify-ca"),
                               QStringLiteral("verify-full")};

QString Decode(const QString& part) { return QUrl::fromPercentEncoding(part.toUtf8()); }

// A value in libpq's key='value' form.
QString Quoted(QString value) {
  // Backslashes are doubled before quotes are escaped, so the backslash added before a quote is
  // not doubled again: O'Neil becomes 'O\'Neil'.
  value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  value.replace(QLatin1Char('\''), QStringLiteral("\\'"));
  return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// Refuses text that is not a whole integer or lies outside 1 to 65535: "0", "70000" and "54x" all
// give nullopt.
std::optional<int> PortNumber(const QString& text) {
  bool ok = false;
  const int port = text.toInt(&ok);
  if (!ok || port < 1 || port > 65535) return std::nullopt;
  return port;
}

// Splits "host:port", "[v6]:port" or "host"; false when the port is not a port.
bool SplitHostPort(const QString& hostPort, QString& host, std::optional<int>& port) {
  QString portText;
  // A bracketed IPv6 host is taken without its brackets and without decoding. After the bracket
  // only nothing or ":port" may follow, so "[::1]5432" is refused.
  if (hostPort.startsWith(QLatin1Char('['))) {
    const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
    if (close < 0) return false;
    host = hostPort.mid(1, close - 1);
    const QString rest = hostPort.mid(close + 1);
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':'))) return false;
    portText = rest.mid(1);
  } else {
    // The last colon splits off the port, so "db:5433" gives host db and port 5433. With no colon
    // the whole text is the host, and Parse keeps the default port 5432.
    const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':'));
    host = Decode(colon < 0 ? hostPort : hostPort.left(colon));
    if (colon >= 0) portText = hostPort.mid(colon + 1);
  }
  if (portText.isEmpty()) return true;
  port = PortNumber(portText);
  return port.has_value();
}

QString PasswordAdvice() {
  return QStringLiteral(
      "a password does not belong in the server URL (ps and shell histories would show it): "
      "put it into ~/.pgpass (or the file PGPASSFILE names) or the settings file, and give "
      "the URL without it");
}

}  // namespace

std::optional<ServerUrl> ServerUrl::Parse(const QString& given, QString* error) {
  const auto fail = [error](const QString& why) -> std::optional<ServerUrl> {
    if (error) *error = why;
    return std::nullopt;
  };
  const QString text = given.trimmed();
  QString rest;
  bool known = false;
  for (const QString& scheme : kSchemes) {
    if (!text.startsWith(scheme, Qt::CaseInsensitive)) continue;
    rest = text.mid(scheme.size());
    known = true;
  }
  if (!known) {
    return fail(QStringLiteral("a server URL starts with postgresql://, for example "
                               "postgresql://station@server:5432/records"));
  }
  const qsizetype question = rest.indexOf(QLatin1Char('?'));
  const QString query = question < 0 ? QString() : rest.mid(question + 1);
  rest = rest.left(question < 0 ? rest.size() : question);
  const qsizetype slash = rest.indexOf(QLatin1Char('/'));
  const QString authority = rest.left(slash < 0 ? rest.size() : slash);
  const QString path = slash < 0 ? QString() : rest.mid(slash + 1);

  ServerUrl url;
  // The last @ ends the user part. With none, at is -1, userInfo stays empty, and mid(at + 1)
  // below passes the whole authority as host and port.
  const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
  const QString userInfo = at < 0 ? QString() : authority.left(at);
  // A colon in the user part means user:password, which is refused before anything is decoded.
  if (userInfo.contains(QLatin1Char(':'))) return fail(PasswordAdvice());
  url.user_ = Decode(userInfo);
  std::optional<int> port;
  if (!SplitHostPort(authority.mid(at + 1), url.host_, port)) {
    return fail(QStringLiteral("the server URL's port is not a number from 1 to 65535"));
  }
  if (port) url.port_ = *port;
  url.database_ = Decode(path);
  if (url.database_.contains(QLatin1Char('/'))) {
    return fail(QStringLiteral("the server URL names a database with a slash in it: give one name after the host"));
  }
  // A pair without = gets an empty value, and empty pairs from && are skipped. The first pair Take
  // refuses ends the parse, with Take's error.
  for (const QString& pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
    const qsizetype equals = pair.indexOf(QLatin1Char('='));
    const QString key = Decode(pair.left(equals < 0 ? pair.size() : equals));
    const QString value = equals < 0 ? QString() : Decode(pair.mid(equals + 1));
    if (!url.Take(key, value, error)) return std::nullopt;
  }
  url.display_ = text;
  return url;
}

bool ServerUrl::Take(const QString& key, const QString& value, QString* error) {
  const auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  // The driver splits its options at semicolons.
  if (value.contains(QLatin1Char(';'))) {
    return fail(QStringLiteral("the server URL's setting %1 holds a semicolon, which cannot be passed on").arg(key));
  }
  if (key == QLatin1String("password")) return fail(PasswordAdvice());
  if (key == QLatin1String("host")) {
    host_ = value;
  } else if (key == QLatin1String("port")) {
    const std::optional<int> port = PortNumber(value);
    if (!port) return fail(QStringLiteral("the server URL's port is not a number from 1 to 65535"));
    port_ = *port;
  } else if (key == QLatin1String("sslmode")) {
    // Only the six modes in kSslModes pass, compared case-sensitively, so REQUIRE is refused.
    if (!kSslModes.contains(value)) {
      return fail(QStringLiteral("the server URL's sslmode is one of %1").arg(kSslModes.join(QStringLiteral(", "))));
    }
    sslMode_ = value;
  } else if (key == QLatin1String("sslrootcert")) {
    sslRootCert_ = value;
  } else if (key == QLatin1String("sslcert")) {
    sslCert_ = value;
  } else if (key == QLatin1String("sslkey")) {
    sslKey_ = value;
  } else if (key == QLatin1String("connect_timeout")) {
    bool ok = false;
    // Both "0" and "ten" are refused. The value is kept as text, as ConnectOptions passes it on.
    if (value.toInt(&ok) < 1 || !ok) return fail(QStringLiteral("the server URL's connect_timeout is a number of seconds"));
    connectTimeout_ = value;
  } else {
    return fail(QStringLiteral("the server URL has a setting this program does not know: %1 (it knows host, "
                               "port, sslmode, sslrootcert, sslcert, sslkey and connect_timeout)")
                    .arg(key));
  }
  return true;
}

QString ServerUrl::ConnectOptions() const {
  QStringList options;
  const auto add = [&options](const char* key, const QString& value) {
    // Empty settings are left out, so libpq applies its own default for an unset sslmode or
    // certificate path.
    if (!value.isEmpty()) options << QLatin1String(key) + QLatin1Char('=') + Quoted(value);
  };
  add("sslmode", sslMode_);
  add("sslrootcert", sslRootCert_);
  add("sslcert", sslCert_);
  add("sslkey", sslKey_);
  add("connect_timeout", connectTimeout_);
  add("application_name", QStringLiteral("varnostellion"));
  // A TCP connection whose peer went silent is given up within about half a minute.
  add("keepalives", QStringLiteral("1"));
  // With idle 10 s and then 3 probes 5 s apart, a silent peer is dropped after about 25 s;
  // tcp_user_timeout bounds unacknowledged data at 30000 ms.
  add("keepalives_idle", QStringLiteral("10"));
  add("keepalives_interval", QStringLiteral("5"));
  add("keepalives_count", QStringLiteral("3"));
  add("tcp_user_timeout", QStringLiteral("30000"));
  // Joined with semicolons, the separator the driver splits at, which is why Take refuses values
  // holding one.
  return options.join(QLatin1Char(';'));
}

}  // namespace records
