// Writing one record to the station's file (WAL, full sync, one transaction) for a 9 x 9 panel,
// beside a 1 x 1 panel as the yardstick; and export throughput in records per second, CSV and
// JSON, short and with channels, beside a plain forward-only SELECT of the same records rows as
// the yardstick. Goals (ratios in the same run): a 9 x 9 record takes at most 3 times a 1 x 1
// record (the sync dominates, not the 81 cells); the short CSV export keeps at least a quarter
// of the plain SELECT's rate.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/recordgenerator.h"
#include "records/recordstore.h"
#include "tools/recordexporter.h"
#include "tools/recordsdatabase.h"

namespace {

constexpr int kExportRecords = 2000;

void BM_WriteRecord(benchmark::State& state) {
  QTemporaryDir dir;
  records::RecordStore store;
  if (!store.Open(dir.filePath("records.sqlite"))) {
    state.SkipWithError(store.Error().toStdString().c_str());
    return;
  }
  RecordGenerator generator(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 7);
  records::Record record = generator.Next();
  std::int64_t n = 0;
  for (auto _ : state) {
    record.id = "bench-" + std::to_string(++n);
    if (!store.Write(record)) state.SkipWithError(store.Error().toStdString().c_str());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteRecord)->ArgNames({"rows", "cols"})->Args({1, 1})->Args({9, 9})->UseRealTime();

// One file of 3 x 3 records shared by the export cases.
const QString& ExportFile() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString file = dir.filePath("export.sqlite");
    records::RecordStore store;
    store.Open(file);
    QSqlQuery(store.Database()).exec(QStringLiteral("PRAGMA synchronous=OFF"));
    RecordGenerator generator(3, 3, 11);
    for (int i = 0; i < kExportRecords; ++i) store.Write(generator.Next());
    return file;
  }();
  return path;
}

void BM_SelectRecords(benchmark::State& state) {
  tools::RecordsDatabase db;
  if (!db.Open(ExportFile(), {})) state.SkipWithError(db.Error().toStdString().c_str());
  for (auto _ : state) {
    QSqlQuery query(db.Database());
    query.setForwardOnly(true);
    query.exec(QStringLiteral("SELECT id, serial, station, device_id, model, firmware, rows, cols, limits_fingerprint, "
                              "start_ms, end_ms, ending, indication, verdict, no_reading_cycles FROM records "
                              "ORDER BY end_ms, id"));
    qint64 sum = 0;
    while (query.next()) sum += query.value(10).toLongLong() + query.value(1).toString().size();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kExportRecords);
}
BENCHMARK(BM_SelectRecords)->Unit(benchmark::kMillisecond);

void BM_Export(benchmark::State& state) {
  tools::RecordsDatabase db;
  if (!db.Open(ExportFile(), {})) state.SkipWithError(db.Error().toStdString().c_str());
  std::FILE* sink = std::fopen("/dev/null", "wb");
  tools::RecordExporter::Options options;
  options.format = state.range(0) ? tools::RecordExporter::Format::Json : tools::RecordExporter::Format::Csv;
  options.channels = state.range(1) != 0;
  for (auto _ : state) {
    QString error;
    long long written = 0;
    if (!tools::RecordExporter(db.Database()).Export(options, sink, sink, error, written) || written != kExportRecords) {
      state.SkipWithError(error.toStdString().c_str());
    }
  }
  std::fclose(sink);
  state.SetItemsProcessed(state.iterations() * kExportRecords);
}
BENCHMARK(BM_Export)->ArgNames({"json", "channels"})->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
