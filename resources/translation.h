#pragma once

#include <QLocale>
#include <QTranslator>

namespace resources {

// The languages of the interface: Chinese, in which every text is written, and English.
enum class Language { Chinese, English };

// The language a locale asks for: English for an English locale, Chinese for any other.
Language LanguageOf(const QLocale& locale);

// Puts the interface in a language for as long as it lives: English installs the English texts
// compiled into the program on the application, Chinese needs none of ours. Either installs
// Qt's own texts of that language (file dialogs, standard buttons), which Qt writes in
// English, and makes a locale of that language the default, in which file dialogs show sizes,
// dates and file types. Widgets take their texts when they are built, so it comes before the
// first window.
class Translation {
 public:
  explicit Translation(Language language);
  ~Translation();
  Translation(const Translation&) = delete;
  Translation& operator=(const Translation&) = delete;

  // False when the English texts could not be installed; the interface then stays Chinese.
  bool InForce() const { return m_language == Language::Chinese || m_installed; }
  // False when Qt's texts of a Chinese interface are missing: its dialogs' standard texts then
  // stay English. An English interface needs none.
  bool PlatformTextsInForce() const { return m_language == Language::English || m_platformInstalled; }

 private:
  Language m_language;
  QLocale m_previousLocale;
  QTranslator m_translator;
  QTranslator m_platformTranslator;
  bool m_installed = false;
  bool m_platformInstalled = false;
};

}  // namespace resources
