#include "records/paneltest.h"

#include <gtest/gtest.h>

#include <functional>

#include "records/cellblob.h"
#include "records/recordtext.h"
#include "tests/records/syntheticpanel.h"

namespace records {
namespace {

using testing::ChannelId;
using testing::SyntheticPanel;

enum class Op { Rest, Sweep, Empty, Scan, Lost, Close, NoReading, Hover };
struct Step {
  Op op;
  int count = 1;  // cycles; for Sweep the number of channels touched in turn (-1: all)
  std::string serial = {};
};

struct Expected {
  std::string serial;
  Verdict verdict;
  Ending ending;
  std::vector<std::pair<ChannelId, Reason>> failures = {};
  int noReadingCycles = 0;
};

struct Case {
  const char* name;
  std::function<void(SyntheticPanel&)> setUp;
  std::vector<Step> steps;
  std::vector<Expected> records;
};

std::vector<std::pair<ChannelId, Reason>> NeverTouched(int cell, int from, int to) {
  std::vector<std::pair<ChannelId, Reason>> failures;
  for (int k = from; k < to; ++k) failures.push_back({{cell, k}, Reason::NeverTouched});
  return failures;
}

const Step kPlace{Op::Rest, 10};
const Step kSweepAll{Op::Sweep, -1};
const Step kRemove{Op::Empty, 5};
void Nothing(SyntheticPanel&) {}

class Runner {
 public:
  Runner(int rows, int cols) : panel(rows, cols), test("station-7") { test.SetBoard({"DEV-42", "expansion", "3.1"}); }

  void Run(const Step& step) {
    switch (step.op) {
      case Op::Rest:
      case Op::Empty:
        for (int i = 0; i < step.count; ++i) Keep(test.OnCycle(panel.Cycle(step.op == Op::Rest)));
        break;
      case Op::Hover: {
        const int level = panel.restLevel;
        const int noise = panel.noise;
        panel.restLevel = 880;  // about one channel in five at or above the lower limit
        panel.noise = 30;
        for (int i = 0; i < step.count; ++i) Keep(test.OnCycle(panel.Cycle(true)));
        panel.restLevel = level;
        panel.noise = noise;
        break;
      }
      case Op::Sweep: {
        const int all = panel.Cells() * verdict::kChannels;
        const int count = step.count < 0 ? all : step.count;
        for (int i = 0; i < count; ++i) Keep(test.OnCycle(panel.Cycle(true, i)));
        break;
      }
      case Op::NoReading:
        for (int i = 0; i < step.count; ++i) Keep(test.OnCycle(panel.Failed()));
        break;
      case Op::Scan: Keep(test.OnSerial(step.serial, panel.NowMs())); break;
      case Op::Lost: Keep(test.OnBoardLost(panel.NowMs())); break;
      case Op::Close: Keep(test.OnClose(panel.NowMs())); break;
    }
  }

  void Keep(std::optional<Record> record) {
    if (record) records.push_back(std::move(*record));
  }

