// One complete grid paint (evaluation and drawing into the off-screen image) at the main
// window's size, every channel open, the values moving between paints as a live panel's do,
// measured beside two yardsticks of the same run: the literal QPainter paint that the display
// tests compare pixels with, on the same grids and values, and writing the whole image once,
// below which no paint can go. Absolute times on a shared machine move by a factor of two
// from run to run; the ratios of one run's medians do not, so the program ends with them.
#include "display/colorbar.h"
#include "platform/fontsubstitutes.h"
#include "tests/reference/referencegridpainter.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1000;

// Filled the same way into the grid's cells and into the literal painter's.
template <typename Cells>
void SetUpCells(Cells& cells, int size) {
  for (int c = 0; c < size; ++c) {
    for (int r = 0; r < size; ++r) {
      auto& cell = cells[c][r];
      for (int k = 0; k < GRID_CHANNELS; ++k) {
        cell.reference[k] = 1000 + 7 * k;
        cell.thresholdHigh[k] = 1100 + 7 * k;
        cell.thresholdLow[k] = 900 + 7 * k;
        cell.mask[k] = MASK_OPEN;
      }
      cell.viewMin = 0;
      cell.viewMax = 2000;
    }
  }
}

// Each channel a base value with noise of +-amplitude counts.
template <typename Cells>
void MoveValues(Cells& cells, int size, uint32_t& noise, int amplitude = 15) {
  for (int c = 0; c < size; ++c) {
    for (int r = 0; r < size; ++r) {
      for (int k = 0; k < GRID_CHANNELS; ++k) {
        noise = noise * 1664525u + 1013904223u;
        const int delta = static_cast<int>((noise >> 16) % (2 * amplitude + 1)) - amplitude;
        cells[c][r].data[k] = static_cast<uint16_t>(1000 + 7 * k + delta);
      }
    }
  }
}

void SetUpGrid(CColorBar& grid, int size) {
  grid.m_rows = size;
  grid.m_cols = size;
  grid.m_overIndication = 1;
  SetUpCells(grid.m_cells, size);
}

// Both paints start with their text and glyphs known, so the runs compare steady paints.
void BM_GridPaint(benchmark::State& state, int size) {
  CColorBar grid;
  SetUpGrid(grid, size);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  uint32_t noise = 12345;
  grid.Paint(image);
  for (auto _ : state) {
    state.PauseTiming();
    MoveValues(grid.m_cells, size, noise);
    state.ResumeTiming();
    grid.Paint(image);
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_GridPaintReference(benchmark::State& state, int size) {
  auto grid = std::make_unique<ReferenceGridPainter::State>();
  grid->rows = size;
  grid->cols = size;
  grid->overIndication = 1;
  SetUpCells(grid->cells, size);
  uint32_t noise = 12345;
  ReferenceGridPainter::Paint(kWidth, kHeight, *grid);
  for (auto _ : state) {
    state.PauseTiming();
    MoveValues(grid->cells, size, noise);
    state.ResumeTiming();
    const QImage image = ReferenceGridPainter::Paint(kWidth, kHeight, *grid);
    benchmark::DoNotOptimize(image.constBits());
  }
}

// One repaint tick as the running tester has it: the values moved as the emulated board's
// noise moves them (+-3 counts), and only what changed drawn into the kept image. The counters
// say how many parts the change fell into and how many pixels they cover.
void BM_GridTick(benchmark::State& state, int size) {
  CColorBar grid;
  grid.resize(kWidth, kHeight);
  SetUpGrid(grid, size);
  uint32_t noise = 12345;
  grid.RepaintTick();
  double parts = 0;
  double pixels = 0;
  for (auto _ : state) {
    state.PauseTiming();
    MoveValues(grid.m_cells, size, noise, 3);
    state.ResumeTiming();
    const QRegion changed = grid.RepaintTick();
    for (const QRect& part : changed) pixels += double(part.width()) * part.height();
    parts += changed.rectCount();
  }
  state.counters["parts"] = benchmark::Counter(parts, benchmark::Counter::kAvgIterations);
  state.counters["pixels"] = benchmark::Counter(pixels, benchmark::Counter::kAvgIterations);
}

// The floor: every pixel of the image written once.
void BM_ImageWrite(benchmark::State& state) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    std::memset(image.bits(), 0xff, static_cast<size_t>(image.sizeInBytes()));
    benchmark::ClobberMemory();
  }
}

