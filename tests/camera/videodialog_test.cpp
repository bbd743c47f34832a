/*
 * Exercises CVideoDialog as a shown window: its camera list, the start and snapshot buttons, the
 * preview area, resizing and the ways it closes. FakeVideoInputs supplies the device names,
 * records each opened device with its index, sink and whether it is still alive, and decides how
 * starting turns out. Tests reach into the dialog's members m_cameraList, m_preview and m_capture
 * and deliver frames into a started device's sink from a separate thread. Snapshots go through the
 * global s_grabberCallback, pointed at a temporary directory. Every window is closed and waited
 * for before its FakeVideoInputs leaves scope.
 */
#include <gtest/gtest.h>

#include <QCameraDevice>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QMediaDevices>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include "camera/samplegrabbercb.h"
#include "camera/videodialog.h"
#include "tests/camera/fakevideoinputs.h"
#include "tests/camera/frames.h"
#include "tests/support/scriptedprompts.h"
#include "tests/support/waituntil.h"

namespace {

using StartResult = VideoInput::StartResult;

class VideoDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    s_snapshotRequested.store(false);
    // The dialog saves through the global grabber, so it is pointed at this test's directory.
    s_grabberCallback.SetDirectory(dir.path());
  }
  void TearDown() override { s_snapshotRequested.store(false); }

  // A shown window, destroyed when closed as the main window's command makes it.
  QPointer<CVideoDialog> OpenWindow() {
    auto* window = new CVideoDialog;
    // With WA_DeleteOnClose, closing deletes the window from the event loop and the QPointer then
    // reads null.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
  }
  // Closes the window and waits until it is gone, before the fake devices it uses go.
  static void CloseWindow(QPointer<CVideoDialog>& window) {
    window->close();
    // Deletion is deferred to the event loop, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }));
  }
  static QPushButton* Button(CVideoDialog* window, const QString& text) {
    // Returns the first button whose text matches exactly, or null when none does.
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      if (button->text() == text) return button;
    }
    return nullptr;
  }
  static void Click(CVideoDialog* window, const QString& text) {
    QPushButton* button = Button(window, text);
    // Fails the test, naming the text, when no such button exists.
    ASSERT_NE(button, nullptr) << text.toStdString();
    button->click();
  }
  // Delivers a frame into `sink` from a thread of its own, as a capture framework does.
  static void Deliver(QVideoSink* sink, const QImage& picture) {
    // Joined before returning, so whatever the sink does synchronously with the frame, such as
    // writing a snapshot, is done when Deliver returns; repainting may still be pending.
    std::thread capture([sink, frame = FrameOf(picture)] { sink->setVideoFrame(frame); });
    capture.join();
  }
  // Not sorted: callers that care about order sort the names themselves.
  QStringList Snapshots() const { return QDir(dir.path()).entryList({"grab*.bmp"}, QDir::Files); }

  QTemporaryDir dir;
  ScriptedPrompts prompts;
};

TEST_F(VideoDialogTest, WithoutCamerasTheButtonsChangeNothingVisible) {
  FakeVideoInputs none;
  QPointer<CVideoDialog> window = OpenWindow();
  EXPECT_EQ(window->m_cameraList->count(), 0);
  // A grab of the whole window, compared pixel for pixel after the clicks.
  const QImage before = window->grab().toImage();

  Click(window, QStringLiteral("开启摄像头"));
  Click(window, QStringLiteral("拍照"));
  QCoreApplication::processEvents();

  EXPECT_EQ(window->grab().toImage(), before);
  EXPECT_EQ(window->m_capture.VideoWindow(), nullptr);
  EXPECT_TRUE(prompts.messages.empty());
  EXPECT_TRUE(none.opened.empty());
  // The snapshot button sets the flag even with no capture running; it stays set until a frame
  // arrives, and TearDown clears it.
  EXPECT_TRUE(s_snapshotRequested.load()) << "the request waits for a frame";
  CloseWindow(window);
}

// The machine's own cameras through Qt Multimedia; with none attached (or no backend) the
// list is empty.
TEST_F(VideoDialogTest, ListsTheMachinesCamerasInEnumerationOrder) {
  QPointer<CVideoDialog> window = OpenWindow();
  QStringList expected;
  // The real devices, so the expectation matches whatever this machine has.
  for (const QCameraDevice& device : QMediaDevices::videoInputs()) expected << device.description();
  QStringList listed;
  for (int i = 0; i < window->m_cameraList->count(); ++i) listed << window->m_cameraList->itemText(i);
  EXPECT_EQ(listed, expected);
  CloseWindow(window);
}

