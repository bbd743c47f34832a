#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

// Where and how the station keeps its test records. The same keys come from the command line
// (--records FILE, --records-server URL, --station NAME, --records-json DIR,
// --serial-pattern REGEX, --no-records) and from the settings file
// $XDG_CONFIG_HOME/varnostellion/varnostellion.conf (keys records, records-server, station,
// records-json, serial-pattern, no-records); the command line wins.
//
// Plain values; read on the thread that starts the program.
namespace records {

class RecordSettings {
 public:
  QString recordsFile;    // the station's SQLite file
  QString serverUrl;      // the line's server; empty: none
  QString station;        // this station's name in every record
  QString jsonDirectory;  // one JSON file per finished record; empty: none
  QString serialPattern;  // a scanned serial must match it whole
  bool enabled = true;    // --no-records: keep no records at all
  QString error;          // why a value was refused; empty when all are usable

  static QString DefaultSerialPattern();
  static QString DefaultRecordsFile();   // $XDG_DATA_HOME/varnostellion/records.sqlite
  static QString DefaultSettingsFile();  // $XDG_CONFIG_HOME/varnostellion/varnostellion.conf

  // The command-line options, to add to the program's parser.
  static QList<QCommandLineOption> Options();
  // The defaults, then the settings file's values (a missing file changes nothing).
  static RecordSettings FromFile(const QString& settingsFile);
  // FromFile, then the values set on the parsed command line (parsed with Options()).
  static RecordSettings Resolve(const QCommandLineParser& parser, const QString& settingsFile);
};

}  // namespace records
