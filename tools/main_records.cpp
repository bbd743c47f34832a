// varnostellion-records: the station's test records, in the engineer's window or on the
// command line.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <memory>

#include "records/recordsettings.h"
#include "tools/recordexporter.h"
#include "tools/recordsdatabase.h"
#include "tools/recordsummary.h"
#include "tools/recordswindow.h"
#include "tools/windowtranslation.h"

namespace {

int Fail(const QString& message, int code = 1) {
  std::fprintf(stderr, "varnostellion-records: %s\n", message.toLocal8Bit().constData());
  return code;
}

QString Option(const QCommandLineParser& parser, const char* name) { return parser.value(QLatin1String(name)); }

// The filter options; false with `error` set for a value that is not one.
bool ReadFilter(const QCommandLineParser& parser, tools::RecordFilter& filter, QString& error) {
  for (const auto& [name, field] : {std::pair{"from", &filter.fromMs}, std::pair{"to", &filter.toMs}}) {
    if (!parser.isSet(QLatin1String(name))) continue;
    *field = tools::RecordFilter::ParseTime(Option(parser, name));
    if (!*field) {
      error = QStringLiteral("--%1 takes an ISO 8601 time (UTC unless it says otherwise) or ms since 1970").arg(QLatin1String(name));
      return false;
    }
  }
  if (parser.isSet(QStringLiteral("verdict"))) {
    const std::optional<QString> verdict = tools::RecordFilter::ParseVerdict(Option(parser, "verdict"));
    if (!verdict) {
      error = QStringLiteral("--verdict takes PASS, FAIL or INCOMPLETE");
      return false;
    }
    filter.verdict = *verdict;
  }
  filter.serial = Option(parser, "serial");
  filter.station = Option(parser, "station");
  return true;
}

int Export(const QCommandLineParser& parser, QSqlDatabase& db, const tools::RecordFilter& filter) {
  tools::RecordExporter::Options options;
  options.filter = filter;
  options.channels = parser.isSet(QStringLiteral("channels"));
  const QString format = Option(parser, "format");
  if (format == QLatin1String("json")) {
    options.format = tools::RecordExporter::Format::Json;
  } else if (format != QLatin1String("csv")) {
    return Fail(QStringLiteral("export needs --format csv or --format json"), 2);
  }
  // A file is written under a temporary name and renamed over the target when complete, so a
  // reader never sees half an export. Anything that is not a plain file (a device such as
  // /dev/null, a pipe) is written straight: renaming over it would replace it.
  const QString output = Option(parser, "output");
  const QFileInfo target(output);
  const bool viaPartial = !output.isEmpty() && (!target.exists() || target.isFile());
  const QString partial = output + QStringLiteral(".partial");
  const QString opened = viaPartial ? partial : output;
  std::FILE* out = output.isEmpty() ? stdout : std::fopen(QFile::encodeName(opened).constData(), "wb");
  if (!out) return Fail(QStringLiteral("cannot write %1").arg(output));
  QString error;
  long long written = 0;
  const bool done = tools::RecordExporter(db).Export(options, out, stderr, error, written);
  if (out != stdout) {
    const bool closed = std::fclose(out) == 0;
    const bool placed = !viaPartial || (done && closed &&
                                        std::rename(QFile::encodeName(partial).constData(),
                                                    QFile::encodeName(output).constData()) == 0);
    if (!done || !closed || !placed) {
      if (viaPartial) QFile::remove(partial);
      return Fail(error.isEmpty() ? QStringLiteral("cannot write %1").arg(output) : error);
    }
  }
  return done ? 0 : Fail(error);
}

int Summary(QSqlDatabase& db, const tools::RecordFilter& filter) {
  QString text;
  QString error;
  if (!tools::RecordSummary(db).Write(filter, text, error)) return Fail(error);
  std::fputs(text.toLocal8Bit().constData(), stdout);
  return 0;
}

void AddOptions(QCommandLineParser& parser) {
  parser.setApplicationDescription(
      QStringLiteral("The touch-panel tester's records. Without a command it opens the engineer's window.\n\n"
                     "  export --format csv|json [--channels] [filters] [-o FILE]\n"
                     "  summary [filters]\n\n"
                     "Filters: --from T --to T (end time), --serial S, --verdict V, --station N."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("export or summary; none opens the window"));
  parser.addOptions({
      {QStringLiteral("format"), QStringLiteral("csv or json (JSON Lines)."), QStringLiteral("FORMAT")},
      {QStringLiteral("channels"), QStringLiteral("One row per record and channel; in JSON every cell.")},
      {QStringLiteral("from"), QStringLiteral("Records that ended at or after T (ISO 8601 or ms)."), QStringLiteral("T")},
      {QStringLiteral("to"), QStringLiteral("Records that ended before T."), QStringLiteral("T")},
      {QStringLiteral("serial"), QStringLiteral("Records of this serial."), QStringLiteral("S")},
      {QStringLiteral("verdict"), QStringLiteral("PASS, FAIL or INCOMPLETE."), QStringLiteral("V")},
      {QStringLiteral("station"), QStringLiteral("Records of this station."), QStringLiteral("N")},
      {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("Write to FILE instead of standard output."),
       QStringLiteral("FILE")},
      {QStringLiteral("records"), QStringLiteral("The station's records file (default: this station's)."),
       QStringLiteral("FILE")},
      {QStringLiteral("records-server"), QStringLiteral("The line's records server, postgresql://..."),
       QStringLiteral("URL")},
      {QStringLiteral("lang"), QStringLiteral("The window's language, en or zh; without it English for an English locale, else Chinese."),
       QStringLiteral("LANG")},
  });
}

// The window needs a display and the commands must run without one: a first look at the
// arguments (no command, no --help or --version) decides which application object to build.
bool WantsWindow(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  AddOptions(parser);
  return parser.parse(arguments) && parser.positionalArguments().isEmpty() &&
         !parser.isSet(QStringLiteral("help")) && !parser.isSet(QStringLiteral("version")) &&
         !parser.isSet(QStringLiteral("help-all"));
}

// Which store the window opens: the server or file named on the command line, else the server
// of the settings file, else the file of the settings file (by default the station's own).
int RunWindow(const QCommandLineParser& parser, const QString& settingsFile, const records::RecordSettings& settings) {
  std::optional<resources::Language> language;
  if (parser.isSet(QStringLiteral("lang"))) {
    const QString code = Option(parser, "lang");
    if (code == QLatin1String("en")) {
      language = resources::Language::English;
    } else if (code == QLatin1String("zh")) {
      language = resources::Language::Chinese;
    } else {
      return Fail(QStringLiteral("--lang takes en or zh"), 2);
    }
  }
  const tools::WindowTranslation translation(language.value_or(resources::LanguageOf(QLocale::system())));
  QString server = Option(parser, "records-server");
  const bool fileNamed = parser.isSet(QStringLiteral("records"));
  if (server.isEmpty() && !fileNamed) server = settings.serverUrl;
  tools::RecordsWindow window(fileNamed ? Option(parser, "records") : settings.recordsFile, server, settingsFile);
  window.show();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  const std::unique_ptr<QCoreApplication> app =
      WantsWindow(argc, argv) ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("varnostellion-records"));
  QCoreApplication::setApplicationVersion(QStringLiteral(VARNO_PROGRAM_VERSION));
  QCommandLineParser parser;
  AddOptions(parser);
  parser.process(*app);

  const QString settingsFile = records::RecordSettings::DefaultSettingsFile();
  const records::RecordSettings settings = records::RecordSettings::FromFile(settingsFile);
  const QStringList positional = parser.positionalArguments();
  if (positional.isEmpty()) return RunWindow(parser, settingsFile, settings);
  const QString command = positional.value(0);
  if (positional.size() != 1 || (command != QLatin1String("export") && command != QLatin1String("summary"))) {
    return Fail(QStringLiteral("give one command: export or summary (see --help)"), 2);
  }
  tools::RecordFilter filter;
  QString error;
  if (!ReadFilter(parser, filter, error)) return Fail(error, 2);

  const QString file = parser.isSet(QStringLiteral("records")) ? Option(parser, "records") : settings.recordsFile;
  tools::RecordsDatabase database;
  if (!database.Open(file, Option(parser, "records-server"), settingsFile)) return Fail(database.Error());
  return command == QLatin1String("export") ? Export(parser, database.Database(), filter)
                                            : Summary(database.Database(), filter);
}
