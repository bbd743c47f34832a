// The tester under board faults: late, duplicated and unsolicited replies, a board that stops
// answering, dies, or vanishes during identification, cells no group is mapped to.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <thread>

#include "display/cellsnapshot.h"
#include "platform/devicenotice.h"
#include "tests/device/scriptedbus.h"
#include "tests/app/testerfixture.h"

namespace {

using namespace std::chrono_literals;

bool IsHeader(const plat::Report& report, std::uint8_t code) {
  return report[1] == 0xAA && report[2] == 0x55 && report[3] == code;
}

// Every output block the board was sent holds levels the program may write: 0 or 1 for the
// buzzer and the lamps of a single board, the bytes of the start-up pulse and of closing, and
// zero everywhere else. A block made of another reply (channel values) breaks this.
void ExpectOnlyOutputLevels(const std::vector<plat::Report>& log) {
  for (std::size_t i = 0; i + 1 < log.size(); ++i) {
    if (!IsHeader(log[i], 0x25)) continue;
    for (std::size_t byte = 0; byte < 64; ++byte) {
      const std::uint8_t value = log[i + 1][1 + byte];
      const bool driven = byte == 1 || byte == 5 || (byte >= 6 && byte <= 9);
      EXPECT_LE(value, driven ? 1 : 0) << "byte " << byte << " of output write at report " << i;
    }
  }
}

int CountOf(const std::vector<plat::Report>& log, std::uint8_t code) {
  return static_cast<int>(std::count_if(log.begin(), log.end(), [code](const plat::Report& r) { return IsHeader(r, code); }));
}

int ThreadsOfThisProcess() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

class FaultTest : public TesterFixture {
 protected:
  std::uint64_t Failures() const { return window->m_device.FailedExchanges(); }
  bool ShowsPass() const {
    return window->m_grid.m_failCount.load() == 0 && Output(CUSBChannel::OUTPUT_BUZZER) == 0 &&
           Output(CUSBChannel::OUTPUT_LAMP_A) == 0 && Output(CUSBChannel::OUTPUT_LAMP_B) == 1;
  }
  std::uint8_t Output(int byte) const { return boards.front()->Outputs()[static_cast<std::size_t>(byte)]; }
  // Waits until the board has stopped answering on the link's side: a reply it gave up on.
  bool WaitForAFailure() {
    const auto before = Failures();
    return WaitUntil([&] { return Failures() > before; }, 5s);
  }
};

// --- replies out of step --------------------------------------------------------------------

struct LoopFault {
  const char* name;
  std::function<void(board::EmulatedBoard&)> inject;
  bool late;  // the delay is taken back once a reply has been given up on
};

void PrintTo(const LoopFault& fault, std::ostream* out) { *out << fault.name; }

class LoopFaultTest : public FaultTest, public ::testing::WithParamInterface<LoopFault> {};

// The measurement loop meets the fault, counts it, and a passing panel shows PASS again within
// a second of the fault's end, with every output write one of the board's own blocks.
TEST_P(LoopFaultTest, PassingPanelPassesAgainWithinASecond) {
  const LoopFault& fault = GetParam();
  board::EmulatedBoard& board = PassingBoard();
  ASSERT_TRUE(ShowsPass());
  const auto failuresBefore = Failures();
  fault.inject(board);
  ASSERT_TRUE(WaitForAFailure());
  if (fault.late) {
    const auto sent = board.ReportsSent();
    board.SetReplyDelay(0ms);
    ASSERT_TRUE(WaitUntil([&] { return board.ReportsSent() > sent; }, 5s));  // the late reply is out
  }
  QElapsedTimer sinceFault;
  sinceFault.start();
  EXPECT_TRUE(WaitUntil([&] { return ShowsPass(); }, 3s));
  EXPECT_LT(sinceFault.elapsed(), 1000);
  EXPECT_GT(Failures(), failuresBefore);
  const auto outputs = board.Outputs();
  EXPECT_EQ(outputs[1], 1);
  EXPECT_EQ(outputs[9], 1);
  ExpectOnlyOutputLevels(board.ReceivedReports());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LoopFaultTest,
    ::testing::Values(LoopFault{"ReplyLate1200ms", [](board::EmulatedBoard& b) { b.SetReplyDelay(1200ms); }, true},
                      LoopFault{"ReplyLate1500ms", [](board::EmulatedBoard& b) { b.SetReplyDelay(1500ms); }, true},
                      LoopFault{"DuplicatedReply", [](board::EmulatedBoard& b) { b.DuplicateReplies(1); }, false},
                      LoopFault{"UnsolicitedReport", [](board::EmulatedBoard& b) { b.SendUnsolicited(1); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

class SaveFaultTest : public FaultTest, public ::testing::WithParamInterface<LoopFault> {};

// A save during which a reply comes late, twice or unasked reports failure and leaves the old
// file; the next save goes through and holds the board's data.
TEST_P(SaveFaultTest, SaveReportsFailureAndTheNextOneHoldsTheBoardsData) {
  board::EmulatedBoard& board = AddBoard(board::BoardConfig::Expansion(2, 3));
  board.Plug();
  StartWindow();
  ASSERT_TRUE(WaitIdentified());
  const QString path = dir.filePath(QStringLiteral("saved.ini"));
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old\n");
  }

  std::thread injector([&] {
    std::this_thread::sleep_for(150ms);  // the save is reading cell blocks by then
    GetParam().inject(board);
    if (GetParam().late) {
      std::this_thread::sleep_for(1100ms);
      board.SetReplyDelay(0ms);
    }
  });
  prompts.files.push_back(path);
  window->OnCommand(resources::ID_FILE_SAVE_CONFIG);
  injector.join();
  ASSERT_FALSE(prompts.messages.empty());
  EXPECT_EQ(prompts.messages.back().text, QStringLiteral("文件保存失败！"));
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("old\n"));
  old.close();

  RunEventsFor(2s);  // a late reply has come and gone
  prompts.files.push_back(path);
  window->OnCommand(resources::ID_FILE_SAVE_CONFIG);
  EXPECT_EQ(prompts.messages.back().text, QStringLiteral("文件保存成功！"));
  const auto reference = board.ReadMemory(CUSBChannel::CellBlockAddress(CellBlockKind::REFERENCE, 5), 64);
  QStringList words;
  for (int k = 0; k < 32; ++k) words << QString::number(reference[2 * k] | (reference[2 * k + 1] << 8));
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.readAll().contains(("REFERENCE=" + words.join(',')).toUtf8()));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SaveFaultTest,
    ::testing::Values(LoopFault{"ReplyLate1200ms", [](board::EmulatedBoard& b) { b.SetReplyDelay(1200ms); }, true},
                      LoopFault{"DuplicatedReply", [](board::EmulatedBoard& b) { b.DuplicateReplies(1); }, false},
                      LoopFault{"UnsolicitedReport", [](board::EmulatedBoard& b) { b.SendUnsolicited(1); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- verdicts only from readings taken ------------------------------------------------------

// The expansion table has 64 entries: the 17 cells of a 9 x 9 layout past them get no channel
// group, are shown as LOAD, and the panel passes when the 64 measured cells do.
TEST_F(FaultTest, NineByNinePassesWithTheCellsPastTheTableShownAsLoad) {
  board::EmulatedBoard& board = AddBoard(board::BoardConfig::Expansion(9, 9));
  board.SetNoise(0);
  board.Plug();
  StartWindow();
  ASSERT_TRUE(WaitIdentified(20s));
  EXPECT_TRUE(WaitUntil([&] { return ShowsPass(); }, 20s));
  for (int row = 0; row < 9; ++row) {
    for (int col = 0; col < 9; ++col) {
      const int number = 9 * row + col;
      const int verdict = CellSnapshot::Of(window->m_grid.m_cells[col][row]).Verdict();
      EXPECT_EQ(verdict, number < 64 ? CELL_PASS : CELL_LOAD) << "cell " << number;
    }
  }
  // A LOAD cell is not a closed mask on the board: nothing was written to make it one.
  EXPECT_EQ(CountOf(board.ReceivedReports(), 0x22), 0);

  board.Touch(63, 4);
  EXPECT_TRUE(WaitUntil([&] { return window->m_grid.m_failCount.load() == 1 && Output(CUSBChannel::OUTPUT_LAMP_A) == 1; }));
}

// --- identification ------------------------------------------------------------------------

// A board that goes away in the middle of its identification leaves the window showing no
// board, never an identified board with a device ID of zeros; the next board is identified.
TEST_F(FaultTest, IdentificationThatFailsEndsWithNoBoard) {
  StartWindow();
  board::EmulatedBoard& vanishing = AddBoard();
  vanishing.VanishAfter(5);
  vanishing.Plug();
  ASSERT_TRUE(WaitUntil([&] { return !vanishing.IsPlugged(); }));
  RunEventsFor(500ms);
  EXPECT_EQ(Title(), QStringLiteral("设备已经断开"));
  EXPECT_EQ(Pane(0), QStringLiteral("设备未插入"));
  EXPECT_TRUE(Pane(1).isEmpty());
  EXPECT_EQ(Pane(2), QStringLiteral("设备未插入"));
  EXPECT_TRUE(AllTopLevel(false));
  EXPECT_EQ(window->CurrentBoardState(), CVarnostellionPlusDlgDlg::BoardState::NoBoard);

  board::EmulatedBoard& good = AddBoard({}, "good");
  good.Plug();
  EXPECT_TRUE(WaitIdentified());
  EXPECT_EQ(Pane(0), QStringLiteral("设备已经插入"));
}

TEST_F(FaultTest, SilentBoardIsNotIdentifiedUntilItArrivesAgain) {
  StartWindow();
  board::EmulatedBoard& board = AddBoard();
  board.SetSilent(true);
  board.Plug();
  EXPECT_TRUE(WaitUntil([&] { return Title() == QStringLiteral("设备已经断开"); }, 5s));
  EXPECT_EQ(Pane(0), QStringLiteral("设备未插入"));
  board.SetSilent(false);
  board.Unplug();
  board.Plug();
  EXPECT_TRUE(WaitIdentified());
}

// A board killed without a removal notice (its socket file left behind) is noticed by the
// measurement loop, and the window shows no board. The board started again puts its socket
// over the one left behind, under the same name, and is identified.
TEST_F(FaultTest, KilledBoardShowsNoBoardUntilStartedAgain) {
  board::EmulatedBoard& board = PassingBoard();
  board.Crash();
  EXPECT_TRUE(WaitUntil([&] { return Title() == QStringLiteral("设备已经断开") && window->m_grid.m_rows.load() == 0; }, 2s));
  EXPECT_TRUE(std::filesystem::exists(board.SocketPath()));
  ASSERT_TRUE(board.Plug());
  EXPECT_TRUE(WaitUntil([&] { return Pane(0) == QStringLiteral("设备已经插入") && !window->m_statusBar.m_progressShown; }));
}

// --- arrival ------------------------------------------------------------------------------

// The socket file of each plug appears well before it takes connections; every plug is still
// identified, by trying the arrival again.
TEST_F(FaultTest, EveryPlugIsIdentifiedWhenTheBoardIsReadyLate) {
  StartWindow();
  board::EmulatedBoard& board = AddBoard();
  board.SetReportPeriod({});
  board.SetListenDelay(150ms);
  for (int plug = 0; plug < 50; ++plug) {
    ASSERT_TRUE(board.Plug());
    ASSERT_TRUE(WaitUntil([&] { return Pane(0) == QStringLiteral("设备已经插入") && !window->m_statusBar.m_progressShown; }))
        << "plug " << plug;
    board.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return Pane(0) == QStringLiteral("设备未插入"); })) << "unplug " << plug;
  }
}

// Mice and scanners coming and going neither start dispatchers nor leave any waiting; plugging
// the board itself again and again keeps their number bounded too.
TEST_F(FaultTest, ArrivalsLeaveNoThreadsBehind) {
  PassingBoard();
  board::EmulatedBoard& mouse = AddBoard({}, "mouse");
  plat::VirtualHandshake other = mouse.Identity();
  other.vendorId = 0x046D;
  mouse.SetIdentity(other);
  mouse.SetReportPeriod({});
  RunEventsFor(200ms);
  const int threads = ThreadsOfThisProcess();
  const int waiting = window->m_worker.WaitingDispatchers();
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(mouse.Plug());
    RunEventsFor(10ms);
    mouse.Unplug();
    RunEventsFor(10ms);
  }
  RunEventsFor(300ms);
  EXPECT_EQ(ThreadsOfThisProcess(), threads);
  EXPECT_EQ(window->m_worker.WaitingDispatchers(), waiting);
  EXPECT_TRUE(ShowsPass());

  board::EmulatedBoard& board = *boards.front();
  for (int i = 0; i < 10; ++i) {
    board.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return Pane(0) == QStringLiteral("设备未插入"); }));
    board.Plug();
    ASSERT_TRUE(WaitIdentified());
  }
  EXPECT_LE(window->m_worker.Dispatchers(), 3);
}