TEST_F(VideoDialogTest, ListKeepsTheOrderAndTheNthNameStartsTheNthDevice) {
  // Names out of alphabetical order show that the list keeps device order rather than sorting.
  FakeVideoInputs cameras({"Zeta", "Alpha", "Mid"});
  QPointer<CVideoDialog> window = OpenWindow();
  ASSERT_EQ(window->m_cameraList->count(), 3);
  EXPECT_EQ(window->m_cameraList->itemText(0), "Zeta");
  EXPECT_EQ(window->m_cameraList->itemText(1), "Alpha");
  EXPECT_EQ(window->m_cameraList->itemText(2), "Mid");
  EXPECT_EQ(window->m_cameraList->currentIndex(), 0);

  window->m_cameraList->setCurrentIndex(2);
  Click(window, QStringLiteral("开启摄像头"));
  ASSERT_EQ(cameras.opened.size(), 1u);
  // The opened device index equals the selected row of the list.
  EXPECT_EQ(cameras.opened[0].index, 2);
  EXPECT_NE(cameras.opened[0].sink, nullptr);
  CloseWindow(window);
}

// A frame fed to the started capture's sink shows in the video area and, once asked for,
// lands in the next snapshot file.
TEST_F(VideoDialogTest, FramesShowInTheVideoAreaAndBecomeSnapshots) {
  FakeVideoInputs cameras({"Camera"});
  QPointer<CVideoDialog> window = OpenWindow();
  Click(window, QStringLiteral("开启摄像头"));
  ASSERT_EQ(cameras.opened.size(), 1u);
  QVideoSink* sink = cameras.opened[0].sink;
  ASSERT_NE(sink, nullptr);

  // Starting creates a video widget inside m_preview that fills its contents rectangle, within the
  // preview's frame.
  QWidget* video = window->m_capture.VideoWindow();
  ASSERT_NE(video, nullptr);
  EXPECT_TRUE(video->isVisible());
  EXPECT_EQ(video->parentWidget(), window->m_preview);
  EXPECT_EQ(video->geometry(), window->m_preview->contentsRect());

  QImage green(16, 12, QImage::Format_RGB32);
  green.fill(qRgb(0, 200, 0));
  Deliver(sink, green);
  // The preview's centre in window coordinates; the picture appears only after events are
  // processed, so it is waited for.
  const QPoint centre = window->m_preview->geometry().center();
  EXPECT_TRUE(WaitUntil([&] { return window->grab().toImage().pixel(centre) == qRgb(0, 200, 0); }));
  // Frames shown without a request write nothing.
  EXPECT_TRUE(Snapshots().isEmpty());

  Click(window, QStringLiteral("拍照"));
  const QImage picture = PatternImage(5, 3);
  Deliver(sink, picture);
  ASSERT_EQ(Snapshots().size(), 1);
  const QByteArray file = FileBytes(dir.filePath(Snapshots().constFirst()));
  // 5 pixels of blue, green, red make 15 bytes and one byte of padding; bottom row first.
  QByteArray rows;
  for (int y = 2; y >= 0; --y) {
    for (int x = 0; x < 5; ++x) {
      // For example pixel (0,2) gives the bytes 5, 42 and 1, the first three bytes of pixel data,
      // since row 2 is stored first.
      rows.append(char(x + y + 3)).append(char(20 * y + 2)).append(char(10 * x + 1));
    }
    rows.append('\0');
  }
  EXPECT_EQ(file.mid(54), rows);
  // Width 5 and height 3 as little-endian 32-bit values at offsets 18 and 22.
  EXPECT_EQ(file.mid(18, 8), QByteArray::fromHex("0500000003000000"));
  EXPECT_FALSE(s_snapshotRequested.load());
  CloseWindow(window);
}

