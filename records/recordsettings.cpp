/*
 * Builds a RecordSettings in layers: first the defaults (the XDG data path, the host name, the
 * default serial pattern), then the values in an INI settings file, then the options set on the
 * command line. Resolve calls FromFile before reading the parser, so a command-line value replaces
 * a file value. The kTextKeys table lets one loop read every text key from either source, while
 * no-records is handled on its own. Resolve checks the merged result last.
 */
#include "records/recordsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

namespace records {
namespace {

// Pairs a key name, which is the same in the file and on the command line, with a pointer to the
// member it fills, so the loops assign through settings.*key.field.
struct Key {
  const char* name;
  QString RecordSettings::* field;
};

// The keys that take a text; no-records is the one switch.
constexpr Key kTextKeys[] = {
    {"records", &RecordSettings::recordsFile},
    {"records-server", &RecordSettings::serverUrl},
    {"station", &RecordSettings::station},
    {"records-json", &RecordSettings::jsonDirectory},
    {"serial-pattern", &RecordSettings::serialPattern},
};

// The variable is used only when it is set and absolute; a relative value is ignored like an unset
// one. For example, with XDG_DATA_HOME unset the result is the home directory plus /.local/share.
QString XdgHome(const char* variable, const char* fallback) {
  const QString value = qEnvironmentVariable(variable);
  if (!value.isEmpty() && QDir::isAbsolutePath(value)) return value;
  return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallback);
}

// Only true, 1 and yes count, in any case and with surrounding spaces; any other text, such as on,
// counts as false.
bool IsTrue(const QString& text) {
  const QString lower = text.trimmed().toLower();
  return lower == QLatin1String("true") || lower == QLatin1String("1") || lower == QLatin1String("yes");
}

}  // namespace

QString RecordSettings::DefaultSerialPattern() { return QStringLiteral("^[A-Za-z0-9._\\-/]{1,64}$"); }

QString RecordSettings::DefaultRecordsFile() {
  return XdgHome("XDG_DATA_HOME", ".local/share") + QStringLiteral("/varnostellion/records.sqlite");
}

QString RecordSettings::DefaultSettingsFile() {
  return XdgHome("XDG_CONFIG_HOME", ".config") + QStringLiteral("/varnostellion/varnostellion.conf");
}

QList<QCommandLineOption> RecordSettings::Options() {
  return {
      {QStringLiteral("records"), QStringLiteral("The station's records file (SQLite)."), QStringLiteral("FILE")},
      {QStringLiteral("records-server"), QStringLiteral("The line's records server, postgresql://user@host:port/db."),
       QStringLiteral("URL")},
      {QStringLiteral("station"), QStringLiteral("This station's name in its records (default: the host name)."),
       QStringLiteral("NAME")},
      {QStringLiteral("records-json"), QStringLiteral("Also write each finished record as a JSON file into DIR."),
       QStringLiteral("DIR")},
      {QStringLiteral("serial-pattern"), QStringLiteral("Regular expression a scanned serial must match."),
       QStringLiteral("REGEX")},
      {QStringLiteral("no-records"), QStringLiteral("Keep no test records.")},
  };
}

RecordSettings RecordSettings::FromFile(const QString& settingsFile) {
  RecordSettings settings;
  settings.recordsFile = DefaultRecordsFile();
  settings.station = QSysInfo::machineHostName();
  settings.serialPattern = DefaultSerialPattern();
  // An empty path or a missing file gives the defaults with no error.
  if (settingsFile.isEmpty() || !QFileInfo::exists(settingsFile)) return settings;
  const QSettings file(settingsFile, QSettings::IniFormat);
  // The error is recorded, but the keys are still read from whatever QSettings could load.
  if (file.status() != QSettings::NoError) {
    settings.error = QStringLiteral("cannot read the settings file %1").arg(settingsFile);
  }
  for (const Key& key : kTextKeys) {
    const QString name = QLatin1String(key.name);
    if (file.contains(name)) settings.*key.field = file.value(name).toString();
  }
  if (file.contains(QStringLiteral("no-records"))) {
    // In the file, no-records can turn records off or leave them on.
    settings.enabled = !IsTrue(file.value(QStringLiteral("no-records")).toString());
  }
  return settings;
}

RecordSettings RecordSettings::Resolve(const QCommandLineParser& parser, const QString& settingsFile) {
  RecordSettings settings = FromFile(settingsFile);
  for (const Key& key : kTextKeys) {
    const QString name = QLatin1String(key.name);
    if (parser.isSet(name)) settings.*key.field = parser.value(name);
  }
  // The command line can only turn records off; it cannot re-enable records that the file turned
  // off.
  if (parser.isSet(QStringLiteral("no-records"))) settings.enabled = false;

  // Only the first failing check is reported. If every check passes, an error left by FromFile
  // stays.
  if (!QRegularExpression(settings.serialPattern).isValid()) {
    settings.error = QStringLiteral("the serial pattern %1 is not a valid regular expression").arg(settings.serialPattern);
  } else if (settings.station.trimmed().isEmpty()) {
    settings.error = QStringLiteral("the station name is empty");
  } else if (settings.recordsFile.isEmpty()) {
    settings.error = QStringLiteral("the records file name is empty");
  }
  return settings;
}

}  // namespace records
