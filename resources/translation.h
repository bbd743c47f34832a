#pragma once

#include <QLocale>
#include <QTranslator>

namespace resources {

// The languages of the interface: Chinese, in which every text is written, and English.
enum class Language { Chinese, English };

// The language a locale asks for: English for an English locale, Chinese for any other.
Language LanguageOf(const QLocale& locale);

// Puts the interface in a language for as long as it lives: English installs the English texts
// compiled into the program on the application, Chinese needs nothing installed. Widgets take
// their texts when they are built, so it comes before the first window.
class Translation {
 public:
  explicit Translation(Language language);
  ~Translation();
  Translation(const Translation&) = delete;
  Translation& operator=(const Translation&) = delete;

  // False when the English texts could not be installed; the interface then stays Chinese.
  bool InForce() const { return m_language == Language::Chinese || m_installed; }

 private:
  Language m_language;
  QTranslator m_translator;
  bool m_installed = false;
};

}  // namespace resources
