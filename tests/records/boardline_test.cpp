#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <functional>
#include <set>

#include "board/firmware.h"
#include "records/paneltest.h"
#include "records/recordtext.h"
#include "tests/device/linkfixture.h"

namespace records {
namespace {

using board::Firmware;

// A line of panels on an emulated single board: the device link polls the channel values as
// the measurement loop does, and every cycle goes to the tracker with the board's limits.
class BoardLine : public LinkFixture {
 public:
  using LinkFixture::board;

  void SetUp() override {
    LinkFixture::SetUp();
    sample.rows = sample.cols = 1;
    sample.cells.resize(1);
    CycleCell& cell = sample.cells[0];
    const auto u16 = [](const Firmware::Page& page, int k) {
      return static_cast<std::uint16_t>(page[2 * k] | page[2 * k + 1] << 8);
    };
    const Firmware::Page reference = board.ReadPage(Firmware::kReferencePage);
    const Firmware::Page high = board.ReadPage(Firmware::kThresholdHighPage);
    const Firmware::Page low = board.ReadPage(Firmware::kThresholdLowPage);
    const Firmware::Page mask = board.ReadPage(Firmware::kMaskPage);
    for (int k = 0; k < verdict::kChannels; ++k) {
      cell.reference[k] = u16(reference, k);
      cell.high[k] = u16(high, k);
      cell.low[k] = u16(low, k);
      cell.mask[k] = mask[k];
    }
    board.SetPanelPlaced(false);
    tracker.SetBoard({"EMU-1", "single", "1.0"});
  }

  void Cycle() {
    CUSBChannel::ChannelValues values{};
    sample.hasReading = link.ReadChannelValues(values);
    sample.timeMs = QDateTime::currentMSecsSinceEpoch();
    sample.cells[0].values = values;
    if (std::optional<Record> record = tracker.OnCycle(sample)) records.push_back(std::move(*record));
  }
  void Cycles(int count) {
    for (int i = 0; i < count; ++i) Cycle();
  }
  void CyclesWhile(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (condition() && timer.elapsed() < 5000) Cycle();
  }

  void Place() {
    board.SetPanelPlaced(true);
    Cycles(20);
  }
  // The operator's finger on channels first..last-1 in turn; each touch lasts two cycles, so
  // a loaded machine cannot make a channel's touch fall between two readings.
  void Sweep(int first = 0, int last = verdict::kChannels) {
    for (int k = first; k < last; ++k) {
      if (broken.count(k)) continue;  // a finger does not change what a broken channel reads
      board.Touch(0, k);
      Cycles(2);
      board.Release(0, k);
    }
    Cycles(5);
  }
  void Remove() {
    board.SetPanelPlaced(false);
    const std::size_t before = records.size();
    CyclesWhile([&] { return records.size() == before; });
    board.ReleaseAll();  // the next panel comes without this one's faults
    broken.clear();
  }
  void Scan(const std::string& serial) {
    if (std::optional<Record> record = tracker.OnSerial(serial, QDateTime::currentMSecsSinceEpoch())) {
      records.push_back(std::move(*record));
    }
  }

  void Open(int channel) {
    board.OpenChannel(0, channel);
    broken.insert(channel);
  }
  void Stick(int channel) {
    board.StuckChannel(0, channel);
    broken.insert(channel);
  }