TEST_F(VideoDialogTest, SecondStartReleasesTheCaptureItReplaces) {
  FakeVideoInputs cameras({"First", "Second"});
  QPointer<CVideoDialog> window = OpenWindow();
  Click(window, QStringLiteral("开启摄像头"));
  window->m_cameraList->setCurrentIndex(1);
  Click(window, QStringLiteral("开启摄像头"));

  ASSERT_EQ(cameras.opened.size(), 2u);
  // Starting another device releases the one it replaces.
  EXPECT_FALSE(cameras.opened[0].alive);
  EXPECT_TRUE(cameras.opened[1].alive);
  QCoreApplication::processEvents();
  // Once pending deletions have run, exactly one video widget remains in the preview.
  EXPECT_EQ(window->m_preview->findChildren<QWidget*>().size(), 1) << "one video area";
  CloseWindow(window);
}

TEST_F(VideoDialogTest, StartWithoutSelectionKeepsTheRunningCapture) {
  FakeVideoInputs cameras({"Camera"});
  QPointer<CVideoDialog> window = OpenWindow();
  Click(window, QStringLiteral("开启摄像头"));
  window->m_cameraList->setCurrentIndex(-1);
  // Both no selection (-1) and an index past the single device give kNoDevice without opening
  // anything or touching the running capture.
  EXPECT_EQ(window->m_capture.StartCapture(-1, window->m_preview), CCaptureVideo::kNoDevice);
  EXPECT_EQ(window->m_capture.StartCapture(5, window->m_preview), CCaptureVideo::kNoDevice);
  ASSERT_EQ(cameras.opened.size(), 1u);
  EXPECT_TRUE(cameras.opened[0].alive);
  EXPECT_NE(window->m_capture.VideoWindow(), nullptr);
  CloseWindow(window);
}

TEST_F(VideoDialogTest, DeviceThatCannotStartIsReportedAndReleased) {
  struct Case {
    StartResult result;
    QString message;
    int status;
  };
  const Case cases[] = {
      {StartResult::NotConnected, QStringLiteral("Can’t build the graph"), CCaptureVideo::kGraphNotBuilt},
      {StartResult::NotRunning, QStringLiteral("Couldn’t run the graph!"), CCaptureVideo::kGraphNotRunning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    FakeVideoInputs cameras({"Camera"});
    cameras.startResult = c.result;
    // The prompts object is shared by the loop's cases, so each case starts with no messages.
    prompts.messages.clear();
    QPointer<CVideoDialog> window = OpenWindow();
    // Each failing start result maps to its own message and status; the device is opened, then
    // released, and no video widget is left behind.
    EXPECT_EQ(window->m_capture.StartCapture(0, window->m_preview), c.status);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, c.message);
    EXPECT_EQ(prompts.messages[0].caption, QString()) << "the application's title";
    EXPECT_EQ(window->m_capture.VideoWindow(), nullptr);
    ASSERT_EQ(cameras.opened.size(), 1u);
    EXPECT_FALSE(cameras.opened[0].alive);
    CloseWindow(window);
  }
}

TEST_F(VideoDialogTest, RunningDeviceThatFailsIsReported) {
  FakeVideoInputs cameras({"Camera"});
  QPointer<CVideoDialog> window = OpenWindow();
  EXPECT_EQ(window->m_capture.StartCapture(0, window->m_preview), CCaptureVideo::kStarted);
  EXPECT_TRUE(prompts.messages.empty());
  // A failure after a successful start is reported at once, without waiting.
  cameras.opened[0].input->Fail();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Couldn’t run the graph!"));
  CloseWindow(window);
}

// The close box, Esc and Enter all end the window; it is destroyed and its camera released.
TEST_F(VideoDialogTest, EndingTheWindowDestroysItAndStopsItsCamera) {
  const std::pair<const char*, std::function<void(CVideoDialog*)>> ways[] = {
      {"close box", [](CVideoDialog* w) { w->close(); }},
      {"Esc", [](CVideoDialog* w) { QTest::keyClick(w->m_cameraList, Qt::Key_Escape); }},
      {"Enter", [](CVideoDialog* w) { QTest::keyClick(w->m_cameraList, Qt::Key_Return); }},
  };
  for (const auto& [name, end] : ways) {
    SCOPED_TRACE(name);
    FakeVideoInputs cameras({"Camera"});
    QPointer<CVideoDialog> window = OpenWindow();
    Click(window, QStringLiteral("开启摄像头"));
    // Focus sits on the list so that the key clicks reach the window through it.
    window->m_cameraList->setFocus();
    end(window);
    EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }));
    ASSERT_EQ(cameras.opened.size(), 1u);
    EXPECT_FALSE(cameras.opened[0].alive);
  }
}

