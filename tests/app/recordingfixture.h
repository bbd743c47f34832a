#pragma once

#include <QKeyEvent>
#include <QSqlQuery>

#include "app/panelrecording.h"
#include "records/recordstore.h"
#include "tests/app/testerfixture.h"

// A tester that keeps test records in a file of the test's own, run as a line runs it: serials
// typed as a scanner types them, panels placed, swept and removed on an emulated single board.

struct Row {
  std::string serial;
  std::string verdict;
  std::string ending;
  std::string reasons;  // "cell:channel:REASON" joined by spaces, in channel order
  std::string model;
};

class RecordingFixture : public TesterFixture {
 protected:
  void SetUp() override {
    settings.recordsFile = dir.filePath(QStringLiteral("records.sqlite"));
    settings.station = QStringLiteral("bench-7");
    settings.serialPattern = records::RecordSettings::DefaultSerialPattern();
  }
  void TearDown() override {
    TesterFixture::TearDown();
    panelRecording.reset();
  }

  // A single board with its panel out of the fixture, identified.
  board::EmulatedBoard& EmptyFixture() {
    panelRecording = std::make_unique<PanelRecording>(settings);
    recording = panelRecording.get();
    board::EmulatedBoard& board = AddBoard();
    board.SetNoise(0);
    board.SetPanelPlaced(false);
    board.Plug();
    StartWindow();
    EXPECT_TRUE(WaitIdentified());
    return board;
  }

  void Type(const QString& text) {
    for (const QChar c : text) Key(0, QString(c));
    Key(Qt::Key_Return, QStringLiteral("\r"));
  }
  void Key(int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window.get(), &press);
  }

  QString RecordingPaneText() const { return Pane(3); }
  // Cycles of the single board's loop, counted where they run rather than in the window's
  // title, which may lag behind.
  static bool WaitCycles(int count) {
    const std::int32_t start = s_frameCount.load();
    return WaitUntil([&] { return s_frameCount.load() >= start + count; });
  }
  // The line's way of testing: the panel in, every channel touched in turn, the panel out. A
  // finger changes nothing on an open channel, and the emulated one would heal when touched.
  void PlaceSweepRemove(board::EmulatedBoard& board, bool sweep = true, int openChannel = -1) {
    board.SetPanelPlaced(true);
    ASSERT_TRUE(WaitCycles(12));
    if (sweep) {
      for (int k = 0; k < verdict::kChannels; ++k) {
        if (k == openChannel) continue;
        board.Touch(0, k);
        ASSERT_TRUE(WaitCycles(2));
        board.Release(0, k);
      }
      ASSERT_TRUE(WaitCycles(3));
    }
    board.SetPanelPlaced(false);
    ASSERT_TRUE(WaitCycles(6));
  }
  // Closes the window (which writes what waits) and reads back every record, oldest first.
  std::vector<Row> CloseAndRead() {
    window->close();
    TesterFixture::TearDown();
    panelRecording.reset();
    recording = nullptr;
    records::RecordStore store;
    EXPECT_TRUE(store.Open(settings.recordsFile)) << store.Error().toStdString();
    QSqlQuery query(store.Database());
    EXPECT_TRUE(query.exec(QStringLiteral(
        "SELECT r.serial, r.verdict, r.ending, r.model, r.station, "
        "(SELECT group_concat(f.col || ':' || f.channel || ':' || f.reason, ' ') FROM "
        "(SELECT * FROM record_failures WHERE record_id = r.id ORDER BY col, channel) f) "
        "FROM records r ORDER BY r.start_ms")));
    std::vector<Row> rows;
    while (query.next()) {
      EXPECT_EQ(query.value(4).toString(), settings.station);
      rows.push_back({query.value(0).toString().toStdString(), query.value(1).toString().toStdString(),
                      query.value(2).toString().toStdString(), query.value(5).toString().toStdString(),
                      query.value(3).toString().toStdString()});
    }
    return rows;
  }

  records::RecordSettings settings;
  std::unique_ptr<PanelRecording> panelRecording;
};

inline void ExpectRows(const std::vector<Row>& actual, const std::vector<Row>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(actual[i].serial, expected[i].serial);
    EXPECT_EQ(actual[i].verdict, expected[i].verdict);
    EXPECT_EQ(actual[i].ending, expected[i].ending);
    EXPECT_EQ(actual[i].reasons, expected[i].reasons);
    EXPECT_EQ(actual[i].model, expected[i].model);
  }
}
