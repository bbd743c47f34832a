// Every text of the dialog templates fits its control as the builder lays the template out in
// the dialog font, in Chinese and in English: nothing is cut off at the right or at the bottom.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

#include "resources/cameratemplate.h"
#include "resources/dialogbuilder.h"
#include "resources/expandtemplate.h"
#include "resources/resourceids.h"
#include "resources/settingtemplate.h"
#include "resources/translation.h"
#include "resources/useraboutemplate.h"

namespace {

QStyleOptionButton ButtonOption(const QAbstractButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
    if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    if (push->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
  }
  return option;
}

// The room the control's style leaves for its text; empty for a control that shows no text.
QSize TextRoom(const QWidget& control) {
  const QStyle& style = *control.style();
  if (const auto* label = qobject_cast<const QLabel*>(&control)) return label->contentsRect().size();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
    const QStyle::SubElement element = qobject_cast<const QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                       : qobject_cast<const QCheckBox*>(button) ? QStyle::SE_CheckBoxContents
                                                                                : QStyle::SE_PushButtonContents;
    const QStyleOptionButton option = ButtonOption(*button);
    return style.subElementRect(element, &option, button).size();
  }
  if (const auto* box = qobject_cast<const QGroupBox*>(&control)) {
    // The title starts inside the frame and must end as far inside the other side.
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect title = style.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    return {box->width() - 2 * title.left(), title.height()};
  }
  return {};
}

QString TextOf(const QWidget& control) {
  if (const auto* label = qobject_cast<const QLabel*>(&control)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) return button->text();
  if (const auto* box = qobject_cast<const QGroupBox*>(&control)) return box->title();
  return {};
}

class DialogTexts : public ::testing::TestWithParam<resources::Language> {};

TEST_P(DialogTexts, EveryTextFitsItsControlInTheDialogFont) {
  const resources::Translation translation(GetParam());
  ASSERT_TRUE(translation.InForce());
  const int dialogs[] = {resources::IDD_ABOUTBOX, resources::setting::kDialog, resources::expand::kDialog,
                         resources::userabout::kDialog, resources::video::kDialog};
  for (const int id : dialogs) {
    const resources::DialogTemplate& dialogTemplate = resources::Dialog(id);
    ASSERT_FALSE(dialogTemplate.items.empty()) << id;
    QWidget dialog;
    resources::DialogBuilder builder(dialogTemplate);
    builder.Build(&dialog);
    const QList<QWidget*> controls = dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(controls.size(), static_cast<qsizetype>(dialogTemplate.items.size())) << id;
    for (qsizetype i = 0; i < controls.size(); ++i) {
      const resources::DialogItem& item = dialogTemplate.items[static_cast<std::size_t>(i)];
      const QWidget& control = *controls[i];
      ASSERT_EQ(control.geometry(), builder.Units().ToPixels(item.x, item.y, item.width, item.height));
      const QString text = TextOf(control);
      if (text.isEmpty()) continue;
      SCOPED_TRACE(QStringLiteral("dialog %1, \"%2\"").arg(id).arg(text).toStdString());
      const QFontMetrics metrics = control.fontMetrics();
      const QSize room = TextRoom(control);
      EXPECT_LE(metrics.horizontalAdvance(text), room.width());
      EXPECT_LE(metrics.height(), room.height());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogTexts,
                         ::testing::Values(resources::Language::Chinese, resources::Language::English),
                         [](const ::testing::TestParamInfo<resources::Language>& info) {
                           return info.param == resources::Language::English ? "English" : "Chinese";
                         });

}  // namespace
