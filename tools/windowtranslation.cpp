/*
 * Installs the window's English translator only for English, and removes it in the destructor only
 * if it was installed; m_tester takes the tester's translation for any language.
 */
#include "tools/windowtranslation.h"

#include <QCoreApplication>

namespace tools {

WindowTranslation::WindowTranslation(resources::Language language) : m_language(language), m_tester(language) {
  if (language != resources::Language::English) return;
  // The translator is installed only if loading succeeded; a failure at either step leaves
  // m_installed false, and InForce reports it.
  m_installed = m_window.load(QStringLiteral(":/i18n/varnostellion-records_en.qm")) &&
                QCoreApplication::installTranslator(&m_window);
}

WindowTranslation::~WindowTranslation() {
  if (m_installed) QCoreApplication::removeTranslator(&m_window);
}

}  // namespace tools