TEST_F(VideoDialogTest, ResizingMovesTheVideoAreaAndFitsThePicture) {
  FakeVideoInputs cameras({"Camera"});
  QPointer<CVideoDialog> window = OpenWindow();
  Click(window, QStringLiteral("开启摄像头"));
  // The window's outer rectangle in client coordinates: its frame reaches out by these margins.
  const QMargins frame(window->geometry().left() - window->frameGeometry().left(),
                       window->geometry().top() - window->frameGeometry().top(),
                       window->frameGeometry().right() - window->geometry().right(),
                       window->frameGeometry().bottom() - window->geometry().bottom());
  // The last size restores the window's original size.
  for (const QSize size : {QSize(800, 600), QSize(300, 200), window->size()}) {
    window->resize(size);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->m_preview->geometry(), CVideoDialog::VideoArea(frame, size));
    // The preview must stay wholly inside the client area at every size.
    EXPECT_TRUE(window->rect().contains(window->m_preview->geometry()));
    EXPECT_EQ(window->m_capture.VideoWindow()->geometry(), window->m_preview->contentsRect());
  }
  window->showMaximized();
  QCoreApplication::processEvents();
  EXPECT_EQ(window->m_preview->geometry(), CVideoDialog::VideoArea(frame, window->size()));
  EXPECT_EQ(window->m_capture.VideoWindow()->geometry(), window->m_preview->contentsRect());
  CloseWindow(window);
}

// The area is placed from the window's outer rectangle; whatever the frame, all of it, border
// included, stays inside the client area.
TEST(VideoArea, FollowsTheOuterRectangleAndStaysInsideTheWindow) {
  struct Case {
    QMargins frame;
    QSize client;
    QRect area;
  };
  // The cases expect x to be 20 less the left margin, y 75 less the top margin, width the client
  // width plus the right margin less 30 and height the client height plus the bottom margin less
  // 60, all clipped to the client area. With frame (30,90,30,30) and 400x300, x is -10 and y -15,
  // so the clipped rectangle is (0,0) to 390x255.
  const Case cases[] = {
      // A dialog frame with a caption: the outer rectangle's formula alone.
      {QMargins(3, 26, 3, 3), QSize(423, 366), QRect(17, 49, 423 + 3 - 30, 366 + 3 - 60)},
      {QMargins(3, 26, 3, 3), QSize(800, 600), QRect(17, 49, 773, 543)},
      // No frame: the formula would end 15 pixels below the window.
      {QMargins(0, 0, 0, 0), QSize(423, 366), QRect(20, 75, 393, 366 - 75)},
      // A frame wider than the margins: cut at the left and the top as well.
      {QMargins(30, 90, 30, 30), QSize(400, 300), QRect(0, 0, 390, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame.left() << "," << c.frame.top() << " " << c.client.width() << "x"
                                    << c.client.height());
    const QRect area = CVideoDialog::VideoArea(c.frame, c.client);
    EXPECT_EQ(area, c.area);
    EXPECT_TRUE(QRect(QPoint(0, 0), c.client).contains(area));
  }
}

TEST_F(VideoDialogTest, SnapshotNumbersContinueAcrossWindows) {
  FakeVideoInputs cameras({"Camera"});
  // One FakeVideoInputs serves both windows; opened.back() is the device started by the newest
  // window.
  for (int n = 0; n < 2; ++n) {
    QPointer<CVideoDialog> window = OpenWindow();
    Click(window, QStringLiteral("开启摄像头"));
    Click(window, QStringLiteral("拍照"));
    Deliver(cameras.opened.back().sink, PatternImage(2, 2));
    CloseWindow(window);
  }
  std::vector<int> numbers;
  // "grab" and ".bmp" are four characters each, so grab12.bmp yields 12.
  for (const QString& name : Snapshots()) numbers.push_back(name.mid(4).chopped(4).toInt());
  // The names come unsorted, and sorting numbers also avoids grab10 coming before grab9.
  std::sort(numbers.begin(), numbers.end());
  ASSERT_EQ(numbers.size(), 2u);
  // Neither the fixture nor a new window resets the grabber's counter, and earlier tests may have
  // advanced it, so only consecutive numbering is checked.
  EXPECT_EQ(numbers[1], numbers[0] + 1);
}

}  // namespace
