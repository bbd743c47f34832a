// The records window against small SQLite files whose answers are known by hand: each view
// shows them, and a store that cannot be read gives its message and is left as it was.
#include <gtest/gtest.h>

#include <QChartView>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include "records/recordstore.h"
#include "tests/records/recordmaker.h"
#include "tests/support/scriptedprompts.h"
#include "tests/support/waituntil.h"
#include "tools/filterbar.h"
#include "tools/heatcolors.h"
#include "tools/histogramview.h"
#include "tools/historyview.h"
#include "tools/panelmap.h"
#include "tools/paretoview.h"
#include "tools/querythread.h"
#include "tools/periodmapview.h"
#include "tools/recordswindow.h"
#include "tools/recordview.h"
#include "tools/yieldview.h"

namespace tools {
namespace {

using records::testing::ChannelId;
using records::testing::MakeRecord;

QString Text(const QTableWidget& table, int row, int column) {
  const QTableWidgetItem* item = table.item(row, column);
  return item ? item->text() : QString();
}

// Four records of a 1 x 2 panel, seconds apart on one day:
//   SN-1 PASS; SN-2 FAIL (cell 0,1 channel 4 and cell 0,0 channel 7 open); SN-2 PASS (retest);
//   SN-3 FAIL (cell 0,1 channel 4 open).
// Every channel rests at 1000 except: open channels 5; cell 0,0 channel 0 rests 990, 1000,
// 1010, 1000 (Cpk 4.08) and channel 1 rests 930, 1070, 930, 1070 (Cpk 0.41); limits 900..1100.
// By hand: cell 0,1 channel 4 (mean 502.5, s 574.46) Cpk -0.23; cell 0,0 channel 7 (mean
// 751.25, s 497.50) Cpk -0.10. Serials: 3 panels, first pass 1 (33.3 %), final 2 (66.7 %).
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { file = dir.filePath(QStringLiteral("records.sqlite")); }

  void WriteKnownRecords() {
    records::RecordStore store;
    ASSERT_TRUE(store.Open(file));
    const std::vector<std::pair<std::string, std::set<ChannelId>>> tests = {
        {"SN-1", {}}, {"SN-2", {{1, 4}, {0, 7}}}, {"SN-2", {}}, {"SN-3", {{1, 4}}}};
    const int rest0[] = {990, 1000, 1010, 1000};
    const int rest1[] = {930, 1070, 930, 1070};
    std::int64_t endMs = 0;
    for (size_t i = 0; i < tests.size(); ++i) {
      records::Record record = MakeRecord(1, 2, tests[i].first, tests[i].second);
      for (records::CellResult& cell : record.cells) {
        for (int ch = 0; ch < verdict::kChannels; ++ch) {
          cell.channels[ch].rest = tests[i].second.count({cell.col, ch}) ? 5 : 1000;
        }
      }
      record.cells[0].channels[0].rest = static_cast<std::uint16_t>(rest0[i]);
      record.cells[0].channels[1].rest = static_cast<std::uint16_t>(rest1[i]);
      const std::int64_t span = record.endMs - record.startMs;
      record.startMs = endMs == 0 ? record.startMs : endMs + 1000;
      record.endMs = record.startMs + span;
      endMs = record.endMs;
      ASSERT_TRUE(store.Write(record));
      ids.push_back(QString::fromStdString(record.id));
    }
  }

  std::unique_ptr<RecordsWindow> Open() {
    auto window = std::make_unique<RecordsWindow>(file, QString());
    window->show();
    return window;
  }

  void ShowTab(RecordsWindow& window, QWidget& view) { window.Tabs().setCurrentWidget(&view); }