// --- a board that cannot be opened -----------------------------------------------------------

// Found but not opened (no permission): the operator is told once at start-up and once per
// arrival, naming the interface, and standard error says how to mend it.
TEST(UnopenableBoardTest, IsNamedOncePerArrival) {
  ScriptedInterface board;
  board.opens = false;
  ScriptedBus bus({board});
  ScriptedPrompts prompts;
  testing::internal::CaptureStderr();
  CVarnostellionPlusDlgDlg window(bus, nullptr);
  window.OnInitDialog();
  ASSERT_TRUE(WaitUntil([&] { return prompts.messages.size() == 1u; }));
  EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("if0")));
  EXPECT_EQ(prompts.messages[0].icon, plat::MessageIcon::Warning);

  window.OnDeviceChange(plat::DBT_DEVICEARRIVAL, plat::DBT_DEVTYP_DEVICEINTERFACE);
  EXPECT_TRUE(WaitUntil([&] { return prompts.messages.size() == 2; }, 6s));
  RunEventsFor(500ms);  // no further message while nothing arrives
  EXPECT_EQ(prompts.messages.size(), 2u);
  const std::string error = testing::internal::GetCapturedStderr();
  EXPECT_NE(error.find("if0 cannot be opened (Permission denied)"), std::string::npos) << error;
  EXPECT_NE(error.find("udev/70-varnostellion.rules"), std::string::npos);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("设备已经断开"));
}

