#include <QElapsedTimer>
#include <functional>
#include <thread>

#include "tests/device/linkfixture.h"

namespace {

using namespace std::chrono_literals;

// A fault that hits the board's next reply or replies.
struct ReplyFault {
  const char* name;
  std::chrono::nanoseconds wireTime;  // per report; zero puts every report on the wire at once
  std::function<void(board::EmulatedBoard&)> inject;
  std::chrono::milliseconds lateBy{};  // a reply delay, taken back after the first exchange
};

void PrintTo(const ReplyFault& fault, std::ostream* out) { *out << fault.name; }

const plat::Report& WriteOutputsHeader() {
  static const plat::Report header = ReportOf("AA 55 25");
  return header;
}

// Every output-state block the board was sent, oldest first.
std::vector<CUSBChannel::Block> WrittenOutputs(const std::vector<plat::Report>& log) {
  std::vector<CUSBChannel::Block> blocks;
  for (std::size_t i = 0; i + 1 < log.size(); ++i) {
    if (log[i] != WriteOutputsHeader()) continue;
    CUSBChannel::Block block;
    std::copy_n(log[i + 1].begin() + 1, block.size(), block.begin());
    blocks.push_back(block);
  }
  return blocks;
}

// A page read as a read sequence of its own.
bool ReadPageInStep(CUSBChannel& link, std::uint8_t page, CUSBChannel::Block& data) {
  const auto read = link.ReadInStep<CUSBChannel::Block>([&](CUSBChannel::Block& r) { return link.ReadPage(page, r); });
  if (read) data = *read;
  return read.has_value();
}

class ReplyOrderTest : public LinkFixture, public ::testing::WithParamInterface<ReplyFault> {};

// A late, duplicated or unsolicited report costs the exchanges it meets and is counted; it is
// never taken as another command's answer: every read sequence that reports success holds the
// board's data, every output block written is one the board had, and the traffic after the
// fault goes through.
TEST_P(ReplyOrderTest, FaultIsCountedAndNeverTakenForAnotherAnswer) {
  const ReplyFault& fault = GetParam();
  board.SetReportPeriod(fault.wireTime);
  const CUSBChannel::Block outputsBefore = board.Outputs();
  fault.inject(board);

  const std::uint8_t pages[] = {CUSBChannel::PAGE_REFERENCE, CUSBChannel::PAGE_THRESHOLD_HIGH,
                                CUSBChannel::PAGE_THRESHOLD_LOW, CUSBChannel::PAGE_IDENTITY};
  const auto failuresBefore = link.FailedExchanges();
  std::uint64_t failedSteps = 0;
  std::vector<bool> outcomes;
  for (int step = 0; step < 60; ++step) {
    bool done = false;
    if (step % 3 == 2) {
      done = link.SetOutput(CUSBChannel::OUTPUT_LAMP_A + step % 2, static_cast<std::uint8_t>(step & 1));
    } else {
      const std::uint8_t page = pages[static_cast<std::size_t>(step) % std::size(pages)];
      CUSBChannel::Block data;
      done = ReadPageInStep(link, page, data);
      if (done) {
        EXPECT_EQ(data, board.ReadPage(page)) << "step " << step;
      }
    }
    if (step == 0 && fault.lateBy.count() > 0) board.SetReplyDelay(0ms);
    failedSteps += done ? 0 : 1;
    outcomes.push_back(done);
  }

  EXPECT_GT(failedSteps, 0u) << "the fault went unnoticed";
  EXPECT_EQ(link.FailedExchanges() - failuresBefore, failedSteps);
  EXPECT_TRUE(std::all_of(outcomes.end() - 20, outcomes.end(), [](bool done) { return done; }));
  for (const CUSBChannel::Block& written : WrittenOutputs(LogOf(0))) {
    for (std::size_t byte = 0; byte < written.size(); ++byte) {
      if (byte == CUSBChannel::OUTPUT_LAMP_A || byte == CUSBChannel::OUTPUT_LAMP_B) continue;
      EXPECT_EQ(written[byte], outputsBefore[byte]) << "byte " << byte;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReplyOrderTest,
    ::testing::Values(
        ReplyFault{"Late1200ms", 1ms, [](board::EmulatedBoard& b) { b.SetReplyDelay(1200ms); }, 1200ms},
        ReplyFault{"Late1500ms", 1ms, [](board::EmulatedBoard& b) { b.SetReplyDelay(1500ms); }, 1500ms},
        ReplyFault{"DuplicateOnTheWire", 1ms, [](board::EmulatedBoard& b) { b.DuplicateReplies(3); }},
        ReplyFault{"DuplicateAtOnce", 0ms, [](board::EmulatedBoard& b) { b.DuplicateReplies(3); }},
        ReplyFault{"UnsolicitedOnTheWire", 1ms, [](board::EmulatedBoard& b) { b.SendUnsolicited(3); }},
        ReplyFault{"UnsolicitedAtOnce", 0ms, [](board::EmulatedBoard& b) { b.SendUnsolicited(3); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A read-modify-write whose read does not come in time writes nothing. The board answers late
// but still carries out whatever it is sent, so any write would show in its state.
struct ReadModifyWrite {
  const char* name;
  std::function<bool(CUSBChannel&)> run;
};

void PrintTo(const ReadModifyWrite& c, std::ostream* out) { *out << c.name; }

class FailedReadTest : public LinkFixture, public ::testing::WithParamInterface<ReadModifyWrite> {};

TEST_P(FailedReadTest, WritesNothingBack) {
  link.SetReadTimeout(200ms);
  ASSERT_TRUE(link.LoadGlobalBlock());
  ASSERT_TRUE(link.SetOutput(CUSBChannel::OUTPUT_LAMP_B, 1));
  const auto page = board.ReadPage(CUSBChannel::PAGE_GLOBAL);
  const auto memory = board.ReadMemory(0, 0x200);
  const auto outputs = board.Outputs();
  const auto sent = board.ReportsSent();

  board.SetReplyDelay(400ms);
  EXPECT_FALSE(GetParam().run(link));
  // The late reply has gone out, and the board has carried out whatever came after it.
  ASSERT_TRUE(WaitUntil([&] { return board.ReportsSent() > sent; }, 3s));
  board.SetReplyDelay(0ms);
  CUSBChannel::Block probe;
  ASSERT_TRUE(WaitUntil([&] { return ReadPageInStep(link, CUSBChannel::PAGE_IDENTITY, probe); }, 3s));

  EXPECT_EQ(board.ReadPage(CUSBChannel::PAGE_GLOBAL), page);
  EXPECT_EQ(board.ReadMemory(0, 0x200), memory);
  EXPECT_EQ(board.Outputs(), outputs);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, FailedReadTest,
    ::testing::Values(
        ReadModifyWrite{"SetOutput", [](CUSBChannel& l) { return l.SetOutput(CUSBChannel::OUTPUT_BUZZER, 1); }},
        ReadModifyWrite{"StoreGlobalBlock",
                        [](CUSBChannel& l) {
                          GlobalBlock changed = l.GetGlobalBlock();
                          changed.SetU8(GlobalBlock::GUIOVERD, 7);
                          l.SetGlobalBlock(changed);
                          return l.StoreGlobalBlock();
                        }},
        ReadModifyWrite{"SetExpansionEntry", [](CUSBChannel& l) { return l.SetExpansionEntry(0, 9, 9, 9, 9); }},
        ReadModifyWrite{"LoadGlobalBlockKeepsItsCopy",
                        [](CUSBChannel& l) {
                          const GlobalBlock before = l.GetGlobalBlock();
                          const bool loaded = l.LoadGlobalBlock();
                          EXPECT_EQ(l.GetGlobalBlock(), before);
                          return loaded;
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

class SilentBoardTest : public LinkFixture {};

// Once a reply has failed to come, the link does not wait out a whole time-out per exchange,
// and it takes up the board again once it answers: at the latest when the reply it still owes
// is given up, two time-outs after its request.
TEST_F(SilentBoardTest, FailsFastThenPicksTheBoardUpAgain) {
  link.SetReadTimeout(1000ms);
  board.SetSilent(true);
  CUSBChannel::Block page;
  EXPECT_FALSE(link.ReadPage(CUSBChannel::PAGE_IDENTITY, page));
  for (int i = 0; i < 20; ++i) {
    QElapsedTimer timer;
    timer.start();
    CUSBChannel::ChannelValues values;
    EXPECT_FALSE(link.ReadChannelValues(values));
    EXPECT_LT(timer.elapsed(), 600) << "exchange " << i;
  }
  board.SetSilent(false);
  QElapsedTimer recovery;
  recovery.start();
  ASSERT_TRUE(WaitUntil([&] { return ReadPageInStep(link, CUSBChannel::PAGE_MASK, page); }, 5s));
  EXPECT_LT(recovery.elapsed(), 3000);
  EXPECT_EQ(page, board.ReadPage(CUSBChannel::PAGE_MASK));
}

// A board that dies without a removal notice is reported once, by the exchange that finds it.
TEST_F(SilentBoardTest, KilledBoardIsReportedLostOnce) {
  std::atomic<int> lost{0};
  link.SetLostHandler([&] { ++lost; });
  ASSERT_EQ(link.Connect(), CUSBChannel::ConnectResult::BoardFound);
  EXPECT_TRUE(link.IsBoardPresent());
  board.Crash();
  CUSBChannel::ChannelValues values;
  EXPECT_FALSE(link.ReadChannelValues(values));
  EXPECT_FALSE(link.ReadChannelValues(values));
  EXPECT_EQ(lost.load(), 1);
  EXPECT_FALSE(link.IsBoardPresent());
}

}  // namespace