  QTemporaryDir dir;
  QString file;
  std::vector<QString> ids;  // in the order written
  ScriptedPrompts prompts;
};

TEST_F(WindowTest, HistoryListsNewestFirstAndASerialShowsEveryAttempt) {
  WriteKnownRecords();
  auto window = Open();
  QTableWidget& table = *window->History().Table();
  ASSERT_TRUE(WaitUntil([&] { return table.rowCount() == 4; }));
  EXPECT_EQ(Text(table, 0, 1), "SN-3");
  EXPECT_EQ(Text(table, 0, 2), "FAIL");
  EXPECT_EQ(Text(table, 0, 3), "1");
  EXPECT_EQ(Text(table, 3, 1), "SN-1");
  EXPECT_EQ(Text(table, 0, 5), "1 × 2");

  window->Filters().SetSerial(QStringLiteral("SN-2"));
  emit window->Filters().Applied();
  ASSERT_TRUE(WaitUntil([&] { return table.rowCount() == 2; }));
  EXPECT_EQ(Text(table, 0, 2), "PASS");  // the retest is newer
  EXPECT_EQ(Text(table, 1, 2), "FAIL");
  EXPECT_EQ(Text(table, 1, 3), "2");
  EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(WindowTest, ARecordShowsItsFactsAndMarksItsFailingChannelsOnThePanel) {
  WriteKnownRecords();
  auto window = Open();
  QTableWidget& history = *window->History().Table();
  ASSERT_TRUE(WaitUntil([&] { return history.rowCount() == 4; }));
  emit history.cellActivated(2, 0);  // SN-2's failing attempt
  EXPECT_EQ(window->Tabs().currentWidget(), &window->Record());
  QTableWidget& failures = *window->Record().Table();
  ASSERT_TRUE(WaitUntil([&] { return failures.rowCount() == 2; }));
  QStringList failing{Text(failures, 0, 0), Text(failures, 1, 0)};
  failing.sort();
  EXPECT_EQ(failing, QStringList({"单元 0,0 通道 7", "单元 0,1 通道 4"}));
  EXPECT_EQ(Text(failures, 0, 1), "开路");
  EXPECT_EQ(Text(failures, 0, 2), "5");

  const PanelMap& map = window->Record().Map();
  EXPECT_EQ(map.Rows(), 1);
  EXPECT_EQ(map.Cols(), 2);
  const QImage image = const_cast<PanelMap&>(map).grab().toImage();
  // A channel below its lower limit is red; one at the middle of its limits is green.
  const QRect open = map.ChannelRect(0, 1, 4);
  EXPECT_EQ(image.pixelColor(open.topLeft() + QPoint(3, 3)), HeatColors::OfValue(5, 900, 1100));
  const QRect middle = map.ChannelRect(0, 0, 2);
  EXPECT_EQ(image.pixelColor(middle.center()), HeatColors::OfValue(1000, 900, 1100));
  EXPECT_NE(HeatColors::OfValue(5, 900, 1100), HeatColors::OfValue(1000, 900, 1100));
}

TEST_F(WindowTest, YieldCountsPanelsWithFirstPassBesideFinalYield) {
  WriteKnownRecords();
  auto window = Open();
  ShowTab(*window, window->Yield());
  QTableWidget& table = *window->Yield().Table();
  ASSERT_TRUE(WaitUntil([&] { return table.rowCount() == 1; }));
  EXPECT_EQ(Text(table, 0, 1), "3");
  EXPECT_EQ(Text(table, 0, 2), "1");
  EXPECT_EQ(Text(table, 0, 3), "33.3%");
  EXPECT_EQ(Text(table, 0, 4), "2");
  EXPECT_EQ(Text(table, 0, 5), "66.7%");
}

TEST_F(WindowTest, ParetoPutsTheMostFrequentFirstAndABarOpensItsHistogram) {
  WriteKnownRecords();
  auto window = Open();
  ShowTab(*window, window->Pareto());
  QTableWidget& table = *window->Pareto().Table();
  ASSERT_TRUE(WaitUntil([&] { return table.rowCount() == 2; }));
  EXPECT_EQ(Text(table, 0, 1), "单元 0,1 通道 4");
  EXPECT_EQ(Text(table, 0, 2), "2");
  EXPECT_EQ(Text(table, 0, 3), "2");  // both open
  EXPECT_EQ(Text(table, 0, 7), "66.7%");
  EXPECT_EQ(Text(table, 1, 1), "单元 0,0 通道 7");
  EXPECT_EQ(Text(table, 1, 7), "100.0%");

  window->Pareto().ChooseEntry(0);
  EXPECT_EQ(window->Tabs().currentWidget(), &window->Histogram());
  const QLabel& statistics = window->Histogram().Statistics();
  ASSERT_TRUE(WaitUntil([&] { return statistics.text().startsWith("单元 0,1 通道 4：样本 4"); }))
      << statistics.text().toStdString();
  EXPECT_TRUE(statistics.text().contains("平均值 502.5，标准差 574.46，Cpk -0.23，下限 900，上限 1100"))
      << statistics.text().toStdString();
  // The two open readings lie far below the limits: the chart keeps to the limits and counts them.
  const auto* chart = static_cast<QChartView*>(window->Histogram().Plot());
  EXPECT_EQ(chart->chart()->title(), "单元 0,1 通道 4（图外另有 2 个值）");
}

TEST_F(WindowTest, ChannelsAreListedByCpkLowestFirst) {
  WriteKnownRecords();
  auto window = Open();
  ShowTab(*window, window->Histogram());
  QTableWidget& table = *window->Histogram().Table();
  ASSERT_TRUE(WaitUntil([&] { return table.rowCount() == 64; }));
  const std::pair<const char*, const char*> expected[] = {
      {"单元 0,1 通道 4", "-0.23"}, {"单元 0,0 通道 7", "-0.10"}, {"单元 0,0 通道 1", "0.41"}, {"单元 0,0 通道 0", "4.08"}};
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(Text(table, row, 0), expected[row].first) << row;
    EXPECT_EQ(Text(table, row, 1), expected[row].second) << row;
  }
  EXPECT_EQ(Text(table, 4, 1), "—");  // no spread: no Cpk, listed after those with one
  window->Histogram().ShowChannel({0, 0, 1});
  const QLabel& statistics = window->Histogram().Statistics();
  ASSERT_TRUE(WaitUntil([&] { return statistics.text().contains("标准差 80.83，Cpk 0.41"); }))
      << statistics.text().toStdString();
}

TEST_F(WindowTest, PanelMapColoursEachChannelByItsFailureRate) {
  WriteKnownRecords();
  auto window = Open();
  window->PeriodMap().SetMeasure(PeriodMapView::Measure::FailureRate);
  ShowTab(*window, window->PeriodMap());
  const PanelMap& map = window->PeriodMap().Map();
  ASSERT_TRUE(WaitUntil([&] { return map.Cols() == 2; }));
  const QImage image = const_cast<PanelMap&>(map).grab().toImage();
  const QColor worst = HeatColors::OfRate(0.5, 0.5);
  EXPECT_EQ(image.pixelColor(map.ChannelRect(0, 1, 4).center()), worst);  // 2 of 4
  EXPECT_EQ(image.pixelColor(map.ChannelRect(0, 0, 7).center()), HeatColors::OfRate(0.25, 0.5));
  EXPECT_EQ(image.pixelColor(map.ChannelRect(0, 0, 8).center()), HeatColors::OfRate(0, 0.5));
}

TEST_F(WindowTest, AnEmptyDatabaseSaysSoInEveryView) {
  {
    records::RecordStore store;
    ASSERT_TRUE(store.Open(file));
  }
  auto window = Open();
  const auto note = [](QWidget& view, const QString& text) {
    return WaitUntil([&] {
      for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (label->text() == text) return true;
      }
      return false;
    });
  };
  EXPECT_TRUE(note(window->History(), "数据库中还没有记录。"));
  ShowTab(*window, window->Yield());
  EXPECT_TRUE(note(window->Yield(), "这段时间没有判定的面板。"));
  ShowTab(*window, window->Pareto());
  EXPECT_TRUE(note(window->Pareto(), "这些记录中没有失败。"));
  EXPECT_TRUE(prompts.messages.empty());
}

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// What cannot be read is refused with a message naming the cause, and nothing is written.
TEST_F(WindowTest, AStoreThatCannotBeReadIsRefusedWithItsCauseAndLeftAsItWas) {
  struct Case {
    const char* name;
    std::function<void(const QString& path)> make;  // null: no file at all
    QString server;
    const char* cause;
  };
  const Case cases[] = {
      {"not a database",
       [](const QString& path) {
         QFile out(path);
         ASSERT_TRUE(out.open(QIODevice::WriteOnly));
         out.write(QByteArray(4096, 'x'));
       },
       {}, "not a records database"},
      {"newer schema",
       [this](const QString& path) {
         file = path;
         WriteKnownRecords();
         const QString name = QUuid::createUuid().toString();
         {
           QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
           db.setDatabaseName(path);
           ASSERT_TRUE(db.open());
           ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("UPDATE schema_version SET version = 99")));
         }
         QSqlDatabase::removeDatabase(name);
       },
       {}, "newer"},
      {"no file", nullptr, {}, "no such file"},
      {"server refusing", nullptr, QStringLiteral("postgresql://nobody@/records?host=") + dir.path(), "server"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".sqlite"));
    if (c.make) c.make(path);
    const QByteArray before = Contents(path);
    prompts.messages.clear();
    {
      RecordsWindow window(path, c.server);
      window.show();
      ASSERT_TRUE(WaitUntil([&] { return !prompts.messages.empty(); }));
      EXPECT_TRUE(window.StatusText().startsWith("无法打开记录，未写入任何内容。")) << window.StatusText().toStdString();
      EXPECT_EQ(window.History().Table()->rowCount(), 0);
    }
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].icon, plat::MessageIcon::Error);
    EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromLatin1(c.cause))) << prompts.messages[0].text.toStdString();
    EXPECT_EQ(Contents(path), before);
    // A read-only reader of a write-ahead-log file may leave an empty log behind, never a page.
    const QByteArray log = Contents(path + "-wal");
    EXPECT_TRUE(log.isEmpty() || log == "<none>") << log.size();
  }
}

