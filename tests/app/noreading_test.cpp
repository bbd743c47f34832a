// From reply to lamp: a cycle that read nothing gives no verdict. The grid says so, the pass
// lamp goes off, no failure is announced, and the verdict is back with the next good cycle.
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

#include "platform/devicenotice.h"
#include "tests/app/testerfixture.h"
#include "tests/support/mutesocket.h"

namespace {

using namespace std::chrono_literals;

bool IsWriteOutputs(const plat::Report& report) {
  return report[1] == 0xAA && report[2] == 0x55 && report[3] == 0x25;
}

// The output blocks the board was sent after report `from` of its log.
std::vector<plat::Report> OutputWritesSince(const std::vector<plat::Report>& log, std::size_t from) {
  std::vector<plat::Report> blocks;
  for (std::size_t i = from; i + 1 < log.size(); ++i) {
    if (IsWriteOutputs(log[i])) blocks.push_back(log[i + 1]);
  }
  return blocks;
}

// A fault of the board that lasts a while and ends.
struct LinkFault {
  const char* name;
  std::function<void(board::EmulatedBoard&)> start;
  std::function<void(board::EmulatedBoard&)> end;
};

void PrintTo(const LinkFault& fault, std::ostream* out) { *out << fault.name; }

class NoReadingTest : public TesterFixture, public ::testing::WithParamInterface<LinkFault> {
 protected:
  bool ShowsNoReading() const { return window->m_grid.m_noReading.load(); }
};

// Panel passing: lamp B on. During the fault the grid shows no reading and lamp B goes off; at
// no time is the buzzer or lamp A written on, for the board never measured a failing channel;
// once the board answers again, the pass verdict and lamp B are back.
TEST_P(NoReadingTest, FailedCyclesGiveNoVerdictAndTheVerdictComesBack) {
  board::EmulatedBoard& board = PassingBoard();
  const std::size_t logStart = board.ReceivedReports().size();
  GetParam().start(board);
  EXPECT_TRUE(WaitUntil([&] { return ShowsNoReading(); }, 3s));
  EXPECT_TRUE(WaitUntil([&] { return Output(CUSBChannel::OUTPUT_LAMP_B) == 0; }, 3s));
  EXPECT_EQ(window->m_grid.m_failCount.load(), 0);
  EXPECT_EQ(window->CurrentBoardState(), CVarnostellionPlusDlgDlg::BoardState::Identified);
  GetParam().end(board);
  EXPECT_TRUE(WaitUntil([&] { return !ShowsNoReading() && Output(CUSBChannel::OUTPUT_LAMP_B) == 1; }, 3s));

  for (const plat::Report& block : OutputWritesSince(board.ReceivedReports(), logStart)) {
    EXPECT_EQ(block[1 + CUSBChannel::OUTPUT_BUZZER], 0);
    EXPECT_EQ(block[1 + CUSBChannel::OUTPUT_LAMP_A], 0);
  }
  EXPECT_EQ(Pane(0), QStringLiteral("设备已经插入"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NoReadingTest,
    ::testing::Values(
        LinkFault{"ShortReplies", [](board::EmulatedBoard& b) { b.SendMalformed(200, 64); },
                  [](board::EmulatedBoard& b) { b.SendMalformed(0, 64); }},
        LinkFault{"EmptyReplies", [](board::EmulatedBoard& b) { b.SendMalformed(200, 0); },
                  [](board::EmulatedBoard& b) { b.SendMalformed(0, 0); }},
        LinkFault{"UnaskedReportEveryMillisecond", [](board::EmulatedBoard& b) { b.SetUnaskedPeriod(1ms); },
                  [](board::EmulatedBoard& b) { b.SetUnaskedPeriod(0ms); }}),
    [](const auto& info) { return std::string(info.param.name); });

class CloseTest : public NoReadingTest {};

// Closing while the board floods the link still switches buzzer and lamps off, in time.
TEST_F(CloseTest, OutputsGoOffWhileTheBoardSendsReportsUnasked) {
  board::EmulatedBoard& board = PassingBoard();
  ASSERT_TRUE(board.Touch(0, 3));
  ASSERT_TRUE(WaitUntil([&] { return Output(CUSBChannel::OUTPUT_LAMP_A) == 1; }));
  board.SetUnaskedPeriod(1ms);
  RunEventsFor(200ms);
  QElapsedTimer timer;
  timer.start();
  window->close();
  EXPECT_LT(timer.elapsed(), 3000);
  const auto outputs = board.Outputs();
  EXPECT_EQ(outputs[CUSBChannel::OUTPUT_BUZZER], 0);
  EXPECT_EQ(outputs[CUSBChannel::OUTPUT_LAMP_A], 0);
  EXPECT_EQ(outputs[CUSBChannel::OUTPUT_LAMP_B], 0);
  EXPECT_EQ(outputs[9], 1);
}

class SearchTest : public TesterFixture {};

// Five sockets that never greet beside the board: the window's event loop never stalls while
// the board is looked for (a search on its thread would stall it a second per socket), the
// board is found, and the window closes in time.
TEST_F(SearchTest, WindowNeverWaitsForSocketsThatNeverGreet) {
  std::vector<std::unique_ptr<MuteSocket>> mute;
  for (int i = 0; i < 5; ++i) {
    mute.push_back(std::make_unique<MuteSocket>(plat::VirtualBus::SocketPath(dir.path().toStdString(), "a" + std::to_string(i))));
    ASSERT_TRUE(mute.back()->Bound());
  }
  QElapsedTimer sinceTick;
  qint64 longestGap = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longestGap = std::max(longestGap, sinceTick.restart());
  });
  sinceTick.start();
  ticker.start(10);
  StartWindow();
  board::EmulatedBoard& board = AddBoard();
  board.Plug();  // an arrival, searched for among the mute sockets again
  EXPECT_TRUE(WaitIdentified());
  for (int i = 0; i < 3; ++i) {
    window->OnDeviceChange(plat::DBT_DEVICEARRIVAL, plat::DBT_DEVTYP_DEVICEINTERFACE);
    RunEventsFor(300ms);
  }
  EXPECT_LT(longestGap, 500) << "the window waited on a board";
  QElapsedTimer closing;
  closing.start();
  window->close();
  EXPECT_LT(closing.elapsed(), 3000);
}

}  // namespace
