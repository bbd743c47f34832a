#include <QApplication>
#include <QLocale>
#include <cstdio>

#include "app/programoptions.h"
#include "app/varnostellionplusdlgapp.h"
#include "platform/fontsubstitutes.h"
#include "resources/translation.h"

int main(int argc, char** argv) {
  // The options are read before the window system is reached, so --help, --version and a
  // mistyped option work without a display.
  QApplication::setApplicationName(QStringLiteral("VarnostellionPlusDlg"));
  // Lets the desktop put the window under the menu entry's name and icon.
  QApplication::setDesktopFileName(QStringLiteral(VARNO_APP_ID));
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const ProgramOptions options = ProgramOptions::Parse(arguments);
  if (!options.error.isEmpty()) {
    std::fprintf(stderr, "%s\n(--help lists the options)\n", options.error.toLocal8Bit().constData());
    return 2;
  }
  const QString text = !options.help.isEmpty() ? options.help : options.version;
  if (!text.isEmpty()) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return 0;
  }
  QApplication application(argc, argv);
  plat::InstallFontSubstitutes();
  // Before the first window: widgets take their texts when they are built.
  const resources::Translation translation(
      options.language.value_or(resources::LanguageOf(QLocale::system())));
  if (!translation.InForce()) std::fputs("varnostellion: no English texts, the interface stays Chinese\n", stderr);
  if (!translation.PlatformTextsInForce()) {
    std::fputs("varnostellion: Qt's Chinese texts are missing (package qt6-translations-l10n), "
               "file dialogs and buttons stay English\n", stderr);
  }
  CVarnostellionPlusDlgApp program;
  return program.InitInstance(options);
}