TEST_F(WindowTest, ExportWritesTheTableAsCsvAndThePlotAsPngOrPdf) {
  WriteKnownRecords();
  auto window = Open();
  QTableWidget& history = *window->History().Table();
  ASSERT_TRUE(WaitUntil([&] { return history.rowCount() == 4; }));
  const QString csv = dir.filePath("history.csv");
  prompts.files = {csv};
  window->ExportTable();
  const QList<QByteArray> lines = Contents(csv).split('\n');
  ASSERT_EQ(lines.size(), 6);  // header, four rows, the empty rest
  EXPECT_TRUE(lines[0].startsWith("结束时间,序列号,结论,"));
  EXPECT_TRUE(lines[1].contains(",SN-3,FAIL,1,"));
  EXPECT_TRUE(lines[4].contains(",SN-1,PASS,0,"));

  ShowTab(*window, window->Pareto());
  ASSERT_TRUE(WaitUntil([&] { return window->Pareto().Table()->rowCount() == 2; }));
  const QString png = dir.filePath("pareto.png");
  const QString pdf = dir.filePath("pareto.pdf");
  prompts.files = {png, pdf, std::nullopt};
  window->ExportPlot();
  window->ExportPlot();
  window->ExportPlot();  // cancelled: nothing more
  const QImage image(png);
  EXPECT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), window->Pareto().Plot()->size());
  EXPECT_TRUE(Contents(pdf).startsWith("%PDF"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("pareto")).size(), 2);
  EXPECT_TRUE(prompts.messages.empty());
}

