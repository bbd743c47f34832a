// A board that stops answering costs the window nothing: closing, menus and pausing stay quick.
// Wire time is off, so that these run under ThreadSanitizer too.
#include <QApplication>
#include <QElapsedTimer>

#include "tests/app/testerfixture.h"

namespace {

using namespace std::chrono_literals;

class SilentBoardTest : public TesterFixture {
 protected:
  // An identified single board that has just stopped answering, seen failing by the link.
  board::EmulatedBoard& SilencedBoard() {
    board::EmulatedBoard& board = AddBoard();
    board.SetReportPeriod({});
    board.Plug();
    StartWindow();
    EXPECT_TRUE(WaitIdentified());
    board.SetSilent(true);
    return board;
  }
  bool WaitForAFailure() {
    const auto before = window->m_device.FailedExchanges();
    return WaitUntil([&] { return window->m_device.FailedExchanges() > before; }, 10s);
  }
};

bool AsksForOutputs(const plat::Report& report) { return report[1] == 0xAA && report[2] == 0x55 && report[3] == 0x24; }

TEST_F(SilentBoardTest, ClosesWithinThreeSecondsTryingEveryOutput) {
  board::EmulatedBoard& board = SilencedBoard();
  ASSERT_TRUE(WaitForAFailure());
  const std::size_t logged = board.ReceivedReports().size();
  QElapsedTimer timer;
  timer.start();
  window->close();
  EXPECT_LT(timer.elapsed(), 3000);
  // Each of the six output changes asked for the block it would change.
  const auto log = board.ReceivedReports();
  EXPECT_GE(std::count_if(log.begin() + static_cast<std::ptrdiff_t>(logged), log.end(), AsksForOutputs), 6);
  const auto received = board.ReportsReceived();
  RunEventsFor(300ms);
  EXPECT_EQ(board.ReportsReceived(), received);
}

TEST_F(SilentBoardTest, MenusAndPauseStayQuick) {
  SilencedBoard();
  // Pause while the loop sits in a time-out returns within one exchange's bound.
  QElapsedTimer timer;
  timer.start();
  window->m_worker.Pause();
  EXPECT_LT(timer.elapsed(), 1500);
  window->m_worker.Resume();
  ASSERT_TRUE(WaitForAFailure());

  timer.restart();
  window->OnInitMenuPopup(window->TopLevelMenu(1));
  window->OnRButtonDown(Qt::RightButton, Qt::NoModifier, window->m_grid.geometry().center());
  EXPECT_LT(timer.elapsed(), 1000);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);  // no menu: the board does not answer
}

}  // namespace
