// The editable list driven the way an operator drives it: mouse clicks and keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/editlistctrl.h"
#include "tests/support/waituntil.h"

namespace {

class EditListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    outside = new QLineEdit(&window);
    list = new CEditListCtrl(&window);
    layout->addWidget(outside);
    layout->addWidget(list);
    for (const char* heading : {"序号", "行数", "列数", "索引", "通道"}) {
      list->AddColumn(QString::fromUtf8(heading), 60);
    }
    list->SetNumberedRows(4);
    for (int row = 0; row < 4; ++row) {
      for (int column = 1; column < 5; ++column) list->SetText(row, column, QString::number(row * 10 + column));
    }
    window.resize(400, 240);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    list->setFocus();
  }

  QRect CellRect(int row, int column) const { return list->visualRect(list->model()->index(row, column)); }
  // The cursor goes where the operator clicks: the list judges by where it is.
  void ClickCell(int row, int column) {
    const QPoint point = CellRect(row, column).center();
    QCursor::setPos(list->viewport()->mapToGlobal(point));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
  }
  void CursorOnList() const { QCursor::setPos(list->mapToGlobal(list->rect().center())); }
  void CursorOnOutside() const { QCursor::setPos(outside->mapToGlobal(outside->rect().center())); }
  void OpenEditor(int row, int column) {
    ClickCell(row, column);
    ClickCell(row, column);
    ASSERT_NE(list->Editor(), nullptr);
  }
  QStringList AllTexts() const {
    QStringList texts;
    for (int row = 0; row < list->rowCount(); ++row) {
      for (int column = 0; column < list->columnCount(); ++column) texts << list->Text(row, column);
    }
    return texts;
  }
  // The viewport as painted, without the editor on top of it.
  QImage Painted() const {
    QImage image(list->viewport()->size(), QImage::Format_RGB32);
    list->viewport()->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image;
  }
  QColor Palette(QPalette::ColorRole role) const { return list->palette().color(role); }

  QWidget window;
  QLineEdit* outside = nullptr;
  CEditListCtrl* list = nullptr;
};

void ExpectNoCurrentCell(const CEditListCtrl& list) {
  EXPECT_EQ(list.m_curRow, -1);
  EXPECT_EQ(list.m_curColumn, -1);
  EXPECT_FALSE(list.m_cellSelected);
  EXPECT_FALSE(list.m_clicked);
}

TEST_F(EditListTest, FirstClickMakesCellCurrentAndAClickElsewhereMovesIt) {
  ExpectNoCurrentCell(*list);
  ClickCell(1, 2);
  EXPECT_EQ(list->m_curRow, 1);
  EXPECT_EQ(list->m_curColumn, 2);
  EXPECT_TRUE(list->m_cellSelected);
  EXPECT_TRUE(list->m_clicked);
  EXPECT_EQ(list->Editor(), nullptr);

  ClickCell(3, 4);
  EXPECT_EQ(list->m_curRow, 3);
  EXPECT_EQ(list->m_curColumn, 4);
  EXPECT_EQ(list->Editor(), nullptr);
}

TEST_F(EditListTest, SecondClickOnTheCurrentCellEditsExactlyThatCell) {
  ClickCell(2, 3);
  ClickCell(2, 3);
  CItemEdit* editor = list->Editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), QStringLiteral("23"));
  const QRect cell = CellRect(2, 3);
  EXPECT_EQ(editor->x(), cell.left() + 4);
  EXPECT_LE(editor->geometry().right(), cell.right());
  EXPECT_TRUE(cell.intersects(editor->geometry()));
}

TEST_F(EditListTest, ADoubleClickOnTheCurrentCellAlsoEditsIt) {
  ClickCell(1, 1);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, CellRect(1, 1).center());
  ASSERT_NE(list->Editor(), nullptr);
  EXPECT_EQ(list->Editor()->text(), QStringLiteral("11"));
}

