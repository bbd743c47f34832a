#include "app/programoptions.h"

#include <QCommandLineParser>
#include <QRegularExpression>

std::optional<board::BoardConfig> ProgramOptions::ParseSimulation(const QString& text) {
  if (text == QLatin1String("single")) return board::BoardConfig{};
  static const QRegularExpression expansion(QStringLiteral("^expansion:(\\d)x(\\d)$"));
  const QRegularExpressionMatch match = expansion.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const board::BoardConfig config =
      board::BoardConfig::Expansion(match.captured(1).toInt(), match.captured(2).toInt());
  if (!config.Valid()) return std::nullopt;
  return config;
}

ProgramOptions ProgramOptions::Parse(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Test station for capacitive touch panels."));
  // Our own help option: the parser's would also offer --help-all with Qt's options, which
  // this command line does not take.
  const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                      QStringLiteral("Displays help on commandline options."));
  parser.addOption(helpOption);
  const QCommandLineOption versionOption = parser.addVersionOption();
  const QCommandLineOption boardDir(QStringLiteral("board-dir"),
                                    QStringLiteral("Directory of the emulated boards."),
                                    QStringLiteral("DIR"));
  const QCommandLineOption simulate(
      QStringLiteral("simulate"),
      QStringLiteral("Plug in a built-in emulated board: single or expansion:RxC."),
      QStringLiteral("MODEL"));
  const QCommandLineOption screenshot(
      QStringLiteral("screenshot"),
      QStringLiteral("Write a PNG of the main window after a few seconds, then close."),
      QStringLiteral("FILE"));
  const QCommandLineOption delay(QStringLiteral("screenshot-after"),
                                 QStringLiteral("Milliseconds before the screenshot."),
                                 QStringLiteral("MS"));
  const QCommandLineOption firstPaint(
      QStringLiteral("report-first-paint"),
      QStringLiteral("Print the time (ms since the epoch) the first grid was painted, for start-up measurements."));
  const QCommandLineOption language(
      QStringLiteral("lang"),
      QStringLiteral("Interface language, en or zh; without it English for an English locale, else Chinese."),
      QStringLiteral("LANG"));
  parser.addOptions({boardDir, simulate, screenshot, delay, firstPaint, language});
  parser.addOptions(records::RecordSettings::Options());

  ProgramOptions options;
  if (!parser.parse(arguments)) {
    options.error = parser.errorText();
    return options;
  }
  // Read before the application object exists, the parser knows no program name of its own.
  if (parser.isSet(helpOption)) {
    options.help = parser.helpText().replace(QStringLiteral("<executable_name>"), arguments.value(0));
  }
  if (parser.isSet(versionOption)) options.version = QStringLiteral("varnostellion " VARNO_PROGRAM_VERSION "\n");
  options.boardDirectory = parser.value(boardDir);
  options.records = records::RecordSettings::Resolve(parser, records::RecordSettings::DefaultSettingsFile());
  if (!options.records.error.isEmpty()) options.error = options.records.error;
  options.screenshot = parser.value(screenshot);
  options.reportFirstPaint = parser.isSet(firstPaint);
  if (parser.isSet(delay)) {
    bool ok = false;
    options.screenshotDelayMs = parser.value(delay).toInt(&ok);
    if (!ok || options.screenshotDelayMs < 0) options.error = QStringLiteral("bad --screenshot-after");
  }
  if (parser.isSet(language)) {
    const QString code = parser.value(language);
    if (code == QLatin1String("en")) {
      options.language = resources::Language::English;
    } else if (code == QLatin1String("zh")) {
      options.language = resources::Language::Chinese;
    } else {
      options.error = QStringLiteral("--lang takes en or zh");
    }
  }
  if (parser.isSet(simulate)) {
    options.simulate = ParseSimulation(parser.value(simulate));
    if (!options.simulate) {
      options.error = QStringLiteral("--simulate takes single or expansion:RxC (at most 9x9)");
    }
  }
  return options;
}
