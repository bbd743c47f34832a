// How the tester runs against a standalone emulated board with the default 1 ms wire time:
// the repaint period its grid achieves, its measurement cycles per second and its CPU use
// (the board runs in its own process, so only the tester's own CPU time is counted).
// Each layout runs without test records first, then keeping records while a panel is placed
// and removed every 2 s; the recorded run's cycles are given as a share of the unrecorded
// run's (`cycles_vs_unrecorded`, goal at least 0.97).
// Run it under Xvfb at 1920 x 1080 for figures comparable with a bench PC.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>

#include "app/panelrecording.h"
#include "app/varnostellionplusdlgdlg.h"
#include "records/recordstore.h"
#include "platform/devicenotifier.h"
#include "platform/fontsubstitutes.h"
#include "platform/virtualbus.h"

namespace {

// Counts the grid's paints; the grid paints only when what it shows has changed.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop, sleeping while there is nothing to do, as the program's own loop does.
void RunEvents(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

int RecordCount(const QString& file) {
  records::RecordStore store;
  if (!store.Open(file)) return -1;
  QSqlQuery query(store.Database());
  return query.exec(QStringLiteral("SELECT count(*) FROM records")) && query.next() ? query.value(0).toInt() : -1;
}

// Cycles per second of each layout's run without records, the yardstick of the recorded run.
std::map<std::string, double> s_unrecordedCycles;

void BM_TesterRates(benchmark::State& state, const char* layout, bool recording) {
  QTemporaryDir dir;
  QProcess board;
  QStringList arguments = {"--dir", dir.path()};
  if (QString(layout) != "single") arguments << "--model" << "expansion" << "--layout" << layout;
  board.start(VARNO_BOARD_PROGRAM, arguments);
  if (!board.waitForStarted(5000)) {
    state.SkipWithError("board program did not start");
    return;
  }
  plat::VirtualBus bus(dir.path().toStdString());
  plat::DeviceNotifier notifier(dir.path());
  RunEvents(500);  // the board's socket appears
  std::unique_ptr<PanelRecording> records;
  if (recording) {
    records::RecordSettings settings;
    settings.recordsFile = dir.filePath(QStringLiteral("records.sqlite"));
    settings.station = QStringLiteral("bench");
    settings.serialPattern = records::RecordSettings::DefaultSerialPattern();
    records = std::make_unique<PanelRecording>(settings);
  }
  QTimer panels;
  bool placed = true;
  QObject::connect(&panels, &QTimer::timeout, [&] {
    placed = !placed;
    board.write(placed ? "panel on\n" : "panel off\n");
  });
  if (recording) panels.start(2000);
  CVarnostellionPlusDlgDlg window(bus, &notifier, records.get());
  window.OnInitDialog();
  RunEvents(layout == std::string("9x9") ? 10000 : 2000);  // identification and parameter load

  PaintCounter counter;
  window.m_grid.installEventFilter(&counter);
  const int framesBefore = s_frameCount.load() + s_frameCountExpansion.load();
  const double cpuBefore = ProcessCpuSeconds();
  QElapsedTimer elapsed;
  for (auto _ : state) {
    elapsed.start();
    RunEvents(10000);
  }
  const double seconds = elapsed.elapsed() / 1000.0;
  const int frames = s_frameCount.load() + s_frameCountExpansion.load() - framesBefore;
  state.counters["repaint_ms"] = counter.paints > 0 ? 1000.0 * seconds / counter.paints : 0;
  state.counters["cycles_per_s"] = frames / seconds;
  state.counters["cpu_percent"] = 100.0 * (ProcessCpuSeconds() - cpuBefore) / seconds;
  window.m_grid.removeEventFilter(&counter);
  panels.stop();
  window.close();
  if (!recording) {
    s_unrecordedCycles[layout] = frames / seconds;
  } else {
    if (s_unrecordedCycles.count(layout) > 0) {
      state.counters["cycles_vs_unrecorded"] = frames / seconds / s_unrecordedCycles[layout];
    }
    state.counters["records"] = RecordCount(dir.filePath(QStringLiteral("records.sqlite")));
  }
  board.write("quit\n");
  board.waitForFinished(5000);
}

BENCHMARK_CAPTURE(BM_TesterRates, 9x9, "9x9", false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_TesterRates, 9x9_recording, "9x9", true)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_TesterRates, single, "single", false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_TesterRates, single_recording, "single", true)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  plat::InstallFontSubstitutes();  // the program's own faces
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