// The key decides the text; where the cursor rests when the edit ends decides whether the cell
// stays current.
TEST_F(EditListTest, EnterWritesTheTypedTextIntoThatCellOnlyAndEscapeLeavesIt) {
  struct Case {
    Qt::Key key;
    bool cursorOnList;
    bool written;
  };
  const Case cases[] = {
      {Qt::Key_Return, true, true},
      {Qt::Key_Escape, true, false},
      {Qt::Key_Return, false, true},
      {Qt::Key_Escape, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << (c.cursorOnList ? " cursor on the list" : " cursor elsewhere"));
    list->SetText(1, 2, QStringLiteral("12"));
    list->ClearCurrentCell();
    QStringList expected = AllTexts();
    OpenEditor(1, 2);
    list->Editor()->selectAll();
    QTest::keyClicks(list->Editor(), QStringLiteral("77"));
    if (c.cursorOnList) {
      CursorOnList();
    } else {
      CursorOnOutside();
    }
    QTest::keyClick(list->Editor(), c.key);

    ASSERT_TRUE(WaitUntil([&] { return list->Editor() == nullptr; }, std::chrono::seconds(2)));
    if (c.written) expected[1 * 5 + 2] = QStringLiteral("77");
    EXPECT_EQ(AllTexts(), expected);
    if (c.cursorOnList) {
      EXPECT_EQ(list->m_curRow, 1);
      EXPECT_EQ(list->m_curColumn, 2);
      EXPECT_TRUE(list->m_cellSelected);
    } else {
      ExpectNoCurrentCell(*list);
    }
    EXPECT_TRUE(list->hasFocus());
  }
}

// Tab is no key of the editor: the edit goes on in the same cell and nothing is written.
TEST_F(EditListTest, TabInTheEditorDoesNothing) {
  for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
    SCOPED_TRACE(key);
    list->ClearCurrentCell();
    const QStringList before = AllTexts();
    OpenEditor(2, 1);
    CItemEdit* editor = list->Editor();
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("9"));
    QTest::keyClick(editor, key);
    QApplication::processEvents();
    EXPECT_EQ(list->Editor(), editor);
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->text(), QStringLiteral("9"));
    EXPECT_EQ(AllTexts(), before);
    EXPECT_EQ(list->m_curRow, 2);
    EXPECT_EQ(list->m_curColumn, 1);
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return list->Editor() == nullptr; }, std::chrono::seconds(2)));
  }
}

// Tab on the list passes the focus on, as in any dialog; the cursor still rests on the list.
TEST_F(EditListTest, TabOnTheListMovesTheFocusOnAndKeepsTheCell) {
  ClickCell(3, 2);
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Tab);
  EXPECT_TRUE(outside->hasFocus());
  EXPECT_EQ(list->Editor(), nullptr);
  EXPECT_EQ(list->m_curRow, 3);
  EXPECT_EQ(list->m_curColumn, 2);
  EXPECT_TRUE(list->m_cellSelected);
}

TEST_F(EditListTest, ClickOnEmptySpaceDropsTheHighlightButKeepsTheCell) {
  ClickCell(0, 1);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, list->viewport()->height() - 3));
  EXPECT_FALSE(list->m_cellSelected);
  EXPECT_EQ(list->m_curRow, 0);
  EXPECT_EQ(list->m_curColumn, 1);
  // A click on the cell again only highlights it; it takes one more to edit.
  ClickCell(0, 1);
  EXPECT_TRUE(list->m_cellSelected);
  EXPECT_EQ(list->Editor(), nullptr);
}

// The list forgets its cell when it loses the focus to another widget while the cursor is off
// the list, not because of where the focus went.
TEST_F(EditListTest, FocusLossForgetsTheCurrentCellOnlyWithTheCursorOffTheList) {
  for (const bool cursorOnList : {false, true}) {
    SCOPED_TRACE(cursorOnList ? "cursor on the list" : "cursor elsewhere");
    list->ClearCurrentCell();
    ClickCell(1, 3);
    list->setFocus();
    if (!cursorOnList) CursorOnOutside();
    outside->setFocus();
    if (cursorOnList) {
      EXPECT_EQ(list->m_curRow, 1);
      EXPECT_EQ(list->m_curColumn, 3);
      EXPECT_TRUE(list->m_cellSelected);
    } else {
      ExpectNoCurrentCell(*list);
    }
  }
}

TEST_F(EditListTest, FocusMovingOutsideWhileEditingKeepsTheTextAndForgetsTheCell) {
  OpenEditor(3, 1);
  list->Editor()->setFocus();
  list->Editor()->selectAll();
  QTest::keyClicks(list->Editor(), QStringLiteral("5"));
  CursorOnOutside();
  outside->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return list->Editor() == nullptr; }, std::chrono::seconds(2)));
  EXPECT_EQ(list->Text(3, 1), QStringLiteral("5"));
  ExpectNoCurrentCell(*list);
}