  SyntheticPanel panel;
  PanelTest test;
  std::vector<Record> records;
};

std::vector<std::pair<ChannelId, Reason>> FailuresOf(const Record& record) {
  std::vector<std::pair<ChannelId, Reason>> failures;
  for (const Failure& failure : record.failures) {
    failures.push_back({{failure.row * record.cols + failure.col, failure.channel}, failure.reason});
  }
  return failures;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PanelTestRules : public ::testing::TestWithParam<Case> {};

TEST_P(PanelTestRules, RecordsAsTheRulesSay) {
  const Case& c = GetParam();
  Runner runner(1, 2);
  c.setUp(runner.panel);
  for (const Step& step : c.steps) runner.Run(step);

  ASSERT_EQ(runner.records.size(), c.records.size());
  for (std::size_t i = 0; i < c.records.size(); ++i) {
    SCOPED_TRACE(i);
    const Record& record = runner.records[i];
    const Expected& expected = c.records[i];
    EXPECT_EQ(record.serial, expected.serial);
    EXPECT_EQ(RecordText::FromVerdict(record.verdict).toStdString(), RecordText::FromVerdict(expected.verdict).toStdString());
    EXPECT_EQ(RecordText::FromEnding(record.ending).toStdString(), RecordText::FromEnding(expected.ending).toStdString());
    EXPECT_EQ(FailuresOf(record), expected.failures);
    EXPECT_EQ(record.noReadingCycles, expected.noReadingCycles);
    EXPECT_EQ(record.station, "station-7");
    EXPECT_EQ(record.deviceId, "DEV-42");
    EXPECT_LE(record.startMs, record.endMs);
  }
}

// Two cells of 32 channels; the sweep touches cell 0's channels, then cell 1's.
INSTANTIATE_TEST_SUITE_P(
    Rows, PanelTestRules,
    ::testing::Values(
        Case{"GoodPanelSwept", Nothing, {kPlace, kSweepAll, kRemove}, {{"", Verdict::Pass, Ending::PanelRemoved}}},
        Case{"OpenChannel",
             [](SyntheticPanel& p) { p.open = {{1, 5}}; },
             {kPlace, kSweepAll, kRemove},
             {{"", Verdict::Fail, Ending::PanelRemoved, {{{1, 5}, Reason::Open}}}}},
        Case{"StuckChannelIsAShortNotATouch",
             [](SyntheticPanel& p) { p.stuck = {{0, 7}}; },
             {kPlace, kSweepAll, kRemove},
             {{"", Verdict::Fail, Ending::PanelRemoved, {{{0, 7}, Reason::Short}}}}},
        Case{"RemovedMidSweep",
             Nothing,
             {kPlace, {Op::Sweep, 40}, kRemove},
             {{"", Verdict::Fail, Ending::PanelRemoved, NeverTouched(1, 8, 32)}}},
        Case{"IndicationOffNeedsNoSweep",
             [](SyntheticPanel& p) { p.indication = false; },
             {kPlace, kRemove},
             {{"", Verdict::Pass, Ending::PanelRemoved}}},
        Case{"IndicationOnWithoutSweep",
             Nothing,
             {kPlace, kRemove},
             {{"", Verdict::Fail, Ending::PanelRemoved, [] {
                 auto all = NeverTouched(0, 0, 32);
                 for (auto& f : NeverTouched(1, 0, 32)) all.push_back(f);
                 return all;
               }()}}},
        Case{"NoiseAroundTheLowerLimitJudgedOnTheMean",
             [](SyntheticPanel& p) {
               p.indication = false;
               p.restLevel = 950;
               p.noise = 60;
             },
             {{Op::Rest, 200}, kRemove},
             {{"", Verdict::Pass, Ending::PanelRemoved}}},
        Case{"HoveringBetweenPresentAndAbsentChangesNothing",
             [](SyntheticPanel& p) { p.indication = false; },
             {{Op::Hover, 100}, kPlace, {Op::Hover, 100}, kRemove, {Op::Hover, 100}},
             {{"", Verdict::Pass, Ending::PanelRemoved}}},
        Case{"ScanThenPanel",
             Nothing,
             {{Op::Scan, 1, "SN-001"}, {Op::Empty, 20}, kPlace, kSweepAll, kRemove},
             {{"SN-001", Verdict::Pass, Ending::PanelRemoved}}},
        Case{"PanelThenScan",
             Nothing,
             {kPlace, {Op::Scan, 1, "SN-002"}, kSweepAll, kRemove},
             {{"SN-002", Verdict::Pass, Ending::PanelRemoved}}},
        Case{"TwoScansInARow",
             Nothing,
             {{Op::Scan, 1, "SN-A"}, {Op::Scan, 1, "SN-B"}, kPlace, kSweepAll, kRemove},
             {{"SN-A", Verdict::Incomplete, Ending::NextSerial}, {"SN-B", Verdict::Pass, Ending::PanelRemoved}}},
        Case{"NextScanWhilePanelStaysJudgesTheFirst",
             [](SyntheticPanel& p) { p.indication = false; },
             {{Op::Scan, 1, "SN-A"}, kPlace, {Op::Scan, 1, "SN-B"}, kPlace, kRemove},
             {{"SN-A", Verdict::Pass, Ending::NextSerial}, {"SN-B", Verdict::Pass, Ending::PanelRemoved}}},
        Case{"BoardLostIsNeverAPass",
             Nothing,
             {kPlace, kSweepAll, {Op::Lost}, kRemove},
             {{"", Verdict::Incomplete, Ending::BoardLost}}},
        Case{"BoardLostKeepsAFaultFoundAtRest",
             [](SyntheticPanel& p) { p.open = {{0, 0}}; },
             {kPlace, {Op::Lost}},
             {{"", Verdict::Fail, Ending::BoardLost, {{{0, 0}, Reason::Open}}}}},
        Case{"ProgramClosedIsNeverAPass",
             [](SyntheticPanel& p) { p.indication = false; },
             {kPlace, {Op::Close}},
             {{"", Verdict::Incomplete, Ending::ProgramClosed}}},
        Case{"RemovedBeforeSettling", Nothing, {{Op::Rest, 4}, kRemove}, {{"", Verdict::Incomplete, Ending::PanelRemoved}}},
        Case{"CyclesWithoutReadingAreCountedNotJudged",
             Nothing,
             {kPlace, {Op::Sweep, 20}, {Op::NoReading, 7}, {Op::Sweep, -1}, kRemove},
             {{"", Verdict::Pass, Ending::PanelRemoved, {}, 7}}},
        Case{"NoPanelNoScanNoRecord", Nothing, {{Op::Empty, 50}, {Op::NoReading, 5}, {Op::Close}}, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(PanelTestRecord, HoldsTimesRestValuesTouchesAndTheLimitsFingerprint) {
  Runner runner(1, 2);
  runner.panel.noise = 0;
  const std::int64_t placedMs = SyntheticPanel::kStartMs;
  runner.Run(kPlace);
  runner.Run({Op::Sweep, 3});
  runner.Run(kRemove);
  ASSERT_EQ(runner.records.size(), 1u);
  const Record& record = runner.records[0];

  EXPECT_EQ(record.startMs, placedMs);                                 // first cycle that read present
  EXPECT_EQ(record.endMs, placedMs + 13 * SyntheticPanel::kCycleMs);   // first cycle that read absent
  EXPECT_TRUE(record.indication);
  ASSERT_EQ(record.cells.size(), 2u);
  const CellResult& cell = record.cells[0];
  EXPECT_EQ(cell.row, 0);
  EXPECT_EQ(record.cells[1].col, 1);
  EXPECT_EQ(cell.channels[0].rest, 1000);
  EXPECT_EQ(cell.channels[0].minimum, 1000);
  EXPECT_EQ(cell.channels[0].maximum, 1500);
  EXPECT_EQ(cell.channels[0].firstTouchMs, 10 * SyntheticPanel::kCycleMs);
  EXPECT_EQ(cell.channels[2].firstTouchMs, 12 * SyntheticPanel::kCycleMs);
  EXPECT_EQ(cell.channels[3].firstTouchMs, -1);
  EXPECT_EQ(cell.verdict, verdict::CELL_FAIL);  // 29 channels never touched
  EXPECT_EQ(cell.low[0], SyntheticPanel::kLow);
  EXPECT_EQ(record.limitsFingerprint, CellBlob::Fingerprint(CellBlob::PackLimits(1, 2, record.cells)));
  EXPECT_EQ(record.id.size(), 36u);
}

TEST(PanelTestRecord, MaskedChannelsAreNotJudgedAndAllMaskedCellIsLoad) {
  Runner runner(1, 2);
  runner.panel.open = {{0, 3}};
  runner.panel.indication = false;
  runner.panel.Sample().cells[0].mask[3] = verdict::MASK_CLOSED;
  runner.panel.Sample().cells[1].mask.fill(verdict::MASK_SHOWN);
  runner.panel.Sample().cells[1].measured = true;
  runner.Run(kPlace);
  runner.Run(kRemove);
  ASSERT_EQ(runner.records.size(), 1u);
  EXPECT_EQ(runner.records[0].verdict, Verdict::Pass);
  EXPECT_EQ(runner.records[0].cells[0].verdict, verdict::CELL_PASS);
  EXPECT_EQ(runner.records[0].cells[1].verdict, verdict::CELL_LOAD);
}

TEST(PanelTestRecord, ALayoutChangeEndsTheTestAndStartsOver) {
  Runner runner(1, 2);
  runner.panel.indication = false;
  runner.Run(kPlace);
  SyntheticPanel bigger(2, 2);
  bigger.indication = false;
  std::optional<Record> ended = runner.test.OnCycle(bigger.Cycle(true));
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->ending, Ending::BoardLost);
  EXPECT_EQ(ended->verdict, Verdict::Incomplete);
  for (int i = 0; i < 20; ++i) ASSERT_FALSE(runner.test.OnCycle(bigger.Cycle(true)));
  ended = runner.test.OnCycle(bigger.Cycle(false));
  for (int i = 0; i < 3 && !ended; ++i) ended = runner.test.OnCycle(bigger.Cycle(false));
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->verdict, Verdict::Pass);
  EXPECT_EQ(ended->cells.size(), 4u);
}

}  // namespace
}  // namespace records
