// Dialog 107: the expansion-board set-up.
#include "resources/expandtemplate.h"

namespace resources {

DialogTemplate ExpandTemplate() {
  using namespace expand;
  DialogTemplate dialog;
  dialog.id = kDialog;
  dialog.context = "CExpandDlg";
  dialog.caption = QT_TRANSLATE_NOOP("CExpandDlg", "扩展板参数设定");
  dialog.width = 378;
  dialog.height = 303;
  dialog.fontFace = QStringLiteral("MS Shell Dlg");
  const auto edit = [](int id, int x, int y, int width) {
    return DialogItem{id, ItemKind::Edit, nullptr, x, y, width, 14};
  };
  const auto button = [](int id, const char* text, int x, int y) {
    return DialogItem{id, ItemKind::PushButton, text, x, y, 50, 14};
  };
  dialog.items = {
      {kStaticId, ItemKind::Picture, nullptr, 6, 6, 150, 270, false, false, kPicture},
      {kStaticId, ItemKind::GroupBox, QT_TRANSLATE_NOOP("CExpandDlg", "扩展板地址设定"), 162, 6, 210, 72},
      {kStaticId, ItemKind::Label, QT_TRANSLATE_NOOP("CExpandDlg", "扩展板数量"), 174, 24, 35, 8},
      edit(kBoardCount, 228, 18, 138),
      {kStaticId, ItemKind::Label, QT_TRANSLATE_NOOP("CExpandDlg", "扩展板地址"), 174, 42, 35, 8},
      edit(kBoardAddresses[0], 228, 36, 30),
      edit(kBoardAddresses[1], 264, 36, 30),
      edit(kBoardAddresses[2], 300, 36, 30),
      edit(kBoardAddresses[3], 336, 36, 30),
      edit(kBoardAddresses[4], 228, 54, 30),
      edit(kBoardAddresses[5], 264, 54, 30),
      edit(kBoardAddresses[6], 300, 54, 30),
      edit(kBoardAddresses[7], 336, 54, 30),
      {kStaticId, ItemKind::GroupBox, QT_TRANSLATE_NOOP("CExpandDlg", "界面行列数设定"), 162, 84, 210, 54},
      {kStaticId, ItemKind::Label, QT_TRANSLATE_NOOP("CExpandDlg", "行数"), 174, 102, 15, 8},
      {kStaticId, ItemKind::Label, QT_TRANSLATE_NOOP("CExpandDlg", "列数"), 174, 120, 15, 8},
      edit(kRows, 228, 96, 66),
      edit(kCols, 228, 114, 66),
      // Written in English in the Chinese dialog too; translated so that the English one can
      // tell them from the table's read and write buttons below.
      button(kReadLayout, QT_TRANSLATE_NOOP("CExpandDlg", "Read"), 312, 96),
      button(kWriteLayout, QT_TRANSLATE_NOOP("CExpandDlg", "Write"), 312, 114),
      {kStaticId, ItemKind::GroupBox, QT_TRANSLATE_NOOP("CExpandDlg", "通道数映射关系"), 162, 144, 210, 132},
      {kMappingList, ItemKind::ListView, nullptr, 168, 156, 198, 96},
      button(kQuickInit, QT_TRANSLATE_NOOP("CExpandDlg", "快速初始化"), 210, 258),
      button(kReadTable, QT_TRANSLATE_NOOP("CExpandDlg", "读取"), 264, 258),
      button(kWriteTable, QT_TRANSLATE_NOOP("CExpandDlg", "写入"), 318, 258),
      {kOk, ItemKind::DefaultPushButton, QT_TRANSLATE_NOOP("CExpandDlg", "确定"), 270, 282, 50, 14},
      button(kCancel, QT_TRANSLATE_NOOP("CExpandDlg", "取消"), 324, 282),
  };
  return dialog;
}

}  // namespace resources
