#include "resources/settingtemplate.h"

namespace resources {

DialogTemplate SettingTemplate() {
  using namespace setting;
  DialogTemplate dialog;
  dialog.id = kDialog;
  dialog.context = "CSettingDlg";
  dialog.caption = QT_TRANSLATE_NOOP("CSettingDlg", "基准值参数设定");
  dialog.width = 379;
  dialog.height = 351;
  dialog.fontFace = QStringLiteral("MS Shell Dlg");
  // The English button texts are shown as they stand in either language; only the misspelt one
  // has an English translation.
  dialog.items = {
      {kSampleList, ItemKind::ListView, nullptr, 6, 6, 366, 78},
      {kRead, ItemKind::PushButton, "Read", 6, 90, 50, 14},
      {kSave, ItemKind::PushButton, "Save", 270, 90, 50, 14},
      {kLoad, ItemKind::PushButton, "Load", 324, 90, 50, 14},
      {kAverageList, ItemKind::ListView, nullptr, 6, 108, 366, 42},
      {kAverage, ItemKind::PushButton, QT_TRANSLATE_NOOP("CSettingDlg", "Averange"), 6, 156, 50, 14},
      {kStaticId, ItemKind::GroupBox, QT_TRANSLATE_NOOP("CSettingDlg", "坐标范围"), 6, 174, 180, 54},
      {kStaticId, ItemKind::Label, QT_TRANSLATE_NOOP("CSettingDlg", "显示数值上限"), 18, 193, 42, 8},
      {kViewMax, ItemKind::Edit, nullptr, 84, 186, 96, 14},
      {kStaticId, ItemKind::Label, QT_TRANSLATE_NOOP("CSettingDlg", "显示数值下限"), 18, 210, 42, 8},
      {kViewMin, ItemKind::Edit, nullptr, 84, 205, 96, 14},
      {kStaticId, ItemKind::GroupBox, QT_TRANSLATE_NOOP("CSettingDlg", "上下限设定"), 192, 174, 180, 54},
      {kPercentageRule, ItemKind::RadioButton, QT_TRANSLATE_NOOP("CSettingDlg", "按照百分比"), 204, 189, 50, 10},
      {kPercentage, ItemKind::Edit, nullptr, 276, 186, 90, 14},
      {kOffsetRule, ItemKind::RadioButton, QT_TRANSLATE_NOOP("CSettingDlg", "按照下上限"), 204, 209, 50, 10},
      {kLowerOffset, ItemKind::Edit, nullptr, 276, 205, 42, 14},
      {kUpperOffset, ItemKind::Edit, nullptr, 324, 205, 42, 14},
      {kPreview, ItemKind::BlackFrame, nullptr, 6, 234, 306, 108},
      {kOpenAll, ItemKind::PushButton, QT_TRANSLATE_NOOP("CSettingDlg", "全部打开"), 318, 234, 50, 14},
      {kCloseAll, ItemKind::PushButton, QT_TRANSLATE_NOOP("CSettingDlg", "全部关闭"), 318, 253, 50, 14},
      {kOk, ItemKind::DefaultPushButton, QT_TRANSLATE_NOOP("CSettingDlg", "确定"), 318, 313, 50, 14},
      {kCancel, ItemKind::PushButton, QT_TRANSLATE_NOOP("CSettingDlg", "取消"), 318, 330, 50, 14},
  };
  return dialog;
}

}  // namespace resources
