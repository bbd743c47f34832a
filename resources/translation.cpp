#include "resources/translation.h"

#include <QCoreApplication>

namespace resources {

Language LanguageOf(const QLocale& locale) {
  return locale.language() == QLocale::English ? Language::English : Language::Chinese;
}

Translation::Translation(Language language) : m_language(language) {
  if (language != Language::English) return;
  m_installed = m_translator.load(QStringLiteral(":/i18n/varnostellion_en.qm")) &&
                QCoreApplication::installTranslator(&m_translator);
}

Translation::~Translation() {
  if (m_installed) QCoreApplication::removeTranslator(&m_translator);
}

}  // namespace resources
