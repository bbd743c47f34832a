#include "resources/menutemplate.h"

#include <map>

#include "resources/resourceids.h"

namespace resources {
namespace {

MenuEntry Command(const char* text, int id, bool greyed = false, bool checked = false) {
  return {MenuEntry::Kind::Command, text, id, greyed, checked, {}};
}

MenuEntry Separator() { return {MenuEntry::Kind::Separator, "", 0, false, false, {}}; }

MenuEntry Popup(const char* text, std::vector<MenuEntry> entries) {
  return {MenuEntry::Kind::Popup, text, 0, false, false, std::move(entries)};
}

std::vector<MenuEntry> MainMenu() {
  return {
      Popup(QT_TRANSLATE_NOOP("Menu", "文件(&F)"),
            {
                Command(QT_TRANSLATE_NOOP("Menu", "保存配置文件(&B)"), ID_FILE_SAVE_CONFIG),
                Command(QT_TRANSLATE_NOOP("Menu", "载入配置文件(&Z)"), ID_FILE_LOAD_CONFIG),
                Separator(),
                Command(QT_TRANSLATE_NOOP("Menu", "保存为旧格式配置文件(&S)"), ID_FILE_SAVE_LEGACY, true),
                Command(QT_TRANSLATE_NOOP("Menu", "载入旧格式配置文件(&L)"), ID_FILE_LOAD_LEGACY, true),
            }),
      Popup(QT_TRANSLATE_NOOP("Menu", "编辑(&E)"),
            {
                Command(QT_TRANSLATE_NOOP("Menu", "设置(&S)"), ID_EDIT_SETTINGS),
                Separator(),
                Command(QT_TRANSLATE_NOOP("Menu", "使能指示(&E)"), ID_EDIT_INDICATION, false, true),
                Command(QT_TRANSLATE_NOOP("Menu", "清除指示(&C)"), ID_EDIT_CLEAR_INDICATION),
                Separator(),
                Popup(QT_TRANSLATE_NOOP("Menu", "使能蜂鸣器(&B)"),
                      {
                          Command(QT_TRANSLATE_NOOP("Menu", "使能(&E)"), ID_BUZZER_ENABLE, false, true),
                          Command(QT_TRANSLATE_NOOP("Menu", "反转(&I)"), ID_BUZZER_INVERT, false, true),
                      }),
                Popup(QT_TRANSLATE_NOOP("Menu", "使能指示灯(&L)"),
                      {
                          Command(QT_TRANSLATE_NOOP("Menu", "使能(&E)"), ID_LED_ENABLE, false, true),
                          Command(QT_TRANSLATE_NOOP("Menu", "反转(&I)"), ID_LED_INVERT, false, true),
                      }),
                Separator(),
                Command(QT_TRANSLATE_NOOP("Menu", "摄像头"), ID_EDIT_CAMERA),
            }),
      Popup(QT_TRANSLATE_NOOP("Menu", "扩展板设定(&X)"),
            {Command(QT_TRANSLATE_NOOP("Menu", "扩展设定(&E)"), ID_EXPANSION_SETTINGS)}),
      Popup(QT_TRANSLATE_NOOP("Menu", "帮助(&H)"),
            {
                Command(QT_TRANSLATE_NOOP("Menu", "检查新版本(&O)"), ID_HELP_CHECK_VERSION),
                Command(QT_TRANSLATE_NOOP("Menu", "关于(&A)"), ID_HELP_ABOUT),
            }),
  };
}

// Its one entry's text is replaced by the cell's own when the menu opens.
std::vector<MenuEntry> ContextMenu() {
  return {Popup("Popup", {Command("&Setting", ID_CELL_SETTINGS)})};
}

}  // namespace

const std::vector<MenuEntry>& Menu(int id) {
  static const std::map<int, std::vector<MenuEntry>> menus = {
      {IDR_MAIN_MENU, MainMenu()},
      {IDR_CONTEXT_MENU, ContextMenu()},
  };
  static const std::vector<MenuEntry> none;
  const auto found = menus.find(id);
  return found != menus.end() ? found->second : none;
}

}  // namespace resources
