// The English translation stays complete: every text the sources mark for translation has a
// finished English text that keeps its arguments and its mnemonic, and the translation holds
// nothing the sources no longer have.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <map>
#include <tuple>

namespace {

// A message is known by its context, its source text and its disambiguation.
using MessageKey = std::tuple<QString, QString, QString>;

struct Translation {
  QString text;
  QString type;  // "unfinished", "obsolete" or "vanished"; empty when finished
};

std::string Describe(const MessageKey& key) {
  return (std::get<0>(key) + QStringLiteral(" \"") + std::get<1>(key) + QStringLiteral("\"")).toStdString();
}

// The messages of a .ts file; a file that cannot be read or parsed fails the test.
std::map<MessageKey, Translation> ReadTs(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  std::map<MessageKey, Translation> messages;
  QXmlStreamReader xml(&file);
  QString context;
  MessageKey key;
  Translation translation;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) {
      if (xml.isEndElement() && xml.name() == QLatin1String("message")) messages[key] = translation;
      continue;
    }
    const auto name = xml.name();
    if (name == QLatin1String("name")) {
      context = xml.readElementText();
    } else if (name == QLatin1String("message")) {
      key = {context, QString(), QString()};
      translation = {};
    } else if (name == QLatin1String("source")) {
      std::get<1>(key) = xml.readElementText();
    } else if (name == QLatin1String("comment")) {
      std::get<2>(key) = xml.readElementText();
    } else if (name == QLatin1String("translation")) {
      translation.type = xml.attributes().value(QLatin1String("type")).toString();
      translation.text = xml.readElementText();
    }
  }
  EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
  return messages;
}

// What lupdate finds in the program's sources today.
std::map<MessageKey, Translation> ScanSources(const QString& ts) {
  QProcess lupdate;
  lupdate.setProcessChannelMode(QProcess::MergedChannels);
  lupdate.start(QStringLiteral(VARNO_LUPDATE),
                {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                 QStringLiteral("@" VARNO_TRANSLATED_SOURCES), QStringLiteral("-ts"), ts});
  EXPECT_TRUE(lupdate.waitForFinished(60000));
  EXPECT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();
  return ReadTs(ts);
}

// The arguments (%1, %L2, ...) of a text, sorted.
std::string Arguments(const QString& text) {
  static const QRegularExpression argument(QStringLiteral("%L?\\d+"));
  QStringList found;
  for (const QRegularExpressionMatch& match : argument.globalMatch(text)) found << match.captured();
  found.sort();
  return found.join(QLatin1Char(' ')).toStdString();
}

// Mnemonic markers: an "&" before a character other than "&".
int Mnemonics(const QString& text) {
  static const QRegularExpression mnemonic(QStringLiteral("(?<!&)&(?!&)"));
  return static_cast<int>(text.count(mnemonic));
}

TEST(Translation, EverySourceTextHasAnEnglishTextAndNoOtherIsKept) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const std::map<MessageKey, Translation> scanned = ScanSources(scratch.filePath(QStringLiteral("scan.ts")));
  const std::map<MessageKey, Translation> committed = ReadTs(QStringLiteral(VARNO_TS_FILE));
  ASSERT_FALSE(scanned.empty()) << "lupdate found no text at all";
  for (const auto& [key, unused] : scanned) {
    EXPECT_TRUE(committed.count(key)) << "no English text for " << Describe(key)
                                      << " (cmake --build --preset default --target update_translations)";
  }
  for (const auto& [key, unused] : committed) {
    EXPECT_TRUE(scanned.count(key)) << "the sources no longer have " << Describe(key);
  }
}

TEST(Translation, EveryEnglishTextIsFinishedAndKeepsArgumentsAndMnemonic) {
  const std::map<MessageKey, Translation> committed = ReadTs(QStringLiteral(VARNO_TS_FILE));
  ASSERT_FALSE(committed.empty());
  for (const auto& [key, translation] : committed) {
    SCOPED_TRACE(Describe(key));
    EXPECT_EQ(translation.type.toStdString(), "") << "not finished";
    EXPECT_FALSE(translation.text.trimmed().isEmpty());
    EXPECT_EQ(Arguments(translation.text), Arguments(std::get<1>(key))) << translation.text.toStdString();
    EXPECT_EQ(Mnemonics(translation.text), Mnemonics(std::get<1>(key))) << translation.text.toStdString();
  }
}

}  // namespace
