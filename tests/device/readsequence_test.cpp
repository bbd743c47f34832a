// Replies the link cannot vouch for: malformed and empty datagrams, a report slipped between a
// request and its reply, a board that floods the link, sockets that never greet.
#include <QElapsedTimer>
#include <functional>

#include "device/parameterreads.h"
#include "tests/device/linkfixture.h"
#include "tests/support/mutesocket.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kReadMemory = 0x23;

std::optional<CUSBChannel::Block> ReadIdentity(CUSBChannel& link) {
  return link.ReadInStep<CUSBChannel::Block>(
      [&](CUSBChannel::Block& page) { return link.ReadPage(CUSBChannel::PAGE_IDENTITY, page); });
}

class ReadSequenceTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    board.SetReportPeriod(1ms);
  }
};

// A malformed reply is the board's answer all the same: its exchange fails, nothing is owed,
// the board is not taken for gone, and the very next exchange goes through.
TEST_F(ReadSequenceTest, MalformedOrEmptyReplyFailsOneExchangeOnly) {
  std::atomic<int> lost{0};
  link.SetLostHandler([&] { ++lost; });
  for (const std::size_t size : {std::size_t{64}, std::size_t{0}, std::size_t{1}}) {
    board.SendMalformed(1, size);
    CUSBChannel::Block page;
    EXPECT_FALSE(link.ReadPage(CUSBChannel::PAGE_IDENTITY, page)) << size << " bytes";
    QElapsedTimer timer;
    timer.start();
    const auto identity = ReadIdentity(link);
    ASSERT_TRUE(identity.has_value()) << size << " bytes";
    EXPECT_EQ(*identity, board.ReadPage(CUSBChannel::PAGE_IDENTITY));
    // Nothing was owed: no wait for a reply that would never come.
    EXPECT_LT(timer.elapsed(), 500) << size << " bytes";
    EXPECT_TRUE(link.IsBoardPresent()) << size << " bytes";
  }
  EXPECT_EQ(lost.load(), 0);
}

// A report of the board's own sent right after the request of the middle read, the real reply
// 5 ms later: the reply lands in the next read's pause. The sequence hands nothing out; the
// same sequence without the fault hands out the board's bytes.
TEST_F(ReadSequenceTest, StrayBetweenRequestAndReplySpoilsTheWholeSequence) {
  ASSERT_TRUE(link.LoadGlobalBlock());
  board.SendUnsolicitedBefore(kReadMemory, 3, 5ms);
  EXPECT_FALSE(parameterreads::ReadExpansionCell(link, 0).has_value());

  const std::optional<parameterreads::ExpansionCell> parts = parameterreads::ReadExpansionCell(link, 0);
  ASSERT_TRUE(parts.has_value());
  const auto low = board.ReadMemory(CUSBChannel::CellBlockAddress(CellBlockKind::THRESHOLD_LOW, 0), 64);
  EXPECT_TRUE(std::equal(low.begin(), low.end(), parts->low.begin()));
}

// A local copy is replaced only by a sequence that came in step.
TEST_F(ReadSequenceTest, LocalCopiesKeepTheirValueWhenAStrayArrives) {
  ASSERT_TRUE(link.LoadCellSettings(0));
  const CUSBChannel::CellSettings before = link.GetCellSettings();
  board.SendUnsolicitedBefore(kReadMemory, 1, 5ms);
  EXPECT_FALSE(link.LoadCellSettings(0));
  EXPECT_EQ(link.GetCellSettings(), before);
}

// An output change that ends a run of exchanges is written only while every exchange of the run
// went through in step.
TEST_F(ReadSequenceTest, OutputChangeOfARunIsRefusedOnceTheRunFellOutOfStep) {
  ASSERT_TRUE(link.SetOutput(CUSBChannel::OUTPUT_BUZZER, 0));
  const CUSBHardWare::StepMark start = link.MarkSteps();
  board.SendUnsolicited(1);
  CUSBChannel::ChannelValues values;
  link.ReadChannelValues(values);
  EXPECT_FALSE(link.SetOutput(CUSBChannel::OUTPUT_BUZZER, 1, start));
  EXPECT_EQ(board.Outputs()[CUSBChannel::OUTPUT_BUZZER], 0);
  EXPECT_FALSE(link.InStepSince(start));

  const CUSBHardWare::StepMark fresh = link.MarkSteps();
  EXPECT_TRUE(link.SetOutput(CUSBChannel::OUTPUT_BUZZER, 1, fresh));
  EXPECT_EQ(board.Outputs()[CUSBChannel::OUTPUT_BUZZER], 1);
}

// While the board sends a report of its own every millisecond no read can be vouched for; the
// lamps still go off, from the block as last known, and every other byte keeps its value.
TEST_F(ReadSequenceTest, OutputsGoOffWhileTheBoardFloodsTheLink) {
  for (const int byte : {CUSBChannel::OUTPUT_LAMP_B, 9, CUSBChannel::OUTPUT_BUZZER}) {
    ASSERT_TRUE(link.SetOutput(byte, 1));
  }
  board.SetUnaskedPeriod(1ms);
  for (const int byte : {CUSBChannel::OUTPUT_BUZZER, CUSBChannel::OUTPUT_LAMP_B}) {
    link.SetOutput(byte, 0, CUSBChannel::Unvouched::WriteLastKnown);
  }
  EXPECT_TRUE(WaitUntil([&] {
    const auto outputs = board.Outputs();
    return outputs[CUSBChannel::OUTPUT_BUZZER] == 0 && outputs[CUSBChannel::OUTPUT_LAMP_B] == 0;
  }, 2s));
  EXPECT_EQ(board.Outputs()[9], 1);
  board.SetUnaskedPeriod(0ms);
}

// Sockets that never greet are waited for together, not one after another: a board listed
// after five of them is found within about one handshake time-out, not five.
TEST_F(ReadSequenceTest, BoardAfterSocketsThatNeverGreetIsFoundWithoutWaitingForEachInTurn) {
  board.Unplug();
  std::vector<std::unique_ptr<MuteSocket>> mute;
  for (int i = 0; i < 5; ++i) {
    mute.push_back(std::make_unique<MuteSocket>(plat::VirtualBus::SocketPath(dir.path().toStdString(), "a" + std::to_string(i))));
    ASSERT_TRUE(mute.back()->Bound());
  }
  board::EmulatedBoard greeting(dir.path().toStdString(), "z-board", {});  // listed last
  greeting.SetReportPeriod({});
  ASSERT_TRUE(greeting.Plug());
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(link.Connect(), CUSBChannel::ConnectResult::BoardFound);
  EXPECT_LT(timer.elapsed(), 2 * plat::VirtualBus::kHandshakeTimeout.count());
  EXPECT_TRUE(ReadIdentity(link).has_value());
}

// The emulated board's own silence at the greeting: it takes the connection, sends nothing.
TEST_F(ReadSequenceTest, BoardThatDoesNotGreetIsNotOpened) {
  board.SetGreeting(false);
  EXPECT_EQ(link.Connect(), CUSBChannel::ConnectResult::NoBoard);
  board.SetGreeting(true);
  EXPECT_EQ(link.Connect(), CUSBChannel::ConnectResult::BoardFound);
}

}  // namespace
