// The engineer's window on a year of a busy line: each query as the window asks it, on the store
// named by RECORDS_BENCH_STORE (a records file, or a postgresql:// URL whose password libpq finds
// in its password file). bench/records_query_bench.sh makes the stores with records_gen and runs
// this on each. Goal: every query under 1 s. The yardstick, measured in the same run, is
// BM_ScanRecords: reading one column of every record once, the least a query that looked at each
// record would cost; the queries that stay within the goal on a larger store are those well below
// it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <cstdlib>
#include <memory>

#include "records/recordquery.h"
#include "tools/recordsdatabase.h"

namespace {

using records::QueryFilter;
using records::RecordQuery;

tools::RecordsDatabase* Store() {
  static std::unique_ptr<tools::RecordsDatabase> store = [] {
    auto opened = std::make_unique<tools::RecordsDatabase>();
    const QString name = QString::fromLocal8Bit(qgetenv("RECORDS_BENCH_STORE"));
    const bool server = name.startsWith(QLatin1String("postgres"));
    if (name.isEmpty() || !opened->Open(server ? QString() : name, server ? name : QString())) {
      std::fprintf(stderr, "records_query_bench: %s\n",
                   name.isEmpty() ? "set RECORDS_BENCH_STORE to a records file or a postgresql:// URL"
                                  : opened->Error().toLocal8Bit().constData());
      return std::unique_ptr<tools::RecordsDatabase>();
    }
    return opened;
  }();
  return store.get();
}

// Runs `query` once per iteration; skips with the store's message when it fails.
template <typename Answer>
void Measure(benchmark::State& state, const std::function<std::optional<Answer>(RecordQuery&, QString&)>& query) {
  if (!Store()) {
    state.SkipWithError("no store");
    return;
  }
  for (auto _ : state) {
    RecordQuery records(Store()->Database());
    QString error;
    const std::optional<Answer> answer = query(records, error);
    if (!answer) {
      state.SkipWithError(error.toStdString().c_str());
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
}

void BM_ScanRecords(benchmark::State& state) {
  if (!Store()) {
    state.SkipWithError("no store");
    return;
  }
  std::int64_t rows = 0;
  for (auto _ : state) {
    QSqlQuery query(Store()->Database());
    query.setForwardOnly(true);
    query.exec(QStringLiteral("SELECT end_ms FROM records"));
    rows = 0;
    qint64 sum = 0;
    while (query.next()) {
      sum += query.value(0).toLongLong();
      ++rows;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["records"] = static_cast<double>(rows);
}
BENCHMARK(BM_ScanRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the history: the newest 500 records.
void BM_History(benchmark::State& state) {
  Measure<std::vector<records::HistoryRow>>(state,
                                            [](RecordQuery& q, QString& error) { return q.History({}, 500, error); });
}
BENCHMARK(BM_History)->Unit(benchmark::kMillisecond)->UseRealTime();

// A serial search: every attempt of the newest serial that was tested more than once.
void BM_HistorySerial(benchmark::State& state) {
  static const QString serial = [] {
    if (!Store()) return QString();
    QSqlQuery query(Store()->Database());
    query.exec(QStringLiteral(
        "SELECT serial FROM records WHERE serial <> '' GROUP BY serial HAVING count(*) > 1 ORDER BY max(end_ms) DESC "
        "LIMIT 1"));
    return query.next() ? query.value(0).toString() : QString();
  }();
  Measure<std::vector<records::HistoryRow>>(
      state, [](RecordQuery& q, QString& error) { return q.History({.serial = serial}, 500, error); });
}
BENCHMARK(BM_HistorySerial)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yield of the whole period, per day and per hour.
void BM_Yield(benchmark::State& state) {
  const auto period = static_cast<records::YieldPeriod>(state.range(0));
  Measure<std::vector<records::YieldPoint>>(
      state, [period](RecordQuery& q, QString& error) { return q.Yield({}, period, error); });
}
BENCHMARK(BM_Yield)
    ->ArgName("period")
    ->Arg(static_cast<int>(records::YieldPeriod::Day))
    ->Arg(static_cast<int>(records::YieldPeriod::Hour))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The Pareto of the whole period: channels, then cells.
void BM_Pareto(benchmark::State& state) {
  Measure<std::vector<records::ParetoEntry>>(state,
                                             [](RecordQuery& q, QString& error) { return q.Pareto({}, 20, error); });
}
BENCHMARK(BM_Pareto)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParetoCells(benchmark::State& state) {
  Measure<std::vector<records::ParetoEntry>>(
      state, [](RecordQuery& q, QString& error) { return q.CellPareto({}, 20, error); });
}
BENCHMARK(BM_ParetoCells)->Unit(benchmark::kMillisecond)->UseRealTime();

// The Pareto of the failed records only: a verdict filter reads the failures themselves.
void BM_ParetoFromRecords(benchmark::State& state) {
  Measure<std::vector<records::ParetoEntry>>(
      state, [](RecordQuery& q, QString& error) { return q.Pareto({.verdict = records::Verdict::Fail}, 20, error); });
}
BENCHMARK(BM_ParetoFromRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

// One channel's histogram over the whole period: the channel that fails most.
void BM_Histogram(benchmark::State& state) {
  static const records::ChannelKey key = [] {
    if (!Store()) return records::ChannelKey{};
    QString error;
    RecordQuery query(Store()->Database());
    const auto pareto = query.Pareto({}, 1, error);
    return pareto && !pareto->empty()
               ? records::ChannelKey{pareto->front().row, pareto->front().col, pareto->front().channel}
               : records::ChannelKey{};
  }();
  Measure<records::Histogram>(state,
                              [](RecordQuery& q, QString& error) { return q.ChannelHistogram({}, key, 50, error); });
}
BENCHMARK(BM_Histogram)->Unit(benchmark::kMillisecond)->UseRealTime();

// The table of all channels by Cpk over the whole period, from the hourly sums; from a time
// inside an hour on, which adds that hour's records to the sums of the hours after it; and of
// the passed records only, which reads every judged record's rest values.
void BM_Cpk(benchmark::State& state) {
  Measure<std::vector<records::ChannelCapability>>(
      state, [](RecordQuery& q, QString& error) { return q.Capabilities({}, error); });
}
BENCHMARK(BM_Cpk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CpkCutHour(benchmark::State& state) {
  static const std::int64_t start = [] {
    if (!Store()) return std::int64_t{0};
    QSqlQuery query(Store()->Database());
    query.exec(QStringLiteral("SELECT min(end_ms) FROM records"));
    return query.next() ? std::int64_t{query.value(0).toLongLong()} + 1'800'000 : std::int64_t{0};
  }();
  Measure<std::vector<records::ChannelCapability>>(
      state, [](RecordQuery& q, QString& error) { return q.Capabilities({.fromMs = start}, error); });
}
BENCHMARK(BM_CpkCutHour)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CpkFromRecords(benchmark::State& state) {
  Measure<std::vector<records::ChannelCapability>>(
      state, [](RecordQuery& q, QString& error) { return q.Capabilities({.verdict = records::Verdict::Pass}, error); });
}
BENCHMARK(BM_CpkFromRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
