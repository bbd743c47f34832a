// The real program under Xvfb against the standalone emulated board.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <csignal>

#include "tests/support/waituntil.h"

namespace {

using namespace std::chrono_literals;

const QColor kFailFill(255, 200, 200);
const QColor kPassFill(200, 255, 200);

// The verdict label of a 1 x 1 grid: the first label-coloured pixel met going up from the
// status bar, just inside the grid's left edge.
QColor LabelFill(const QImage& shot) {
  for (int y = shot.height() - 31; y > shot.height() / 2; --y) {
    const QColor pixel = shot.pixelColor(16, y);
    if (pixel == kFailFill || pixel == kPassFill) return pixel;
  }
  return {};
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted(5000));
    ASSERT_TRUE(WaitUntil([&] { return server.canReadLine(); }, 10s)) << "Xvfb gave no display";
    display = ":" + QString::fromLatin1(server.readLine()).trimmed();

    board.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    board.start(VARNO_BOARD_PROGRAM, {"--dir", dir.path()});
    ASSERT_TRUE(board.waitForStarted(5000));
    ASSERT_TRUE(WaitUntil([&] { return !QDir(dir.path()).entryList({"*.sock"}, QDir::System).isEmpty(); }, 10s));
    board.readAll();
  }

  void TearDown() override {
    if (board.state() == QProcess::Running) {
      board.write("quit\n");
      board.waitForFinished(5000);
    }
    if (server.state() == QProcess::Running) {
      server.terminate();
      server.waitForFinished(5000);
    }
  }

  // The tester on the test's display, with a runtime directory of its own: the single-instance
  // lock of another copy must not matter.
  QProcessEnvironment TesterEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    return environment;
  }

  // Runs the tester until it has taken its screenshot and closed; `during` runs meanwhile.
  void RunTester(const QString& screenshot, const std::function<void()>& during) {
    QProcess tester;
    tester.setProcessEnvironment(TesterEnvironment());
    tester.setProcessChannelMode(QProcess::ForwardedChannels);
    tester.start(VARNO_PROGRAM, {"--board-dir", dir.path(), "--screenshot", screenshot, "--screenshot-after", "4000"});
    ASSERT_TRUE(tester.waitForStarted(5000));
    during();
    ASSERT_TRUE(WaitUntil([&] { return tester.state() == QProcess::NotRunning; }, 30s));
    EXPECT_EQ(tester.exitCode(), 0);
  }

  // The board's answer line to `command`, skipping what it printed before.
  std::string BoardAnswer(const char* command) {
    board.write(command);
    QByteArray line;
    WaitUntil([&] {
      while (board.canReadLine()) {
        line = board.readLine().trimmed();
        if (line.startsWith("ok") || line.startsWith("error")) return true;
      }
      return false;
    }, 5s);
    return line.toStdString();
  }

  QTemporaryDir dir;
  QTemporaryDir runtime;
  QProcess server;
  QProcess board;
  QString display;
};

TEST_F(ProgramTest, PassingPanelThenATouchShowsFailAndClosingSwitchesOutputsOff) {
  const QString passing = dir.filePath("passing.png");
  RunTester(passing, [] {});
  const QImage passShot(passing);
  ASSERT_FALSE(passShot.isNull());
  EXPECT_EQ(LabelFill(passShot), kPassFill);

  const QString failing = dir.filePath("failing.png");
  RunTester(failing, [&] {
    WaitUntil([] { return false; }, 1500ms);
    EXPECT_EQ(BoardAnswer("touch 0 5\n").rfind("ok", 0), 0u);
  });
  const QImage failShot(failing);
  ASSERT_FALSE(failShot.isNull());
  EXPECT_EQ(LabelFill(failShot), kFailFill);

  // "outputs" prints the 64 bytes of the output block in hexadecimal.
  const std::string outputs = BoardAnswer("outputs\n");
  QStringList bytes = QString::fromStdString(outputs).split(' ', Qt::SkipEmptyParts);
  if (!bytes.isEmpty() && bytes.front() == "ok") bytes.removeFirst();
  ASSERT_EQ(bytes.size(), 64) << outputs;
  for (int index : {8, 6, 5, 7, 1}) EXPECT_EQ(bytes[index].toInt(nullptr, 16), 0) << "byte " << index;
  EXPECT_EQ(bytes[9].toInt(nullptr, 16), 1);
}

