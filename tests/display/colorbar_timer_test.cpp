// The repaint timer sleeps while the grid has no cells and wakes when a size is stored, from
// whichever thread stores it.
#include "display/colorbar.h"
#include "gridfixture.h"
#include "tests/support/waituntil.h"

#include <QEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class SleepingTimer : public ::testing::Test {
 protected:
  // Counts the timer's ticks.
  class TickCounter : public QObject {
   public:
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Timer) ++ticks;
      return false;
    }
    int ticks = 0;
  };

  void SetUp() override {
    grid.resize(300, 200);
    SetGrid(grid, 1, 1);
    grid.installEventFilter(&counter);
    grid.StartRepaintTimer(5);
    // The first tick paints the whole grid, which takes long under a sanitizer: counting
    // starts after it.
    WaitUntil([&] { return counter.ticks > 0; }, std::chrono::seconds(5));
  }
  int TicksDuring(std::chrono::milliseconds span) {
    const int before = counter.ticks;
    RunEventsFor(span);
    return counter.ticks - before;
  }
  bool ShowsACompletePaint() {
    CColorBar complete;
    SetGrid(complete, grid.m_rows.load(), grid.m_cols.load());
    return grid.KeptImage() == PaintGrid(complete, grid.width(), grid.height());
  }

  CColorBar grid;
  TickCounter counter;
};

TEST_F(SleepingTimer, TicksWhileThereAreCellsAndSleepsOnceTheEmptyGridIsShown) {
  EXPECT_GT(TicksDuring(std::chrono::milliseconds(150)), 3);
  grid.m_rows = 0;
  RunEventsFor(std::chrono::milliseconds(30));
  EXPECT_TRUE(ShowsACompletePaint()) << "the empty grid is on the screen before the timer sleeps";
  EXPECT_EQ(TicksDuring(std::chrono::milliseconds(60)), 0);
}

TEST_F(SleepingTimer, ASizeStoredOnAnotherThreadWakesItAtOnce) {
  grid.m_cols = 0;
  RunEventsFor(std::chrono::milliseconds(30));
  std::thread([this] { grid.m_cols = 1; }).join();
  EXPECT_TRUE(WaitUntil([&] { return ShowsACompletePaint(); }, std::chrono::milliseconds(1000)));
  EXPECT_GT(TicksDuring(std::chrono::milliseconds(150)), 3);
}

// The size flips between empty and not at uneven pace while the timer ticks, sleeps and wakes;
// the last store of a size with cells leaves it ticking and the grid drawn.
TEST_F(SleepingTimer, KeepsTickingAfterTheSizeFlipsBetweenEmptyAndNot) {
  std::atomic<bool> done{false};
  std::thread flipper([&] {
    for (int i = 0; i < 400; ++i) {
      grid.m_rows = i % 2;
      std::this_thread::sleep_for(std::chrono::microseconds(100 + (i % 7) * 400));
    }
    grid.m_rows = 1;
    done = true;
  });
  WaitUntil([&] { return done.load(); });
  flipper.join();
  EXPECT_GT(TicksDuring(std::chrono::milliseconds(150)), 3);
  EXPECT_TRUE(ShowsACompletePaint());
}

}  // namespace
