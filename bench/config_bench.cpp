// A whole configuration save and a whole load against an emulated 8 x 8 expansion board, wire
// time off: what is left is the protocol's own pauses (20 ms before each cell-block transfer,
// 10 ms after each memory write) and the program's work around them.
//
// Then the profile file alone, for files of 1, 4 and 16 times a full 64-cell configuration
// file: reading every key, and rewriting every key and producing the bytes. Each case reports
// its time against the same work on one full file (x_one_file), and that ratio per copy
// (x_per_copy), which stays near 1 while the work is linear in the file's size. Last, the load
// of files it refuses: noise just below the size limit, and a file far above it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <random>

#include "board/emulatedboard.h"
#include "device/usbchannel.h"
#include "display/colorbar.h"
#include "display/statusbarex.h"
#include "files/configfile.h"
#include "platform/profilefile.h"
#include "platform/virtualbus.h"
#include "tests/support/scriptedprompts.h"

namespace {

constexpr int kRows = 8;
constexpr int kCols = 8;
constexpr int kCells = kRows * kCols;
// Save per cell: settings read and four block reads, 20 ms before each.
constexpr double kSavePausesMs = kCells * 5 * 20.0;
// Load per cell: table rewrite (four memory writes), settings read, four block writes.
constexpr double kLoadPausesMs = kCells * (4 * 10.0 + 20.0 + 4 * (20.0 + 10.0));

struct Station {
  Station() {
    board::BoardConfig config;
    config.model = board::Model::Expansion;
    config.rows = kRows;
    config.cols = kCols;
    board.ResetToFactory(config);
    board.SetReportPeriod({});
    board.Plug();
    ready = link.Connect() == CUSBChannel::ConnectResult::BoardFound;
    link.LoadGlobalBlock();
    link.LoadExpansionTable();
    grid.m_rows = kRows;
    grid.m_cols = kCols;
  }

  CConfigFile Commands() {
    return CConfigFile(FileCommandContext{.owner = nullptr,
                                          .device = link,
                                          .grid = grid,
                                          .statusBar = statusBar,
                                          .readDeviceType = [] { return QStringLiteral("VARNOSTELLIONPLU"); },
                                          .pauseDispatcher = [] {},
                                          .resumeDispatcher = [] {}});
  }

  // Succeeded when the last message is the one of success.
  bool Succeeded(const char* text) const {
    return !prompts.messages.empty() && prompts.messages.back().text == QString::fromUtf8(text);
  }

