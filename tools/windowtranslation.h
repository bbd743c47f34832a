#pragma once

#include <QTranslator>

#include "resources/translation.h"

namespace tools {

// The records window in a language: the tester's (Qt's own texts, the default locale) and,
// for English, the window's own texts, compiled in as :/i18n/varnostellion-records_en.qm.
// Lives as long as the window; comes before it.
class WindowTranslation {
 public:
  explicit WindowTranslation(resources::Language language);
  ~WindowTranslation();
  WindowTranslation(const WindowTranslation&) = delete;
  WindowTranslation& operator=(const WindowTranslation&) = delete;

  bool InForce() const { return m_language == resources::Language::Chinese || m_installed; }

 private:
  resources::Language m_language;
  resources::Translation m_tester;
  QTranslator m_window;
  bool m_installed = false;
};

}  // namespace tools
