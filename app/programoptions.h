#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "board/boardconfig.h"
#include "records/recordsettings.h"
#include "resources/translation.h"

// What the command line asks of the program: where emulated boards live, a built-in
// emulated board to plug in, the interface language, and a screenshot to take instead of
// running on; or just the usage or the version to print.
struct ProgramOptions {
  QString boardDirectory;                  // empty: the virtual bus's default
  std::optional<board::BoardConfig> simulate;  // --simulate single | expansion:RxC
  QString screenshot;                      // --screenshot FILE
  int screenshotDelayMs = 4000;            // --screenshot-after MS
  bool reportFirstPaint = false;           // --report-first-paint
  std::optional<resources::Language> language;  // --lang en | zh; none: the locale's
  records::RecordSettings records;         // --records, --station, ... over the settings file
  QString error;                           // why the arguments were refused
  QString help;                            // --help: the usage text to print
  QString version;                         // --version: the name and version line to print

  static ProgramOptions Parse(const QStringList& arguments);
  // "single" or "expansion:RxC"; no value for anything else.
  static std::optional<board::BoardConfig> ParseSimulation(const QString& text);
};