  QTemporaryDir dir;
  board::EmulatedBoard board{dir.path().toStdString(), "bench", {}};
  plat::VirtualBus bus{dir.path().toStdString()};
  CUSBChannel link{bus};
  CColorBar grid;
  CStatusBarEx statusBar;
  ScriptedPrompts prompts;
  QString path = dir.filePath("bench.ini");
  bool ready = false;
};

void BM_SaveConfig(benchmark::State& state) {
  Station station;
  if (!station.ready) {
    state.SkipWithError("no emulated board");
    return;
  }
  for (auto _ : state) {
    station.prompts.files.push_back(station.path);
    station.Commands().OnSaveConfigFile();
  }
  if (!station.Succeeded("文件保存成功！")) state.SkipWithError("save failed");
  state.counters["pauses_ms"] = kSavePausesMs;
}

void BM_LoadConfig(benchmark::State& state) {
  Station station;
  if (!station.ready) {
    state.SkipWithError("no emulated board");
    return;
  }
  station.prompts.files.push_back(station.path);
  station.Commands().OnSaveConfigFile();
  for (auto _ : state) {
    station.prompts.files.push_back(station.path);
    station.Commands().OnLoadConfigFile();
  }
  if (!station.Succeeded("文件载入成功！")) state.SkipWithError("load failed");
  state.counters["pauses_ms"] = kLoadPausesMs;
}

// --- the profile file alone ----------------------------------------------------------------

constexpr int kFullFileCells = 64;

struct Entry {
  QString section;
  QString key;
};

// The sections and keys a save of `cells` cells writes.
std::vector<Entry> FileLayout(int cells) {
  std::vector<Entry> entries;
  for (const char* key : {"DEVICETYPE", "GUIROW", "GUICOL", "GUIOVERD", "BUZZERENABLE", "BUZZERINVERT", "LEDENABLE", "LEDINVERT"}) {
    entries.push_back({"GLOBALPARAMETER", key});
  }
  for (const char* key : {"ALLOWEDTHRES_HIGH", "ALLOWEDTHRES_LOW", "VIEWDATARANGE_MAX", "VIEWDATARANGE_MIN", "PERCENTAGE", "TYPE"}) {
    entries.push_back({"PARAMETER", key});
  }
  for (const char* key : {"EXPANDBOARDNUM", "EXPANDBOARDADDRESS", "EXPANDBOARDCOL", "EXPANDBOARDROW"}) {
    entries.push_back({"EXPANDBOARD", key});
  }
  for (int cell = 0; cell < cells; ++cell) {
    const QString section = QString::asprintf("EXPANDBOARD_%02d_PARA", cell);
    for (const char* key : {"COL", "ROW", "ADDRESS", "CHANNEL", "REFERENCE", "THRESHOLD_HIGH", "THRESHOLD_LOW", "MASK"}) {
      entries.push_back({section, key});
    }
  }
  return entries;
}

// A value of the form the key has, with board-like numbers.
QString ValueFor(const QString& key, std::mt19937& random) {
  auto list = [&](int count, int low, int high) {
    QStringList items;
    for (int k = 0; k < count; ++k) items << QString::number(low + static_cast<int>(random() % static_cast<unsigned>(high - low)));
    return items.join(u',');
  };
  if (key == "DEVICETYPE") return QStringLiteral("VARNOSTELLIONPLU");
  if (key == "EXPANDBOARDADDRESS") return list(8, 0, 256);
  if (key == "MASK") return list(32, 0, 3);
  if (key == "REFERENCE" || key.startsWith("THRESHOLD")) return list(32, 10000, 65536);
  return QString::number(random() % 100);
}

// `copies` full 64-cell files' worth of cell sections in one file, as a save writes it.
QByteArray FullFile(int copies) {
  std::mt19937 random(1);
  plat::ProfileFile file;
  for (const Entry& entry : FileLayout(kFullFileCells * copies)) file.Write(entry.section, entry.key, ValueFor(entry.key, random));
  return file.Bytes();
}

template <class Work>
double MeanSeconds(int runs, Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  for (int run = 0; run < runs; ++run) work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

// Runs `work` on the file of `copies` full files as the measured case, then on one full file
// as the yardstick, and reports the ratio of the two times and that ratio per copy: 1 where
// the work grows in proportion to the file, `copies` where it grows with its square.
template <class Work>
void MeasureAgainstOneFullFile(benchmark::State& state, Work&& work) {
  const int copies = static_cast<int>(state.range(0));
  const QByteArray bytes = FullFile(copies);
  const std::vector<Entry> layout = FileLayout(kFullFileCells * copies);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    work(bytes, layout);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  seconds /= static_cast<double>(state.iterations());
  const QByteArray one = FullFile(1);
  const std::vector<Entry> oneLayout = FileLayout(kFullFileCells);
  const double yardstick = MeanSeconds(200, [&] { work(one, oneLayout); });
  state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1024;
  state.counters["x_one_file"] = seconds / yardstick;
  state.counters["x_per_copy"] = seconds / yardstick / copies;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.size());
}

void ReadEveryKey(const QByteArray& bytes, const std::vector<Entry>& layout) {
  const plat::ProfileFile file = plat::ProfileFile::FromBytes(bytes);
  for (const Entry& entry : layout) benchmark::DoNotOptimize(file.Read(entry.section, entry.key));
}

// Every key gets a value of another length than it had, as a save over an older file does.
void RewriteEveryKey(const QByteArray& bytes, const std::vector<Entry>& layout) {
  plat::ProfileFile file = plat::ProfileFile::FromBytes(bytes);
  for (const Entry& entry : layout) file.Write(entry.section, entry.key, QStringLiteral("1,2,3"));
  benchmark::DoNotOptimize(file.Bytes());
}

void BM_ProfileReadEveryKey(benchmark::State& state) { MeasureAgainstOneFullFile(state, ReadEveryKey); }

void BM_ProfileRewriteEveryKey(benchmark::State& state) { MeasureAgainstOneFullFile(state, RewriteEveryKey); }

// --- loads that are refused -----------------------------------------------------------------

// Noise just below the size limit is read whole and refused for its device type.
void BM_RefuseNoiseBelowTheLimit(benchmark::State& state) {
  Station station;
  {
    std::mt19937 random(3);
    QByteArray noise(plat::ProfileFile::kMaxFileSize - 1, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    QFile file(station.path);
    if (!file.open(QIODevice::WriteOnly) || file.write(noise) != noise.size()) state.SkipWithError("no file");
  }
  for (auto _ : state) {
    station.prompts.files.push_back(station.path);
    station.Commands().OnLoadConfigFile();
  }
  if (!station.Succeeded("设备类型与配置参数不符!")) state.SkipWithError("not refused for its device type");
}

// A file of 100 MB (sparse, so the disk holds next to nothing) is refused for its size.
void BM_RefuseFileAboveTheLimit(benchmark::State& state) {
  Station station;
  {
    QFile file(station.path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(100 * 1024 * 1024)) state.SkipWithError("no file");
  }
  for (auto _ : state) {
    station.prompts.files.push_back(station.path);
    station.Commands().OnLoadConfigFile();
  }
  if (!station.Succeeded("文件载入失败！")) state.SkipWithError("not refused for its size");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  for (auto [name, function] : {std::pair{"BM_SaveConfig/8x8", &BM_SaveConfig},
                                std::pair{"BM_LoadConfig/8x8", &BM_LoadConfig}}) {
    benchmark::RegisterBenchmark(name, function)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  for (auto [name, function] : {std::pair{"BM_ProfileReadEveryKey", &BM_ProfileReadEveryKey},
                                std::pair{"BM_ProfileRewriteEveryKey", &BM_ProfileRewriteEveryKey}}) {
    benchmark::RegisterBenchmark(name, function)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_RefuseNoiseBelowTheLimit", &BM_RefuseNoiseBelowTheLimit)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_RefuseFileAboveTheLimit", &BM_RefuseFileAboveTheLimit)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
