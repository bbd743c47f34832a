#include "resources/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace resources {

namespace {

// The system's locale when it speaks the interface language, keeping the operator's own date
// and number formats; otherwise the language's usual one.
QLocale LocaleOf(Language language) {
  const QLocale system = QLocale::system();
  if (language == Language::English) {
    return system.language() == QLocale::English ? system : QLocale(QLocale::English, QLocale::UnitedStates);
  }
  return system.language() == QLocale::Chinese ? system : QLocale(QLocale::Chinese, QLocale::China);
}

}  // namespace

Language LanguageOf(const QLocale& locale) {
  return locale.language() == QLocale::English ? Language::English : Language::Chinese;
}

Translation::Translation(Language language) : m_language(language), m_previousLocale(QLocale()) {
  // File dialogs show sizes, dates and file types in the default locale's language.
  QLocale::setDefault(LocaleOf(language));
  // qtbase_zh_CN.qm and friends, from Debian's qt6-translations-l10n.
  m_platformInstalled = m_platformTranslator.load(QLocale(), QStringLiteral("qtbase"),
                                                  QStringLiteral("_"),
                                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                        QCoreApplication::installTranslator(&m_platformTranslator);
  if (language != Language::English) return;
  m_installed = m_translator.load(QStringLiteral(":/i18n/varnostellion_en.qm")) &&
                QCoreApplication::installTranslator(&m_translator);
}

Translation::~Translation() {
  QLocale::setDefault(m_previousLocale);
  if (m_installed) QCoreApplication::removeTranslator(&m_translator);
  if (m_platformInstalled) QCoreApplication::removeTranslator(&m_platformTranslator);
}

}  // namespace resources