  std::set<int> broken;
  CycleSample sample;
  PanelTest tracker{"line-1"};
  std::vector<Record> records;
};

struct Expected {
  std::string serial;
  Verdict verdict;
  Ending ending;
  std::vector<std::pair<int, Reason>> failures = {};  // channel, reason; empty: none
};

struct LineCase {
  const char* name;
  std::function<void(BoardLine&)> run;
  std::vector<Expected> records;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class BoardLineTest : public BoardLine, public ::testing::WithParamInterface<LineCase> {};

TEST_P(BoardLineTest, RecordsEachPanelAsTheRulesSay) {
  sample.indication = true;
  GetParam().run(*this);
  ASSERT_EQ(records.size(), GetParam().records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    const Expected& expected = GetParam().records[i];
    EXPECT_EQ(records[i].serial, expected.serial);
    EXPECT_EQ(RecordText::FromVerdict(records[i].verdict).toStdString(), RecordText::FromVerdict(expected.verdict).toStdString());
    EXPECT_EQ(RecordText::FromEnding(records[i].ending).toStdString(), RecordText::FromEnding(expected.ending).toStdString());
    std::vector<std::pair<int, Reason>> failures;
    for (const Failure& failure : records[i].failures) failures.push_back({failure.channel, failure.reason});
    EXPECT_EQ(failures, expected.failures);
  }
}

std::vector<std::pair<int, Reason>> UntouchedFrom(int first) {
  std::vector<std::pair<int, Reason>> failures;
  for (int k = first; k < verdict::kChannels; ++k) failures.push_back({k, Reason::NeverTouched});
  return failures;
}

INSTANTIATE_TEST_SUITE_P(
    Line, BoardLineTest,
    ::testing::Values(
        LineCase{"GoodPanelSwept",
                 [](BoardLine& l) {
                   l.Place();
                   l.Sweep();
                   l.Remove();
                 },
                 {{"", Verdict::Pass, Ending::PanelRemoved}}},
        LineCase{"OpenChannel",
                 [](BoardLine& l) {
                   l.Open(12);
                   l.Place();
                   l.Sweep();
                   l.Remove();
                 },
                 {{"", Verdict::Fail, Ending::PanelRemoved, {{12, Reason::Open}}}}},
        LineCase{"StuckChannel",
                 [](BoardLine& l) {
                   l.Stick(30);
                   l.Place();
                   l.Sweep();
                   l.Remove();
                 },
                 {{"", Verdict::Fail, Ending::PanelRemoved, {{30, Reason::Short}}}}},
        LineCase{"RemovedMidSweep",
                 [](BoardLine& l) {
                   l.Place();
                   l.Sweep(0, 11);
                   l.Remove();
                 },
                 {{"", Verdict::Fail, Ending::PanelRemoved, UntouchedFrom(11)}}},
        LineCase{"IndicationOff",
                 [](BoardLine& l) {
                   l.sample.indication = false;
                   l.Place();
                   l.Remove();
                 },
                 {{"", Verdict::Pass, Ending::PanelRemoved}}},
        LineCase{"NoiseAtTheLimits",
                 [](BoardLine& l) {
                   l.sample.indication = false;
                   l.board.SetNoise(110);  // readings cross both limits now and then
                   l.Place();
                   l.Cycles(300);
                   l.Remove();
                 },
                 {{"", Verdict::Pass, Ending::PanelRemoved}}},
        LineCase{"ScanThenPanel",
                 [](BoardLine& l) {
                   l.Scan("LINE-0001");
                   l.Cycles(20);
                   l.Place();
                   l.Sweep();
                   l.Remove();
                 },
                 {{"LINE-0001", Verdict::Pass, Ending::PanelRemoved}}},
        LineCase{"TwoScansInARow",
                 [](BoardLine& l) {
                   l.Scan("LINE-0001");
                   l.Scan("LINE-0002");
                   l.Place();
                   l.Sweep();
                   l.Remove();
                 },
                 {{"LINE-0001", Verdict::Incomplete, Ending::NextSerial},
                  {"LINE-0002", Verdict::Pass, Ending::PanelRemoved}}},
        LineCase{"BoardLost",
                 [](BoardLine& l) {
                   l.Place();
                   l.board.Unplug();
                   l.Cycles(5);  // exchanges fail: no reading
                   if (auto record = l.tracker.OnBoardLost(QDateTime::currentMSecsSinceEpoch())) {
                     l.records.push_back(std::move(*record));
                   }
                 },
                 {{"", Verdict::Incomplete, Ending::BoardLost}}},
        LineCase{"LineOfPanelsAtSpeed",
                 [](BoardLine& l) {
                   for (int i = 0; i < 5; ++i) {
                     l.Scan("LINE-1" + std::to_string(i));
                     if (i == 3) l.Open(7);
                     l.Place();
                     l.Sweep();
                     l.Remove();
                   }
                 },
                 {{"LINE-10", Verdict::Pass, Ending::PanelRemoved},
                  {"LINE-11", Verdict::Pass, Ending::PanelRemoved},
                  {"LINE-12", Verdict::Pass, Ending::PanelRemoved},
                  {"LINE-13", Verdict::Fail, Ending::PanelRemoved, {{7, Reason::Open}}},
                  {"LINE-14", Verdict::Pass, Ending::PanelRemoved}}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST_F(BoardLine, CyclesWithoutReadingAreCountedInTheRecord) {
  sample.indication = false;
  Place();
  board.SetSilent(true);
  Cycles(3);
  board.SetSilent(false);
  Cycles(10);
  Remove();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].verdict, Verdict::Pass);
  EXPECT_GE(records[0].noReadingCycles, 3);
}

}  // namespace
}  // namespace records
