#include "resources/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace resources {

namespace {

QLocale LocaleOf(Language language) {
  return language == Language::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                       : QLocale(QLocale::Chinese, QLocale::China);
}

}  // namespace

Language LanguageOf(const QLocale& locale) {
  return locale.language() == QLocale::English ? Language::English : Language::Chinese;
}

Translation::Translation(Language language) : m_language(language) {
  // qtbase_zh_CN.qm and friends, from Debian's qt6-translations-l10n.
  m_platformInstalled = m_platformTranslator.load(LocaleOf(language), QStringLiteral("qtbase"),
                                                  QStringLiteral("_"),
                                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                        QCoreApplication::installTranslator(&m_platformTranslator);
  if (language != Language::English) return;
  m_installed = m_translator.load(QStringLiteral(":/i18n/varnostellion_en.qm")) &&
                QCoreApplication::installTranslator(&m_translator);
}

Translation::~Translation() {
  if (m_installed) QCoreApplication::removeTranslator(&m_translator);
  if (m_platformInstalled) QCoreApplication::removeTranslator(&m_platformTranslator);
}

}  // namespace resources
