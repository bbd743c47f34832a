/*
 * Checks how CSampleGrabberCB turns 24-bit frames into numbered BMP files, and when it does so.
 * Each test gives the grabber a fresh temporary directory and clears the global
 * s_snapshotRequested flag before and after, so a pending request cannot leak into the next test.
 * WriteSnapshot is driven directly to check header bytes, file names and failure prompts. BufferCB
 * is fed video frames to check that a set flag is consumed by exactly one frame that carries a
 * picture, including when several threads deliver at once. ChooseDirectory is checked as a static
 * function against a redirected home directory.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <thread>
#include <vector>

#include "camera/samplegrabbercb.h"
#include "tests/camera/frames.h"
#include "tests/support/scriptedprompts.h"
#include "tests/support/waituntil.h"

namespace {

class SnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    s_snapshotRequested.store(false);
    grabber.SetDirectory(dir.path());
  }
  void TearDown() override { s_snapshotRequested.store(false); }

  QString Path(const QString& name) const { return dir.filePath(name); }
  // Only .bmp files, sorted by name, so comparisons with literal lists do not depend on directory
  // order.
  QStringList Snapshots() const { return QDir(dir.path()).entryList({"*.bmp"}, QDir::Files, QDir::Name); }

  // Deleted with its contents when the fixture is destroyed, so every test starts with no snapshot
  // files.
  QTemporaryDir dir;
  // Its messages list records the prompts the code raises; tests read it to check failure reports
  // and their absence.
  ScriptedPrompts prompts;
  CSampleGrabberCB grabber;
};

// Reads a little-endian field of 2 bytes when size is 2 and of 4 bytes for any other size,
// starting offset bytes into the file.
quint32 Field(const QByteArray& file, int offset, int size) {
  const auto* at = reinterpret_cast<const uchar*>(file.constData()) + offset;
  return size == 2 ? qFromLittleEndian<quint16>(at) : qFromLittleEndian<quint32>(at);
}

// Every header field, for frames whose rows need 0 to 3 bytes of padding.
TEST_F(SnapshotTest, WritesTheBitmapHeadersAndTheFrameUnchanged) {
  // Widths 1 to 5 give rows of 3, 6, 9, 12 and 15 bytes, padded by 1, 2, 3, 0 and 1 bytes to a
  // multiple of four.
  for (const QSize size : {QSize(1, 1), QSize(2, 3), QSize(3, 2), QSize(4, 4), QSize(5, 2)}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    const Rgb24Frame frame = Rgb24Frame::FromImage(PatternImage(size.width(), size.height()));
    const QStringList before = Snapshots();
    ASSERT_TRUE(grabber.WriteSnapshot(frame));
    const QStringList after = Snapshots();
    ASSERT_EQ(after.size(), before.size() + 1);
    // The grabber numbers from 0 in this fixture, so the nth write made here is named after the n
    // files already present.
    const QByteArray file = FileBytes(Path(QStringLiteral("grab%1.bmp").arg(before.size())));

    const qsizetype pixels = frame.Bytes().size();
    // 54 is the 14-byte file header plus the 40-byte info header; the frame's bytes already hold
    // the row padding, e.g. 2x3 is 3 rows of 8 bytes, making a 78-byte file.
    ASSERT_EQ(file.size(), pixels + 54);
    struct Expected {
      const char* field;
      int offset;
      int size;
      quint32 value;
    };
    // Every field is fixed except the sizes; image size 0 is allowed for uncompressed data, and a
    // positive height means rows are stored bottom row first.
    const Expected fields[] = {
        {"signature", 0, 2, 0x4D42},
        {"file size", 2, 4, static_cast<quint32>(pixels + 54)},
        {"reserved 1", 6, 2, 0},
        {"reserved 2", 8, 2, 0},
        {"pixel offset", 10, 4, 54},
        {"header size", 14, 4, 40},
        {"width", 18, 4, static_cast<quint32>(size.width())},
        {"height", 22, 4, static_cast<quint32>(size.height())},
        {"planes", 26, 2, 1},
        {"bits per pixel", 28, 2, 24},
        {"compression", 30, 4, 0},
        {"image size", 34, 4, 0},
        {"x resolution", 38, 4, 0},
        {"y resolution", 42, 4, 0},
        {"colours used", 46, 4, 0},
        {"important colours", 50, 4, 0},
    };
    for (const Expected& expected : fields) {
      EXPECT_EQ(Field(file, expected.offset, expected.size), expected.value) << expected.field;
    }
    EXPECT_EQ(file.mid(54), frame.Bytes());
  }
}

// An independent reader sees the picture upright and in its colours.
TEST_F(SnapshotTest, SnapshotReadsBackAsThePicture) {
  const QImage picture = PatternImage(5, 3);
  ASSERT_TRUE(grabber.WriteSnapshot(Rgb24Frame::FromImage(picture)));
  // QImage acts as the independent reader; a match at every pixel shows the row order and channel
  // order agree with what a reader expects.
  const QImage read(Path("grab0.bmp"));
  ASSERT_EQ(read.size(), picture.size());
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(read.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
  }
}

TEST_F(SnapshotTest, NamesCountUpAndReplaceFilesOfAnEarlierRun) {
  {
    // A bigger leftover grab0.bmp from an earlier run must be replaced outright, not appended to
    // or skipped.
    QFile old(Path("grab0.bmp"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(1000, 'x'));
  }
  // A 2x2 frame has 6-byte rows padded to 8, hence 16 bytes.
  const Rgb24Frame frame(2, 2, QByteArray(16, '\x55'));
  for (int n = 0; n < 3; ++n) ASSERT_TRUE(grabber.WriteSnapshot(frame));
  EXPECT_EQ(Snapshots(), QStringList({"grab0.bmp", "grab1.bmp", "grab2.bmp"}));
  EXPECT_EQ(FileBytes(Path("grab0.bmp")).size(), 16 + 54);
  // Overwriting an existing file raises no prompt.
  EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(SnapshotTest, UnwritableSnapshotIsReportedAndTheCounterMovesOn) {
  const QString missing = Path("missing");
  grabber.SetDirectory(missing);
  EXPECT_FALSE(grabber.WriteSnapshot(Rgb24Frame(1, 1, {})));
  // The prompt may arrive after WriteSnapshot returns, so it is waited for rather than checked at
  // once.
  ASSERT_TRUE(WaitUntil([&] { return !prompts.messages.empty(); }));
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text,
            QStringLiteral("无法保存照片：") + QDir::toNativeSeparators(missing + "/grab0.bmp"));
  // The missing directory is reported, not created.
  EXPECT_FALSE(QFile::exists(missing));

  grabber.SetDirectory(dir.path());
  // The failed write still used number 0, so the next successful one is grab1.
  ASSERT_TRUE(grabber.WriteSnapshot(Rgb24Frame(1, 1, {})));
  EXPECT_EQ(Snapshots(), QStringList({"grab1.bmp"}));
}

// An installed program lives in a system folder, which root could write: snapshots would land
// there, owned by no package. Those and folders that cannot be written send them to the user's
// pictures folder, which is made when missing.
TEST_F(SnapshotTest, DirectoryIsTheProgramsWhenWritableAndNoSystemFolderElseThePicturesFolder) {
  QTemporaryDir home;
  // HOME points at a temporary folder and XDG_CONFIG_HOME is unset so the Pictures location
  // resolves under it; the assertion below confirms that.
  const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", home.path().toLocal8Bit());
  qunsetenv("XDG_CONFIG_HOME");
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  ASSERT_TRUE(pictures.startsWith(home.path())) << pictures.toStdString();
  QFile file(Path("file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  QDir(dir.path()).mkdir("usr");

  struct Case {
    QString program;
    QString chosen;
  };
  const Case cases[] = {
      {dir.path(), dir.path()},
      // Only the folders themselves count, not a name that looks like one.
      {Path("usr"), Path("usr")},
      {Path("missing"), pictures},
      {Path("file"), pictures},
      {QStringLiteral("/usr/bin"), pictures},
      {QStringLiteral("/usr/local/bin"), pictures},
      {QStringLiteral("/usr/lib/../bin"), pictures},
      {QStringLiteral("/bin"), pictures},
      {QStringLiteral("/opt"), pictures},
      {QStringLiteral("/"), pictures},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program.toStdString());
    // The pictures folder is removed before each case, so the isDir check shows that
    // ChooseDirectory creates it exactly when it falls back to it.
    QDir(pictures).removeRecursively();
    EXPECT_EQ(CSampleGrabberCB::ChooseDirectory(c.program), c.chosen);
    EXPECT_EQ(QFileInfo(pictures).isDir(), c.chosen == pictures);
  }
  CSampleGrabberCB unset;
  // A grabber whose directory was never set uses the application's directory with a trailing
  // slash.
  EXPECT_EQ(unset.Directory(), QCoreApplication::applicationDirPath() + "/");
  qputenv("HOME", savedHome);
  // When XDG_CONFIG_HOME was unset beforehand it is left unset.
  if (!savedConfig.isNull()) qputenv("XDG_CONFIG_HOME", savedConfig);
}

TEST_F(SnapshotTest, FramesWithoutRequestWriteNothing) {
  grabber.BufferCB(FrameOf(PatternImage(4, 4)));
  EXPECT_TRUE(Snapshots().isEmpty());
}

TEST_F(SnapshotTest, RequestWaitsForAFrameWithAPicture) {
  s_snapshotRequested.store(true);
  // An empty frame has no picture, so the request stays pending.
  grabber.BufferCB(QVideoFrame());
  EXPECT_TRUE(Snapshots().isEmpty());
  EXPECT_TRUE(s_snapshotRequested.load());

  const QImage picture = PatternImage(3, 2);
  grabber.BufferCB(FrameOf(picture));
  // The frame that writes the file is also the one that clears the request.
  EXPECT_FALSE(s_snapshotRequested.load());
  ASSERT_EQ(Snapshots(), QStringList({"grab0.bmp"}));
  EXPECT_EQ(FileBytes(Path("grab0.bmp")).mid(54), Rgb24Frame::FromImage(picture).Bytes());
}

TEST_F(SnapshotTest, TwoRequestsBeforeAFrameGiveOneFile) {
  s_snapshotRequested.store(true);
  // The request is a single flag, so repeated requests collapse into one; the second frame finds
  // it already cleared.
  s_snapshotRequested.store(true);
  grabber.BufferCB(FrameOf(PatternImage(2, 2)));
  grabber.BufferCB(FrameOf(PatternImage(2, 2)));
  EXPECT_EQ(Snapshots(), QStringList({"grab0.bmp"}));
}

// Several captures deliver frames at once on their own threads; each request is taken once.
TEST_F(SnapshotTest, ConcurrentFramesTakeEachRequestOnce) {
  constexpr int kRounds = 20;
  constexpr int kThreads = 4;
  for (int round = 0; round < kRounds; ++round) {
    s_snapshotRequested.store(true);
    std::atomic<bool> go{false};
    std::vector<std::thread> captures;
    for (int t = 0; t < kThreads; ++t) {
      // Each thread owns a copy of the frame made before it starts, then spins on go so all four
      // deliveries overlap.
      captures.emplace_back([&, frame = FrameOf(PatternImage(8, 6))] {
        while (!go.load()) std::this_thread::yield();
        grabber.BufferCB(frame);
      });
    }
    go.store(true);
    for (std::thread& capture : captures) capture.join();
  }
  // One file per round: a request taken twice would add files and a missed one would leave fewer.
  EXPECT_EQ(Snapshots().size(), kRounds);
}

}  // namespace
