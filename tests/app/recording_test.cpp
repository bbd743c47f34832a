// The tester keeps a record of each panel: cycles, board facts, removal, closing and scanned
// serials reach the records file, and the status bar's last pane tells the operator.
#include <QFile>

#include "resources/resourceids.h"
#include "tests/app/recordingfixture.h"

namespace {

using namespace std::chrono_literals;

using RecordingTest = RecordingFixture;

// A scanned serial goes with the next panel; the panel passes, then one with an open channel
// fails and names it, and fails again when left in the fixture at closing. The operator
// sees the serial and then the last verdict.
TEST_F(RecordingTest, ALineOfPanelsGivesOneRecordEachWithItsVerdict) {
  board::EmulatedBoard& board = EmptyFixture();
  EXPECT_EQ(RecordingPaneText(), RecordingPane::tr("序列号：无"));

  Type(QStringLiteral("PNL-0001"));
  EXPECT_TRUE(WaitUntil([&] { return RecordingPaneText() == RecordingPane::tr("序列号：%1").arg("PNL-0001"); }));
  PlaceSweepRemove(board);
  EXPECT_TRUE(WaitUntil([&] { return RecordingPaneText().contains(RecordingPane::tr("上一片：合格")); }, 5s))
      << RecordingPaneText().toStdString();

  board.OpenChannel(0, 5);
  Type(QStringLiteral("PNL-0002"));
  PlaceSweepRemove(board, true, 5);
  EXPECT_TRUE(WaitUntil([&] { return RecordingPaneText().contains(RecordingPane::tr("上一片：不合格")); }, 5s));

  board.SetPanelPlaced(true);
  ASSERT_TRUE(WaitCycles(12));  // present after 3 cycles, settled after 5 more
  ExpectRows(CloseAndRead(), {{"PNL-0001", "PASS", "PANEL_REMOVED", "", "VARNOSTELLION"},
                              {"PNL-0002", "FAIL", "PANEL_REMOVED", "0:5:OPEN", "VARNOSTELLION"},
                              {"", "FAIL", "PROGRAM_CLOSED", "0:5:OPEN", "VARNOSTELLION"}});
}

// With the indication switch on, the sweep is judged: a panel taken out unswept fails with
// every channel never touched. A board pulled out mid-test ends the test as lost.
TEST_F(RecordingTest, TheIndicationSwitchAndTheBoardsLossReachTheRecord) {
  board::EmulatedBoard& board = EmptyFixture();
  window->OnCommand(resources::ID_EDIT_INDICATION);
  ASSERT_TRUE(WaitUntil([&] { return window->m_grid.m_overIndication.load() != 0; }));
  PlaceSweepRemove(board, false);

  board.SetPanelPlaced(true);
  ASSERT_TRUE(WaitCycles(8));
  board.Unplug();
  ASSERT_TRUE(WaitUntil([&] { return window->CurrentBoardState() == CVarnostellionPlusDlgDlg::BoardState::NoBoard; }));

  const std::vector<Row> rows = CloseAndRead();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].verdict, "FAIL");
  EXPECT_EQ(QString::fromStdString(rows[0].reasons).count(QStringLiteral("NEVER_TOUCHED")), verdict::kChannels)
      << rows[0].reasons;
  EXPECT_EQ(rows[1].verdict, "INCOMPLETE");
  EXPECT_EQ(rows[1].ending, "BOARD_LOST");
}

// A serial the pattern refuses is named in the pane and kept from every record; Escape clears
// what was typed; keys held with Ctrl are no part of a serial.
TEST_F(RecordingTest, RefusedSerialsAreShownAndNeverRecorded) {
  board::EmulatedBoard& board = EmptyFixture();
  Type(QStringLiteral("PNL 0003"));
  EXPECT_EQ(RecordingPaneText(), RecordingPane::tr("序列号无效：格式不符"));
  Key(0, QStringLiteral("X"));
  EXPECT_EQ(RecordingPaneText(), RecordingPane::tr("扫描：%1").arg("X"));
  Key(Qt::Key_Escape, QStringLiteral("\x1b"));
  EXPECT_EQ(RecordingPaneText(), RecordingPane::tr("序列号：无"));
  QKeyEvent control(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
  QCoreApplication::sendEvent(window.get(), &control);
  Type(QStringLiteral("PNL-0003"));
  PlaceSweepRemove(board);
  ExpectRows(CloseAndRead(), {{"PNL-0003", "PASS", "PANEL_REMOVED", "", "VARNOSTELLION"}});
}

// A records file that cannot be written keeps the tester testing: the pane says how many
// records wait, and once the file can be written they are all there.
TEST_F(RecordingTest, AnUnwritableFileKeepsRecordsWaitingUntilItCanBeWritten) {
  QFile blocker(settings.recordsFile);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.write("not a records database, just in the way");
  blocker.close();
  board::EmulatedBoard& board = EmptyFixture();
  PlaceSweepRemove(board);
  PlaceSweepRemove(board);
  EXPECT_TRUE(WaitUntil([&] { return RecordingPaneText() == RecordingPane::tr("记录无法写入，%1 条等待").arg(2); }, 5s))
      << RecordingPaneText().toStdString();
  EXPECT_EQ(window->m_statusBar.m_paneBackColor[3], QColor(255, 0, 0));
  EXPECT_TRUE(window->m_statusBar.toolTip().contains(settings.recordsFile)) << window->m_statusBar.toolTip().toStdString();
  ASSERT_TRUE(QFile::remove(settings.recordsFile));
  EXPECT_TRUE(WaitUntil([&] { return RecordingPaneText().contains(RecordingPane::tr("上一片：合格")); }, 10s))
      << RecordingPaneText().toStdString();
  ExpectRows(CloseAndRead(), {{"", "PASS", "PANEL_REMOVED", "", "VARNOSTELLION"},
                              {"", "PASS", "PANEL_REMOVED", "", "VARNOSTELLION"}});
}

}  // namespace