// The window's queries run off its thread, in order, on the one connection opened there; a
// store that is refused runs none of them.
TEST_F(WindowTest, QueriesRunInOrderOnAThreadOfTheirOwn) {
  WriteKnownRecords();
  std::vector<int> order;
  std::vector<QThread*> threads;
  std::vector<QString> connections;
  int pending = -1;
  bool opened = false;
  {
    QueryThread queries;
    QObject::connect(&queries, &QueryThread::Opened, [&] { opened = true; });
    QObject::connect(&queries, &QueryThread::PendingChanged, [&](int now) { pending = now; });
    queries.Open(file, {}, {});
    for (int i = 0; i < 3; ++i) {
      queries.Post([&, i](QSqlDatabase& db) {
        order.push_back(i);
        threads.push_back(QThread::currentThread());
        connections.push_back(db.connectionName());
      });
    }
    ASSERT_TRUE(WaitUntil([&] { return opened && pending == 0; }));
  }
  EXPECT_EQ(order, std::vector<int>({0, 1, 2}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(threads[i], QThread::currentThread());
    EXPECT_EQ(threads[i], threads[0]);
    EXPECT_EQ(connections[i], connections[0]);
  }

  QString refusal;
  int ran = 0;
  {
    QueryThread queries;
    QObject::connect(&queries, &QueryThread::Refused, [&](const QString& error) { refusal = error; });
    queries.Open(dir.filePath("missing.sqlite"), {}, {});
    queries.Post([&](QSqlDatabase&) { ++ran; });
    ASSERT_TRUE(WaitUntil([&] { return !refusal.isEmpty(); }));
  }
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(refusal.contains("missing.sqlite")) << refusal.toStdString();
}

}  // namespace
}  // namespace tools