// --- nothing after closing ------------------------------------------------------------------

TEST_F(FaultTest, ContextMenuLeftOpenReachesTheBoardNoMoreOnceClosing) {
  board::EmulatedBoard& board = PassingBoard();
  std::uint64_t receivedAfterClose = 0;
  bool chosen = false;
  QTimer::singleShot(300, [&] {
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    window->close();
    receivedAfterClose = board.ReportsReceived();
    // Choosing the entry now must do nothing.
    if (auto* menu = qobject_cast<QMenu*>(popup); menu != nullptr && !menu->actions().isEmpty()) {
      menu->actions().first()->trigger();
      chosen = true;
    }
  });
  // A dialog opened by the entry would wait for the operator: close it, and fail.
  bool dialogOpened = false;
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      dialogOpened = true;
      modal->close();
    }
  });
  guard.start(50);
  window->OnRButtonDown(Qt::RightButton, Qt::NoModifier, window->m_grid.geometry().center());
  RunEventsFor(300ms);
  EXPECT_TRUE(chosen);
  EXPECT_FALSE(dialogOpened);
  EXPECT_GT(receivedAfterClose, 0u);
  EXPECT_EQ(board.ReportsReceived(), receivedAfterClose);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(FaultTest, CloseDuringIdentificationEndsItsTraffic) {
  board::EmulatedBoard& board = AddBoard(board::BoardConfig::Expansion(3, 3));
  board.Plug();
  StartWindow();
  ASSERT_TRUE(WaitUntil([&] { return window->m_grid.m_rows.load() == 3; }));  // loading cell parameters
  window->close();
  const auto received = board.ReportsReceived();
  RunEventsFor(500ms);
  EXPECT_EQ(board.ReportsReceived(), received);
  EXPECT_EQ(board.Outputs()[CUSBChannel::OUTPUT_BUZZER], 0);
  EXPECT_EQ(board.Outputs()[9], 1);
}

// A close request that the window system could not deliver during a file command (a modal
// message blocked the window) takes effect as soon as the command has ended.
TEST_F(FaultTest, CloseRequestDuringAFileCommandTakesEffectAfterIt) {
  PassingBoard();
  prompts.files.push_back(dir.filePath(QStringLiteral("during.ini")));
  prompts.duringFileDialog = [this] { window->RequestCloseAfterCommand(); };
  window->OnCommand(resources::ID_FILE_SAVE_CONFIG);
  EXPECT_EQ(prompts.messages.back().text, QStringLiteral("文件保存成功！"));
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(Output(9), 1);  // the close sequence ran
}

TEST_F(FaultTest, CloseRequestOutsideACommandIsNotKept) {
  PassingBoard();
  window->RequestCloseAfterCommand();
  window->OnCommand(resources::ID_EDIT_CLEAR_INDICATION);
  EXPECT_TRUE(window->isVisible());
}

}  // namespace
