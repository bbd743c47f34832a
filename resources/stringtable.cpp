#include "resources/stringtable.h"

#include <QCoreApplication>
#include <map>

#include "resources/resourceids.h"

namespace resources {
namespace {

// Every text of the string table is translated in this context.
QString Translated(const char* text) { return QCoreApplication::translate("StringTable", text); }

}  // namespace

QString String(int id) {
  static const std::map<int, const char*> strings = {
      {IDS_ABOUTBOX, QT_TRANSLATE_NOOP("StringTable", "关于 VarnostellionPlusDlg(&A)...")},
      {IDS_PANE_0, ">"},
      {IDS_SOCKETS_INIT_FAILED, QT_TRANSLATE_NOOP("StringTable", "Windows 套接字初始化失败。")},
      {IDS_PANE_1, QT_TRANSLATE_NOOP("StringTable", "请插入设备")},
      {IDS_PANE_2, QT_TRANSLATE_NOOP("StringTable", "请插入设备")},
  };
  const auto found = strings.find(id);
  return found != strings.end() ? Translated(found->second) : QString();
}

QString VendorLine1() { return Translated(QT_TRANSLATE_NOOP("StringTable", "奥本卡电子 触摸屏测试系统")); }

QString VendorLine2() { return Translated(QT_TRANSLATE_NOOP("StringTable", "泰尔马斯科技 触摸屏测试系统")); }

QString GenericSystemTitle() { return Translated(QT_TRANSLATE_NOOP("StringTable", "电容式触摸屏测试系统")); }

}  // namespace resources