TEST_F(EditListTest, FocusGoingToTheEditorKeepsTheCurrentCell) {
  ClickCell(2, 2);
  ClickCell(2, 2);
  ASSERT_NE(list->Editor(), nullptr);
  list->Editor()->setFocus();
  EXPECT_EQ(list->m_curRow, 2);
  EXPECT_EQ(list->m_curColumn, 2);
  EXPECT_TRUE(list->m_cellSelected);
}

TEST_F(EditListTest, EditorStaysAtItsLeftEdgeWhenMoved) {
  ClickCell(0, 2);
  ClickCell(0, 2);
  CItemEdit* editor = list->Editor();
  ASSERT_NE(editor, nullptr);
  const int left = editor->m_editLeft;
  editor->move(0, editor->y());
  EXPECT_EQ(editor->x(), left);
  editor->setGeometry(3, editor->y() + 1, editor->width(), editor->height());
  EXPECT_EQ(editor->x(), left);
}

// The columns from the first to the last `color` pixel on three lines through the cell's middle
// (three, so that the dots of a focus rectangle drawn over the box edge leave a gap on one).
std::pair<int, int> SpanOf(const QImage& image, const QRect& cell, QColor color) {
  int first = -1;
  int last = -2;
  for (int y = cell.center().y() - 1; y <= cell.center().y() + 1; ++y) {
    for (int x = cell.left(); x < image.width(); ++x) {
      if (QColor(image.pixel(x, y)) != color) continue;
      if (first < 0 || x < first) first = x;
      last = std::max(last, x);
    }
  }
  return {first, last - first + 1};
}

TEST_F(EditListTest, EmptyCurrentCellShowsAHighlight47PixelsWide) {
  list->SetText(2, 4, QString());
  ClickCell(2, 4);
  QApplication::processEvents();
  const QRect cell = CellRect(2, 4);
  const auto [first, length] = SpanOf(Painted(), cell, Palette(QPalette::Highlight));
  EXPECT_EQ(first, cell.left() + 4);
  EXPECT_EQ(length, std::min(41 + 6, cell.width() - 4));
}

TEST_F(EditListTest, OnlyTheCurrentCellIsHighlighted) {
  ClickCell(1, 1);
  const QImage image = Painted();
  const QColor highlight = Palette(QPalette::Highlight);
  EXPECT_GT(SpanOf(image, CellRect(1, 1), highlight).second, 0);
  for (int column = 0; column < 5; ++column) {
    for (int row : {0, 2, 3}) EXPECT_EQ(SpanOf(image, CellRect(row, column), highlight).second, 0);
  }
}

bool HasInk(const QImage& image, const QRect& area, QColor background) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (QColor(image.pixel(x, y)) != background) return true;
    }
  }
  return false;
}

TEST_F(EditListTest, LongTextEndsInsideItsColumn) {
  list->SetText(0, 1, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
  list->SetText(0, 2, QString());
  const QImage image = Painted();
  const QColor base = Palette(QPalette::Base);
  EXPECT_TRUE(HasInk(image, CellRect(0, 1), base));
  EXPECT_FALSE(HasInk(image, CellRect(0, 2), base));
}

TEST_F(EditListTest, CellUnderTheEditorShowsBlank) {
  list->SetText(1, 3, QStringLiteral("4"));
  ClickCell(1, 3);
  ClickCell(1, 3);
  ASSERT_NE(list->Editor(), nullptr);
  const QRect cell = CellRect(1, 3);
  EXPECT_LT(list->Editor()->geometry().right(), cell.right());
  const QImage image = Painted();
  EXPECT_FALSE(HasInk(image, cell, Palette(QPalette::Base)));
  EXPECT_TRUE(HasInk(image, CellRect(1, 2), Palette(QPalette::Base)));
}

TEST_F(EditListTest, GreyedRowCannotBeMadeCurrentOrEdited) {
  list->SetRowGreyed(3, true);
  ClickCell(3, 2);
  ClickCell(3, 2);
  EXPECT_EQ(list->m_curRow, -1);
  EXPECT_EQ(list->Editor(), nullptr);
}

}  // namespace