struct Size {
  const char* name;
  int cells;
  double goal;  // the paint's time as a share of the literal painter's, at most
};

constexpr Size kSizes[] = {{"1x1", 1, 0.15}, {"3x3", 3, 0}, {"9x9", 9, 0.04}};

// Passes every report on to the usual display and keeps the medians of the CPU time.
class MedianCollector : public benchmark::BenchmarkReporter {
 public:
  explicit MedianCollector(benchmark::BenchmarkReporter* display) : m_display(display) {}

  bool ReportContext(const Context& context) override { return m_display->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name == "median") m_medians[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
    m_display->ReportRuns(runs);
  }
  void Finalize() override { m_display->Finalize(); }

  // Milliseconds, or a negative number when the benchmark did not run.
  double Median(const std::string& name) const {
    const auto found = m_medians.find(name);
    return found == m_medians.end() ? -1 : found->second;
  }

 private:
  benchmark::BenchmarkReporter* m_display;
  std::map<std::string, double> m_medians;
};

void PrintRatios(const MedianCollector& medians) {
  const double floor = medians.Median("BM_ImageWrite");
  std::printf("\nRatios of this run's medians (CPU time):\n");
  for (const Size& size : kSizes) {
    const double paint = medians.Median(std::string("BM_GridPaint/") + size.name);
    const double reference = medians.Median(std::string("BM_GridPaintReference/") + size.name);
    if (paint <= 0) continue;
    std::printf("%-4s paint %7.3f ms", size.name, paint);
    if (reference > 0) {
      const double ratio = paint / reference;
      std::printf("  literal %8.3f ms  ratio %.3f", reference, ratio);
      if (size.goal > 0) std::printf(" (goal <= %.2f: %s)", size.goal, ratio <= size.goal ? "met" : "NOT met");
    }
    if (floor > 0) std::printf("  %.2f x the image write (%.3f ms)", paint / floor, floor);
    std::printf("\n");
  }
}

// Medians need repetitions, and interleaving them spreads the machine's changing load
// evenly over the paints that are compared; the command line may still say otherwise.
std::vector<char*> WithDefaults(int argc, char** argv) {
  static char repetitions[] = "--benchmark_repetitions=9";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  std::vector<char*> args(argv, argv + argc);
  const auto given = [&](const char* flag) {
    for (int i = 1; i < argc; ++i)
      if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
    return false;
  };
  if (!given("--benchmark_repetitions")) args.push_back(repetitions);
  if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave);
  if (!given("--benchmark_report_aggregates_only")) args.push_back(aggregates);
  args.push_back(nullptr);
  return args;
}

void RegisterBenchmarks() {
  for (const Size& size : kSizes) {
    benchmark::RegisterBenchmark((std::string("BM_GridPaint/") + size.name).c_str(), BM_GridPaint, size.cells)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_GridPaintReference/") + size.name).c_str(), BM_GridPaintReference,
                                 size.cells)
        ->Unit(benchmark::kMillisecond);
  }
  for (const Size& size : kSizes) {
    benchmark::RegisterBenchmark((std::string("BM_GridTick/") + size.name).c_str(), BM_GridTick, size.cells)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_ImageWrite", BM_ImageWrite)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);  // fonts need the application object
  plat::InstallFontSubstitutes();  // the program's own faces
  std::vector<char*> args = WithDefaults(argc, argv);
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RegisterBenchmarks();
  const std::unique_ptr<benchmark::BenchmarkReporter> display(benchmark::CreateDefaultDisplayReporter());
  MedianCollector medians(display.get());
  benchmark::RunSpecifiedBenchmarks(&medians);
  PrintRatios(medians);
  benchmark::Shutdown();
  return 0;
}
