// The tester in either interface language: Chinese, in which every text is written, with no
// translation installed, and English with the translation installed before the window is built.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>
#include <optional>

#include "dialogs/expanddlg.h"
#include "resources/translation.h"
#include "tests/app/testerfixture.h"

namespace {

struct LanguageCase {
  const char* name;
  resources::Language language;
  QStringList topLevelMenus;
  QStringList fileMenu;  // its commands, separators left out
  QString noBoardTitle;
  QString noBoard;  // panes 0 and 2
  QString identified;  // pane 0
  QString deviceIdPrefix;  // pane 1
  QString vendorLine;  // pane 2, for the emulated board's brand
  QString framePrefix;  // the title while measuring
  QString expandCaption;
  QStringList expandTexts;  // some of the expansion dialog's controls
  QStringList expandHeadings;  // its mapping list
};

// The commands of a popup, separators left out.
QStringList Commands(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) {
    if (!action->isSeparator()) texts << action->text();
  }
  return texts;
}

// Every text a dialog's controls show, its caption first.
QStringList ControlTexts(const QWidget& dialog) {
  QStringList texts{dialog.windowTitle()};
  for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
  for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) texts << button->text();
  for (const QGroupBox* box : dialog.findChildren<QGroupBox*>()) texts << box->title();
  return texts;
}

// Every text of the menu bar's popups and their commands, nested popups included.
QStringList MenuTexts(const QMenuBar& bar) {
  QStringList texts;
  for (const QMenu* menu : bar.findChildren<QMenu*>()) texts << menu->title() << Commands(*menu);
  return texts;
}

// Texts with a Chinese character left in them.
QStringList Chinese(const QStringList& texts) {
  static const QRegularExpression han(QStringLiteral("\\p{Han}"));
  return texts.filter(han);
}

class LanguageTest : public TesterFixture, public ::testing::WithParamInterface<LanguageCase> {
 protected:
  void SetUp() override { translation.emplace(GetParam().language); }

  QStringList StatusTexts() const { return {Title(), Pane(0), Pane(1), Pane(2)}; }

  std::optional<resources::Translation> translation;
};

TEST_P(LanguageTest, MenusStatusBarAndExpansionDialogSpeakTheLanguage) {
  const LanguageCase& c = GetParam();
  const bool english = c.language == resources::Language::English;
  ASSERT_TRUE(translation->InForce());
  StartWindow();

  QStringList topLevel;
  for (int position = 0; position < 4; ++position) topLevel << window->TopLevelMenu(position)->title();
  EXPECT_EQ(topLevel, c.topLevelMenus);
  EXPECT_EQ(Commands(*window->TopLevelMenu(0)), c.fileMenu);
  EXPECT_EQ(Title(), c.noBoardTitle);
  EXPECT_EQ(Pane(0), c.noBoard);
  EXPECT_EQ(Pane(2), c.noBoard);
  if (english) {
    EXPECT_EQ(Chinese(MenuTexts(*window->MenuBar())), QStringList());
    EXPECT_EQ(Chinese(StatusTexts()), QStringList());
  }

  AddBoard(board::BoardConfig::Expansion(2, 2)).Plug();
  ASSERT_TRUE(WaitUntil([&] {
    return window->CurrentBoardState() == CVarnostellionPlusDlgDlg::BoardState::Identified &&
           Title().startsWith(c.framePrefix);
  }));
  EXPECT_EQ(Pane(0), c.identified);
  EXPECT_TRUE(Pane(1).startsWith(c.deviceIdPrefix)) << Pane(1).toStdString();
  EXPECT_EQ(Pane(1).size(), c.deviceIdPrefix.size() + 35) << Pane(1).toStdString();
  EXPECT_EQ(Pane(2), c.vendorLine);
  if (english) {
    EXPECT_EQ(Chinese(StatusTexts()), QStringList());
  }

  CExpandDlg dialog(window->m_device, window.get());
  const QStringList texts = ControlTexts(dialog);
  EXPECT_EQ(texts.front(), c.expandCaption);
  for (const QString& text : c.expandTexts) EXPECT_TRUE(texts.contains(text)) << text.toStdString();
  QStringList headings;
  for (int column = 0; column < dialog.MappingList().columnCount(); ++column) {
    headings << dialog.MappingList().horizontalHeaderItem(column)->text();
  }
  EXPECT_EQ(headings, c.expandHeadings);
  if (english) {
    EXPECT_EQ(Chinese(texts), QStringList());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, LanguageTest,
    ::testing::Values(
        LanguageCase{"Chinese",
                     resources::Language::Chinese,
                     {"文件(&F)", "编辑(&E)", "扩展板设定(&X)", "帮助(&H)"},
                     {"保存配置文件(&B)", "载入配置文件(&Z)", "保存为旧格式配置文件(&S)", "载入旧格式配置文件(&L)"},
                     "设备已经断开",
                     "设备未插入",
                     "设备已经插入",
                     "设备ID=",
                     "奥本卡电子 触摸屏测试系统",
                     "当前帧=",
                     "扩展板参数设定",
                     {"扩展板地址设定", "界面行列数设定", "行数", "Read", "Write", "快速初始化", "读取", "写入", "确定", "取消"},
                     {"序号", "行数", "列数", "索引", "通道"}},
        LanguageCase{"English",
                     resources::Language::English,
                     {"&File", "&Edit", "E&xpansion", "&Help"},
                     {"&Save Configuration File", "&Load Configuration File", "Save in &Old Format",
                      "Load from Ol&d Format"},
                     "Device disconnected",
                     "No device",
                     "Connected",
                     "Device ID=",
                     "Orbenka Electronics Touch Panel Test System",
                     "Frame=",
                     "Expansion Board Settings",
                     {"Expansion Boards", "Grid Size", "Row", "Get Size", "Set Size", "Quick Init", "Read Board",
                      "Write Board", "OK", "Cancel"},
                     {"No.", "Row", "Col", "Addr. No.", "Channel"}}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

}  // namespace
