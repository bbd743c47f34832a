// Exchanges of the device link with an emulated board over the virtual bus.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>

#include "board/emulatedboard.h"
#include "device/usbchannel.h"
#include "platform/virtualbus.h"

namespace {

using namespace std::chrono_literals;

struct LinkedBoard {
  explicit LinkedBoard(std::chrono::nanoseconds reportPeriod, const board::BoardConfig& config = {})
      : board(dir.path().toStdString(), "bench", config) {
    board.SetReportPeriod(reportPeriod);
    board.Plug();
    ready = link.Connect() == CUSBChannel::ConnectResult::BoardFound && link.LoadGlobalBlock() && link.LoadExpansionTable();
  }
  QTemporaryDir dir;
  board::EmulatedBoard board;
  plat::VirtualBus bus{dir.path().toStdString()};
  CUSBChannel link{bus};
  bool ready = false;
};

// Wire time of one report crossing in one direction.
constexpr auto kReportPeriod = 1ms;
// The three output changes of a cycle: each ReadOutputs (1 out, 1 in) then WriteOutputs
// (2 out, 1 in).
constexpr int kOutputReports = 3 * (2 + 3);
// One single-board cycle's reports: ReadChannels (1 out, 1 in) and the output changes.
constexpr int kReportsPerCycle = 2 + kOutputReports;
// One expansion group: select (1 out), ReadChannels (1 out, 1 in), deselect (1 out).
constexpr int kReportsPerGroup = 4;

double WireMs(int reports) { return std::chrono::duration<double, std::milli>(kReportPeriod).count() * reports; }

void DriveOutputs(CUSBChannel& link) {
  link.SetOutput(CUSBChannel::OUTPUT_BUZZER, 0);
  link.SetOutput(CUSBChannel::OUTPUT_LAMP_A, 0);
  link.SetOutput(CUSBChannel::OUTPUT_LAMP_B, 1);
}

// False, with the benchmark marked as failed, when the board could not be reached.
bool Ready(const LinkedBoard& linked, benchmark::State& state) {
  if (!linked.ready) state.SkipWithError("no emulated board");
  return linked.ready;
}

void BM_ReadChannelValues(benchmark::State& state) {
  LinkedBoard linked(0ns);
  if (!Ready(linked, state)) return;
  CUSBChannel::ChannelValues values{};
  for (auto _ : state) {
    linked.link.ReadChannelValues(values);
    benchmark::DoNotOptimize(values);
  }
  state.SetItemsProcessed(state.iterations());
  if (linked.link.FailedExchanges() != 0) state.SkipWithError("exchanges failed");
}
BENCHMARK(BM_ReadChannelValues)->UseRealTime();

void BM_SingleBoardCycle(benchmark::State& state) {
  LinkedBoard linked(kReportPeriod);
  if (!Ready(linked, state)) return;
  CUSBChannel::ChannelValues values{};
  for (auto _ : state) {
    linked.link.ReadChannelValues(values);
    DriveOutputs(linked.link);
  }
  state.counters["wire_ms"] = WireMs(kReportsPerCycle);
  if (linked.link.FailedExchanges() != 0) state.SkipWithError("exchanges failed");
}
BENCHMARK(BM_SingleBoardCycle)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One expansion cycle as the measurement loop runs it: every group of the layout selected,
// read and released in table order, then the three output changes.
void BM_ExpansionCycle(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const int cols = static_cast<int>(state.range(1));
  LinkedBoard linked(kReportPeriod, board::BoardConfig::Expansion(rows, cols));
  if (!Ready(linked, state)) return;
  const GlobalBlock global = linked.link.GetGlobalBlock();
  const CUSBChannel::ExpansionTable table = linked.link.GetExpansionTable();
  const int groups = std::min(rows * cols, static_cast<int>(ExpansionEntry::kCount));
  CUSBChannel::ChannelValues values{};
  for (auto _ : state) {
    for (int k = 0; k < groups; ++k) {
      const ExpansionEntry& entry = table[static_cast<std::size_t>(k)];
      linked.link.ReadExpansionGroup(global.ExpandBoardAddress(entry.ADDRESS), entry.CHANNEL, values);
    }
    DriveOutputs(linked.link);
  }
  state.counters["wire_ms"] = WireMs(groups * kReportsPerGroup + kOutputReports);
  if (linked.link.FailedExchanges() != 0) state.SkipWithError("exchanges failed");
}
BENCHMARK(BM_ExpansionCycle)->Args({8, 8})->ArgNames({"rows", "cols"})->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
