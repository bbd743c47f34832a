/*
 * Checks how RecordSettings combines the command line, a settings file and built-in defaults, and
 * which values it refuses. Each test builds its settings through Resolved, which registers
 * RecordSettings::Options on a fresh parser, parses the given arguments and hands parser and file
 * path to RecordSettings::Resolve.
 */
#include "records/recordsettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace records {
namespace {

RecordSettings Resolved(const QStringList& arguments, const QString& settingsFile) {
  QCommandLineParser parser;
  parser.addOptions(RecordSettings::Options());
  // The program name is put in front because QCommandLineParser takes the first argument as the
  // program and never reads it as an option.
  EXPECT_TRUE(parser.parse(QStringList{"varnostellion"} + arguments)) << parser.errorText().toStdString();
  return RecordSettings::Resolve(parser, settingsFile);
}

TEST(RecordSettings, TheCommandLineWinsOverTheFileAndTheFileOverTheDefaults) {
  QTemporaryDir dir;
  const QString conf = dir.filePath("varnostellion.conf");
  QFile file(conf);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The file sets three values and also no-records=false, so the command line's --no-records has
  // to turn off what the file left on.
  file.write("records=/srv/line/a.sqlite\nstation=bench-9\nrecords-json=/srv/json\nno-records=false\n");
  file.close();

  const RecordSettings fromFile = Resolved({}, conf);
  EXPECT_EQ(fromFile.recordsFile, "/srv/line/a.sqlite");
  EXPECT_EQ(fromFile.station, "bench-9");
  EXPECT_EQ(fromFile.jsonDirectory, "/srv/json");
  EXPECT_TRUE(fromFile.enabled);
  EXPECT_EQ(fromFile.serialPattern, RecordSettings::DefaultSerialPattern());
  EXPECT_TRUE(fromFile.error.isEmpty());

  const RecordSettings overridden = Resolved({"--station", "bench-1", "--records", "/tmp/b.sqlite", "--no-records"}, conf);
  EXPECT_EQ(overridden.station, "bench-1");
  EXPECT_EQ(overridden.recordsFile, "/tmp/b.sqlite");
  // The command line gives no JSON folder, so the file's value must still come through beside the
  // overridden ones.
  EXPECT_EQ(overridden.jsonDirectory, "/srv/json");
  EXPECT_FALSE(overridden.enabled);
}

TEST(RecordSettings, DefaultsFollowTheXdgFolders) {
  qputenv("XDG_DATA_HOME", "/data/home");
  qputenv("XDG_CONFIG_HOME", "/config/home");
  EXPECT_EQ(RecordSettings::DefaultRecordsFile(), "/data/home/varnostellion/records.sqlite");
  EXPECT_EQ(RecordSettings::DefaultSettingsFile(), "/config/home/varnostellion/varnostellion.conf");
  // A relative XDG_DATA_HOME does not count, so the default falls back to .local/share under the
  // home folder.
  qputenv("XDG_DATA_HOME", "relative/is/ignored");
  EXPECT_TRUE(RecordSettings::DefaultRecordsFile().endsWith("/.local/share/varnostellion/records.sqlite"));
  qunsetenv("XDG_DATA_HOME");
  qunsetenv("XDG_CONFIG_HOME");
  // An empty settings path with no station option leaves the station to its default.
  const RecordSettings settings = Resolved({}, {});
  EXPECT_FALSE(settings.station.isEmpty());  // the host name
}

TEST(RecordSettings, ABadPatternOrAnEmptyStationIsRefused) {
  // The unclosed bracket and group make "([A-Z" an invalid expression; a station of only a space
  // counts as empty.
  EXPECT_NE(Resolved({"--serial-pattern", "([A-Z"}, {}).error.indexOf("not a valid regular expression"), -1);
  EXPECT_NE(Resolved({"--station", " "}, {}).error.indexOf("station name is empty"), -1);
}

}  // namespace
}  // namespace records