// A stop signal (a shutdown, a logout) closes the program as the operator would: the outputs
// go off and the panel under test is recorded as ended by the closing.
TEST_F(ProgramTest, AStopSignalClosesTheWindowAndRecordsThePanelUnderTest) {
  const QString records = dir.filePath("records.sqlite");
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    QProcess tester;
    tester.setProcessEnvironment(TesterEnvironment());
    tester.setProcessChannelMode(QProcess::ForwardedChannels);
    tester.start(VARNO_PROGRAM, {"--board-dir", dir.path(), "--records", records, "--station", "sig"});
    ASSERT_TRUE(tester.waitForStarted(5000));
    // Identified, then the panel present and settled.
    WaitUntil([] { return false; }, 4s);
    ASSERT_EQ(kill(static_cast<pid_t>(tester.processId()), signal), 0);
    ASSERT_TRUE(WaitUntil([&] { return tester.state() == QProcess::NotRunning; }, 20s));
    EXPECT_EQ(tester.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tester.exitCode(), 0);
  }
  const std::string outputs = BoardAnswer("outputs\n");
  QStringList bytes = QString::fromStdString(outputs).split(' ', Qt::SkipEmptyParts);
  if (!bytes.isEmpty() && bytes.front() == "ok") bytes.removeFirst();
  ASSERT_EQ(bytes.size(), 64) << outputs;
  for (int index : {8, 6, 7}) EXPECT_EQ(bytes[index].toInt(nullptr, 16), 0) << "byte " << index;

  QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "signal-records");
  db.setDatabaseName(records);
  ASSERT_TRUE(db.open());
  {
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec("SELECT count(*) FROM records WHERE ending = 'PROGRAM_CLOSED' AND station = 'sig'"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 2);
  }
  db.close();
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase("signal-records");
}

// --help, --version and a mistyped option are answered before the window system is reached:
// with no display at all the program still prints and exits.
TEST(ProgramOptionsProcess, AnsweredWithoutADisplay) {
  struct Case {
    QStringList arguments;
    int exitCode;
    QByteArray output;  // a part of standard output
    QByteArray error;   // a part of standard error
  };
  const Case cases[] = {
      {{"--help"}, 0, "--simulate <MODEL>", ""},
      {{"-h"}, 0, "--version", ""},
      {{"--version"}, 0, "varnostellion " VARNO_PROGRAM_VERSION "\n", ""},
      {{"--bogus"}, 2, "", "Unknown option 'bogus'"},
      {{"stray"}, 2, "", "Unexpected argument 'stray'"},
      {{"--lang", "en", "stray", "--help"}, 2, "", "Unexpected argument 'stray'"},
      {{"--simulate", "expansion:10x1"}, 2, "", "--simulate"},
      {{"--lang", "fr"}, 2, "", "--lang"},
  };
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QProcess tester;
    tester.setProcessEnvironment(environment);
    tester.start(VARNO_PROGRAM, c.arguments);
    ASSERT_TRUE(tester.waitForFinished(10000));
    EXPECT_EQ(tester.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tester.exitCode(), c.exitCode);
    const QByteArray output = tester.readAllStandardOutput();
    const QByteArray error = tester.readAllStandardError();
    EXPECT_TRUE(output.contains(c.output)) << output.toStdString();
    EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
    EXPECT_EQ(output.isEmpty(), c.exitCode != 0);
  }
}

// A default board directory that others may use is refused before anything is plugged in; a
// directory given on the command line keeps its mode, whatever it is.
TEST(ProgramBoardDirectory, DefaultOpenToOthersIsRefusedAndAGivenOneIsLeftAlone) {
  QTemporaryDir runtime;
  QDir(runtime.path()).mkdir(QStringLiteral("varnostellion-boards"));
  const QString boards = runtime.filePath(QStringLiteral("varnostellion-boards"));
  QFile::setPermissions(boards, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadOther | QFileDevice::ExeOther);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

  QProcess refused;
  refused.setProcessEnvironment(environment);
  refused.start(VARNO_PROGRAM, {});
  ASSERT_TRUE(refused.waitForFinished(10000));
  EXPECT_EQ(refused.exitCode(), 2);
  EXPECT_TRUE(refused.readAllStandardError().contains("not private"));

  const QFileDevice::Permissions shared = QFile::permissions(boards);
  QProcess given;
  given.setProcessEnvironment(environment);
  given.start(VARNO_PROGRAM, {"--board-dir", boards, "--screenshot", runtime.filePath("shot.png"),
                              "--screenshot-after", "200"});
  ASSERT_TRUE(given.waitForFinished(20000));
  EXPECT_EQ(given.exitCode(), 0) << given.readAllStandardError().toStdString();
  EXPECT_EQ(QFile::permissions(boards), shared);
}

}  // namespace
