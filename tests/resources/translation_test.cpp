// Qt's own texts (file dialogs, standard buttons) follow the interface language, so a Chinese
// operator meets no English text and an English one no Chinese.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <optional>

#include "resources/translation.h"

namespace {

struct PlatformTextCase {
  const char* name;
  resources::Language language;
  QString ok;       // a message box's button
  QString yes;      // asking whether to replace a file
  QString saveAs;   // the save dialog's caption
  QString noBytes;  // the size of an empty file in the dialog's list
  bool han;         // whether the file dialog's texts are Chinese
};

// Every label and button text of a dialog, mnemonics left out.
QStringList ShownTexts(const QWidget& dialog) {
  QStringList texts;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
  for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) texts << button->text();
  texts.removeAll(QString());
  return texts.replaceInStrings(QRegularExpression(QStringLiteral("\\(?&.\\)?")), QString());
}

QStringList WithHan(const QStringList& texts, bool han) {
  static const QRegularExpression anyHan(QStringLiteral("\\p{Han}"));
  QStringList found;
  for (const QString& text : texts) {
    if (text.contains(anyHan) == han) found << text;
  }
  return found;
}

// Texts of words in Latin letters; file names and the like are shown in no label.
QStringList WithLatinWords(const QStringList& texts) {
  return texts.filter(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")));
}

class PlatformTextTest : public ::testing::TestWithParam<PlatformTextCase> {};

TEST_P(PlatformTextTest, StandardButtonsAndTheFileDialogSpeakTheInterfaceLanguage) {
  const PlatformTextCase& c = GetParam();
  const QLocale before;
  std::optional<resources::Translation> translation(std::in_place, c.language);
  ASSERT_TRUE(translation->PlatformTextsInForce()) << "Qt's translations are not installed";

  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Yes);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), c.ok);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text(), c.yes);
  QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("x"), QMessageBox::Ok);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), c.ok);

  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QStringLiteral("*.ini"));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), c.saveAs);
  EXPECT_EQ(QLocale().formattedDataSize(0), c.noBytes);
  const QStringList texts = ShownTexts(dialog);
  ASSERT_FALSE(texts.isEmpty());
  if (c.han) {
    EXPECT_EQ(WithLatinWords(texts), QStringList()) << texts.join('|').toStdString();
  } else {
    EXPECT_EQ(WithHan(texts, true), QStringList()) << texts.join('|').toStdString();
  }

  // Once the interface's translation ends, nothing of it is left installed.
  translation.reset();
  EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Ok).button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
  EXPECT_EQ(QLocale(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, PlatformTextTest,
    ::testing::Values(PlatformTextCase{"Chinese", resources::Language::Chinese, QStringLiteral("确定"),
                                       QStringLiteral("是(&Y)"), QStringLiteral("另存为"), QStringLiteral("0 字节"), true},
                      PlatformTextCase{"English", resources::Language::English, QStringLiteral("OK"),
                                       QStringLiteral("&Yes"), QStringLiteral("Save As"), QStringLiteral("0 bytes"), false}),
    [](const ::testing::TestParamInfo<PlatformTextCase>& info) { return std::string(info.param.name); });

}  // namespace
