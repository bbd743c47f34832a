#pragma once

#include <QCoreApplication>

#include "app/programoptions.h"

// The application: one copy at a time, the board buses and notices, and the main window run
// until it closes.
class CVarnostellionPlusDlgApp {
  Q_DECLARE_TR_FUNCTIONS(CVarnostellionPlusDlgApp)

 public:
  // The name of the lock that tells a second copy that one already runs.
  static constexpr const char* kInstanceName = "{A3F31077923E447CB7E532595EF67D21}";

  // Runs the program with options that main has accepted; the process's exit code.
  int InitInstance(const ProgramOptions& options);

  // Says why the program cannot start: on standard error, and with `onScreen` in a message box
  // too, since a start from the desktop's menu shows no standard error.
  static void ReportRefusal(const QString& why, bool onScreen);
  // Whether the operator sees the program's windows: not so on the offscreen platform.
  static bool OnScreen();
};
