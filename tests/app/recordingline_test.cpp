// A station on a line: every record is committed on the station, then forwarded to the line's
// server, oldest first and exactly once, also across a time when the server is down.
#include <QSqlQuery>

#include "records/serverstore.h"
#include "tests/app/recordingfixture.h"
#include "tests/records/lineserver.h"

namespace {

using namespace std::chrono_literals;

class LineTest : public RecordingFixture, public LineServer {
 protected:
  static constexpr const char* kStation = "bench_7";

  void SetUp() override {
    RecordingFixture::SetUp();
    Open();
    if (HasFatalFailure()) return;
    // The owner creates the tables; the station's account may only add its own records.
    records::ServerStore owner(Url(QLatin1String(kOwner)), QString::fromLatin1(kOwnerPassword));
    ASSERT_TRUE(owner.Open()) << owner.LastError().toStdString();
    AddStation(QLatin1String(kStation), QStringLiteral("st-pw-55"));
    WritePassFile(QLatin1String(kStation), QStringLiteral("st-pw-55"));
    settings.station = QLatin1String(kStation);
    settings.serverUrl = server.SocketUrl(QLatin1String(kStation), QStringLiteral("records"));
  }
  void TearDown() override {
    RecordingFixture::TearDown();
    Close();
  }

  int OnServer() { return Count(QStringLiteral("SELECT count(*) FROM records")); }
  QStringList StationIds() {
    records::RecordStore store;
    EXPECT_TRUE(store.Open(settings.recordsFile)) << store.Error().toStdString();
    QSqlQuery query(store.Database());
    EXPECT_TRUE(query.exec(QStringLiteral("SELECT id FROM records WHERE sent_at_ms IS NOT NULL ORDER BY id")));
    QStringList ids;
    while (query.next()) ids << query.value(0).toString();
    return ids;
  }
};

TEST_F(LineTest, EveryPanelReachesTheServerOnceAlsoWhenItWasDown) {
  board::EmulatedBoard& board = EmptyFixture();
  Type(QStringLiteral("PNL-0101"));
  PlaceSweepRemove(board);
  PlaceSweepRemove(board);
  ASSERT_TRUE(WaitUntil([&] { return OnServer() == 2; }, 20s)) << OnServer();

  ASSERT_TRUE(server.Stop()) << server.Error().toStdString();
  PlaceSweepRemove(board);
  EXPECT_TRUE(WaitUntil([&] { return RecordingPaneText() == RecordingPane::tr("记录服务器未连接，%1 条待上传").arg(1); }, 20s))
      << RecordingPaneText().toStdString();
  Type(QStringLiteral("PNL-0104"));
  PlaceSweepRemove(board);
  ASSERT_TRUE(server.Start()) << server.Error().toStdString();
  EXPECT_TRUE(WaitUntil([&] { return OnServer() == 4; }, 60s)) << OnServer();
  EXPECT_TRUE(WaitUntil([&] { return RecordingPaneText().contains(RecordingPane::tr("上一片：合格")); }, 20s))
      << RecordingPaneText().toStdString();

  const std::vector<Row> rows = CloseAndRead();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].serial, "PNL-0101");
  EXPECT_EQ(rows[3].serial, "PNL-0104");
  const QStringList sent = StationIds();
  EXPECT_EQ(sent.size(), 4);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(DISTINCT id) FROM records WHERE station = 'bench_7'")), 4);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM records WHERE id IN ('%1')").arg(sent.join("','"))), 4);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM records WHERE serial = 'PNL-0104' AND verdict = 'PASS'")), 1);
}

}  // namespace
