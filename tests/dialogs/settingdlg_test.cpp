/*
 * Tests for the reference-value settings dialog CSettingDlg, run against an emulated board. The
 * first group builds bare dialogs with no board to check number parsing, averaging, limit rules
 * and mask editing. The later groups open the dialog the way the main window does, for the
 * single-board model and for one expansion cell. They then check what it loads, what Read samples,
 * and the exact order and bytes of the writes that OK sends. The last groups cover boards that
 * answer late, stay silent or send stray reports, and the main window's context menu and settings
 * command that open the dialog and reload the grid afterwards.
 */
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTreeWidget>
#include <climits>

#include "device/identity.h"
#include "dialogs/numbertext.h"
#include "tests/dialogs/settingfixture.h"

namespace {

namespace ids = resources::setting;
using identity::kExpansionType;
using identity::kSingleBoardType;

// Each of these helpers casts the dialog item with the given id to the widget type it is expected
// to be; a wrong id or type makes qobject_cast return null and the call crash.
QString Text(const CSettingDlg& dialog, int id) { return qobject_cast<QLineEdit*>(dialog.Item(id))->text(); }
void Type(CSettingDlg& dialog, int id, const QString& text) { qobject_cast<QLineEdit*>(dialog.Item(id))->setText(text); }
void Choose(CSettingDlg& dialog, int radio) { qobject_cast<QRadioButton*>(dialog.Item(radio))->setChecked(true); }
bool Chosen(const CSettingDlg& dialog, int radio) { return qobject_cast<QRadioButton*>(dialog.Item(radio))->isChecked(); }
// The dialog's preview bar holds one grid cell, so every check of loaded or edited values reads
// cell [0][0].
GridCell& Preview(const CSettingDlg& dialog) { return dialog.m_preview->m_cells[0][0]; }

// A sample row with `value` in every channel column, appended below the others.
void AddSample(CSettingDlg& dialog, const QString& value, bool ticked) {
  // Column 0 holds the row's index, which is the row count before insertion; the next 32 columns
  // are channels 0 to 31.
  QStringList texts{QString::number(dialog.m_sampleList->topLevelItemCount())};
  for (int k = 0; k < 32; ++k) texts << value;
  auto* row = new QTreeWidgetItem(texts);
  // The check box in column 0 is what the averaging reads to decide whether the row counts.
  row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
  row->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
  dialog.m_sampleList->addTopLevelItem(row);
}

// --- number texts ---------------------------------------------------------------------------

TEST(NumberText, ReadsLikeThePlatformConversionAndCutsTo16Bits) {
  // Each case holds a text, the expected TextToInt result, and the expected TextToU16 result,
  // which keeps the low 16 bits. For example, 70000 - 65536 = 4464, -3 becomes 65533, and a
  // saturated INT_MAX keeps 0xFFFF = 65535 while INT_MIN keeps 0.
  struct Case {
    const char* text;
    int value;
    std::uint16_t cut;
  } cases[] = {
      {"1234", 1234, 1234},   {"  42", 42, 42},          {"\t-3", -3, 65533},
      {"+7x", 7, 7},          {"12abc", 12, 12},         {"1 2", 1, 1},
      {"abc", 0, 0},          {"", 0, 0},                {"-", 0, 0},
      {"70000", 70000, 4464}, {"-1", -1, 65535},         {"99999999999", INT_MAX, 65535},
      {"-99999999999", INT_MIN, 0},
  };
  for (const Case& c : cases) {
    // The streamed text names the failing case in the gtest output.
    EXPECT_EQ(TextToInt(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(TextToU16(QString::fromUtf8(c.text)), c.cut) << c.text;
  }
}

// --- averaging and limits, no board needed -----------------------------------------------

class SettingAverageTest : public ::testing::Test {
 protected:
  // OnInitDialog runs without a context, so no board is read and every field starts from the
  // template.
  void SetUp() override { dialog.OnInitDialog(); }
  // Declared before the dialog, so it is constructed first and destroyed last, and it records
  // every message box the dialog raises.
  ScriptedPrompts prompts;
  CSettingDlg dialog;
};

// A selected sample row shows its numbers in the highlight's text colour on the highlight.
TEST_F(SettingAverageTest, SelectedSampleRowShowsItsTextOnTheHighlight) {
  AddSample(dialog, "8888", true);
  AddSample(dialog, "8888", true);
  dialog.show();
  QTreeWidget& list = *dialog.m_sampleList;
  list.setCurrentItem(list.topLevelItem(0));
  // The viewport is grabbed after show() so that the selection is painted with the list's palette.
  const QImage image = list.viewport()->grab().toImage();
  // The row rectangle is clipped to the image so the pixel loop never reads outside it.
  const QRect row = list.visualItemRect(list.topLevelItem(0)).intersected(image.rect());
  const QPalette palette = list.palette();
  int highlight = 0;
  int text = 0;
  for (int y = row.top(); y <= row.bottom(); ++y) {
    for (int x = row.left(); x <= row.right(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      highlight += pixel == palette.color(QPalette::Highlight).rgb();
      text += pixel == palette.color(QPalette::HighlightedText).rgb();
    }
  }
  // More than half of the row's pixels must be the highlight colour, and at least one must be the
  // highlighted-text colour for the digits.
  EXPECT_GT(highlight, row.width() * row.height() / 2);
  EXPECT_GT(text, 0);
}

TEST_F(SettingAverageTest, AveragesTickedSamplesAndDerivesLimitsByEitherRule) {
  struct Case {
    const char* name;
    bool percentageRule;
    const char* percentage;
    const char* lower;
    const char* upper;
    // Value is the text typed into all 32 channel columns, and ticked sets the row's check box.
    std::vector<std::pair<const char*, bool>> samples;  // value, ticked
    // The expected cuts follow truncation after exact arithmetic. P15 of 1234 is 185.1, giving
    // 1048 and 1419. P10 of 1005 is 100.5, giving 904 and 1105. Offset 50 below 30 wraps to 65516.
    // The mean of -7 and -8 is -7.5, which goes toward zero to -7 and then to 65529. The mean of
    // 100, 101 and 103 is 101.33, giving 101. The text "x" counts as 0, so with 10 the mean is 5.
    std::uint16_t average, low, high;
  } cases[] = {
      {"P10", true, "10", "0", "0", {{"1000", true}}, 1000, 900, 1100},
      {"P15", true, "15", "0", "0", {{"1234", true}}, 1234, 1048, 1419},
      {"P10 halves cut", true, "10", "0", "0", {{"1005", true}}, 1005, 904, 1105},
      {"offsets", false, "10", "50", "80", {{"1000", true}}, 1000, 950, 1080},
      {"offset wraps", false, "10", "50", "80", {{"30", true}}, 30, 65516, 110},
      {"three ticked", false, "0", "0", "0", {{"100", true}, {"101", true}, {"103", true}}, 101, 101, 101},
      {"one unticked", false, "0", "0", "0", {{"100", true}, {"101", true}, {"103", false}}, 100, 100, 100},
      {"toward zero", false, "0", "0", "0", {{"-7", true}, {"-8", true}}, 65529, 65529, 65529},
      {"not a number", false, "0", "0", "0", {{"x", true}, {"10", true}}, 5, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new dialog per case keeps samples and fields of one case from leaking into the next.
    CSettingDlg fresh;
    fresh.OnInitDialog();
    Choose(fresh, c.percentageRule ? ids::kPercentageRule : ids::kOffsetRule);
    Type(fresh, ids::kPercentage, c.percentage);
    Type(fresh, ids::kLowerOffset, c.lower);
    Type(fresh, ids::kUpperOffset, c.upper);
    Type(fresh, ids::kViewMax, "3000");
    // A view minimum of -1 is cut to 65535, as the check on viewMin below shows.
    Type(fresh, ids::kViewMin, "-1");
    for (const auto& [value, ticked] : c.samples) AddSample(fresh, value, ticked);
    Click(fresh, ids::kAverage);

    const GridCell& cell = Preview(fresh);
    // Only the first and last channels are checked, because every sample row carries the same
    // value in all 32 columns.
    for (int k : {0, 31}) {
      EXPECT_EQ(cell.reference[k].load(), c.average);
      EXPECT_EQ(cell.thresholdLow[k].load(), c.low);
      EXPECT_EQ(cell.thresholdHigh[k].load(), c.high);
    }
    const QTreeWidgetItem* averageRow = fresh.m_averageList->topLevelItem(0);
    // After Average, the average list's first row is labelled AVG, holds each channel's mean
    // (column 32 is channel 31), and is ticked.
    EXPECT_EQ(averageRow->text(0), "AVG");
    EXPECT_EQ(averageRow->text(32), QString::number(c.average));
    EXPECT_EQ(averageRow->checkState(0), Qt::Checked);
    EXPECT_EQ(cell.viewMax.load(), 3000.0);
    EXPECT_EQ(cell.viewMin.load(), 65535.0);
  }
  // No case raises any message, not even the one with a non-numeric sample.
  EXPECT_TRUE(prompts.messages.empty());
}

// When no sample is ticked, each of the 32 channels reports ERR and its reference becomes 65535.
// The offsets then wrap: 65535 - 50 = 65485 and 65535 + 80 = 65615 - 65536 = 79.
TEST_F(SettingAverageTest, NoTickedRowGivesOneErrPerChannelAndAllOnes) {
  Choose(dialog, ids::kOffsetRule);
  Type(dialog, ids::kLowerOffset, "50");
  Type(dialog, ids::kUpperOffset, "80");
  AddSample(dialog, "1000", false);
  AddSample(dialog, "1200", false);
  Click(dialog, ids::kAverage);

  ASSERT_EQ(prompts.messages.size(), 32u);
  for (const auto& message : prompts.messages) EXPECT_EQ(message.text, "ERR");
  const GridCell& cell = Preview(dialog);
  for (int k = 0; k < 32; ++k) {
    EXPECT_EQ(cell.reference[k].load(), 65535);
    EXPECT_EQ(cell.thresholdLow[k].load(), 65485);
    EXPECT_EQ(cell.thresholdHigh[k].load(), 79);  // wraps past 65535
  }
}

// Clicking Average with an empty sample list leaves an existing reference untouched, raises no
// message and leaves the average row unticked.
TEST_F(SettingAverageTest, AverageWithoutSamplesDoesNothing) {
  Preview(dialog).reference[3] = 77;
  Click(dialog, ids::kAverage);
  EXPECT_TRUE(prompts.messages.empty());
  EXPECT_EQ(Preview(dialog).reference[3].load(), 77);
  EXPECT_EQ(dialog.m_averageList->topLevelItem(0)->checkState(0), Qt::Unchecked);
}

TEST_F(SettingAverageTest, MaskButtonsAndDoubleClicksEditThePreview) {
  Click(dialog, ids::kCloseAll);
  for (const auto& mask : Preview(dialog).mask) EXPECT_EQ(mask.load(), MASK_CLOSED);
  Click(dialog, ids::kOpenAll);
  for (const auto& mask : Preview(dialog).mask) EXPECT_EQ(mask.load(), MASK_OPEN);

  // The double-click acts on the channel that the paint after the last move found.
  CColorBar& preview = *dialog.m_preview;
  // The preview is split into 32 equal slots across width - 1 pixels, and the point sits in the
  // middle of slot 5.
  const double slot = (preview.width() - 1) / 32.0;
  const QPointF onChannel5(5 * slot + slot / 2, preview.height() / 2);
  QMouseEvent move(QEvent::MouseMove, onChannel5, preview.mapToGlobal(onChannel5), Qt::NoButton, Qt::NoButton, {});
  QCoreApplication::sendEvent(&preview, &move);
  QImage frame(preview.size(), QImage::Format_RGB32);
  // Painting once after the move is what records the hovered channel; without it the double-clicks
  // would not be tied to channel 5.
  preview.Paint(frame);
  std::vector<int> seen;
  for (int click = 0; click < 3; ++click) {
    QMouseEvent twice(QEvent::MouseButtonDblClick, onChannel5, preview.mapToGlobal(onChannel5), Qt::LeftButton,
                      Qt::LeftButton, {});
    QCoreApplication::sendEvent(&preview, &twice);
    seen.push_back(Preview(dialog).mask[5].load());
  }
  // Starting from open, each double-click steps channel 5 through closed, shown and back to open,
  // while its neighbours 4 and 6 stay open.
  EXPECT_EQ(seen, (std::vector<int>{MASK_CLOSED, MASK_SHOWN, MASK_OPEN}));
  EXPECT_EQ(Preview(dialog).mask[4].load(), MASK_OPEN);
  EXPECT_EQ(Preview(dialog).mask[6].load(), MASK_OPEN);
}

// --- the single-board model -----------------------------------------------------------------

class SettingSingleTest : public SettingFixture {
 protected:
  void SetUp() override {
    // StartWith({}) plugs a default single board with no wire time and no noise, then clears the
    // report log.
    StartWith({});
    board::EmulatedBoard& board = Board();
    // Each page holds 32 little-endian words: 0xFA the references, 0xFB the high limits and 0xFC
    // the low limits, as the open test below confirms.
    board.WritePage(0xFA, WordBytes(Ramp(500, 3)));
    board.WritePage(0xFB, WordBytes(Ramp(600, 3)));
    board.WritePage(0xFC, WordBytes(Ramp(400, 3)));
    board::EmulatedBoard::Page mask;
    mask.fill(0x77);  // the bytes after the 32 masks go back as zeros
    // The mask page takes values 0, 1 and 2 in turn, so mask[4] is 1 and mask[5] is 2.
    for (std::size_t k = 0; k < 32; ++k) mask[k] = static_cast<std::uint8_t>(k % 3);
    board.WritePage(0xFD, mask);
    board::EmulatedBoard::Page global = board.ReadPage(0xF9);
    // Bytes from 27 on are set to 0x5A so the OK test can prove the global write keeps them.
    std::fill(global.begin() + 27, global.end(), 0x5A);
    board.WritePage(0xF9, global);
  }
};

TEST_F(SettingSingleTest, OpensWithTheBoardPagesAndTheGlobalBlock) {
  auto dialog = OpenDialog(kSingleBoardType);
  // The single-board model uses the template's caption unchanged.
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("基准值参数设定"));
  const GridCell& cell = Preview(*dialog);
  EXPECT_EQ(Values(cell.reference), Ramp(500, 3));
  EXPECT_EQ(Values(cell.thresholdHigh), Ramp(600, 3));
  EXPECT_EQ(Values(cell.thresholdLow), Ramp(400, 3));
  EXPECT_EQ(cell.mask[4].load(), 1);
  EXPECT_EQ(cell.mask[5].load(), 2);
  EXPECT_EQ(cell.viewMax.load(), 2000.0);
  // The preview's live data is the main window's cell [0][0] data.
  EXPECT_EQ(Values(cell.data), Values(window->m_grid.m_cells[0][0].data));
  // The view range, percentage and offsets come from the global block as shipped by the emulated
  // board, with the percentage rule chosen.
  EXPECT_EQ(Text(*dialog, ids::kViewMax), "2000");
  EXPECT_EQ(Text(*dialog, ids::kViewMin), "0");
  EXPECT_EQ(Text(*dialog, ids::kPercentage), "10");
  EXPECT_EQ(Text(*dialog, ids::kLowerOffset), "100");
  EXPECT_EQ(Text(*dialog, ids::kUpperOffset), "100");
  EXPECT_TRUE(Chosen(*dialog, ids::kPercentageRule));
  EXPECT_FALSE(Chosen(*dialog, ids::kOffsetRule));
  // Opening the dialog reads only, so the board receives no page or memory write.
  EXPECT_TRUE(WritesIn(Board().ReceivedReports()).empty());
}

TEST_F(SettingSingleTest, ReadPutsTheNewestSampleOnTopTicked) {
  board::EmulatedBoard& board = Board();
  // Touch holds channel 7 of cell 0 at 4321, and the wait makes sure the main window's grid shows
  // it before Read samples it.
  board.Touch(0, 7, 4321);
  ASSERT_TRUE(WaitUntil([&] { return window->m_grid.m_cells[0][0].data[7].load() == 4321; }));
  auto dialog = OpenDialog(kSingleBoardType);
  Click(*dialog, ids::kRead);
  board.Release(0, 7);
  ASSERT_TRUE(WaitUntil([&] { return window->m_grid.m_cells[0][0].data[7].load() != 4321; }));
  // The second Read samples again after Release, when channel 7 has moved away from 4321.
  Click(*dialog, ids::kRead);

  // The newest sample is inserted on top, yet it keeps index 1, the count at the moment it was
  // taken.
  ASSERT_EQ(dialog->m_sampleList->topLevelItemCount(), 2);
  const QTreeWidgetItem* newest = dialog->m_sampleList->topLevelItem(0);
  const QTreeWidgetItem* oldest = dialog->m_sampleList->topLevelItem(1);
  EXPECT_EQ(newest->text(0), "1");
  EXPECT_EQ(oldest->text(0), "0");
  // Column 8 is channel 7, because column 0 is the index.
  EXPECT_EQ(oldest->text(8), "4321");
  EXPECT_EQ(newest->text(8), QString::number(window->m_grid.m_cells[0][0].data[7].load()));
  EXPECT_EQ(newest->checkState(0), Qt::Checked);
  EXPECT_EQ(oldest->checkState(0), Qt::Checked);
}

TEST_F(SettingSingleTest, OkWritesMaskLimitsReferenceThenTheGlobalBlock) {
  const board::EmulatedBoard::Page before = Board().ReadPage(0xF9);
  auto dialog = OpenDialog(kSingleBoardType);
  Type(*dialog, ids::kViewMax, "3000");
  // The typed texts go through TextToU16: -5 becomes 65531, abc becomes 0 and " 9x" becomes 9.
  Type(*dialog, ids::kViewMin, "-5");
  Type(*dialog, ids::kPercentage, "abc");
  Type(*dialog, ids::kLowerOffset, "7");
  Type(*dialog, ids::kUpperOffset, " 9x");
  Choose(*dialog, ids::kOffsetRule);
  Click(*dialog, ids::kOk);
  // OK is accepted as soon as all writes are sent.
  EXPECT_EQ(dialog->result(), QDialog::Accepted);

  const std::vector<BoardWrite> writes = WritesOnceThere(5);
  ASSERT_EQ(writes.size(), 5u);
  std::vector<int> pages;
  for (const BoardWrite& write : writes) pages.push_back(write.target);
  // The write order is mask, high limits, low limits, reference, then the global block.
  EXPECT_EQ(pages, (std::vector<int>{0xFD, 0xFB, 0xFC, 0xFA, 0xF9}));
  // Only the first 32 mask bytes are sent; the rest of the 64-byte report is zero, not the 0x77
  // filler the page held.
  std::array<std::uint8_t, 64> mask{};
  for (std::size_t k = 0; k < 32; ++k) mask[k] = static_cast<std::uint8_t>(k % 3);
  EXPECT_EQ(writes[0].data, mask);
  EXPECT_EQ(writes[1].data, WordBytes(Ramp(600, 3)));
  EXPECT_EQ(writes[2].data, WordBytes(Ramp(400, 3)));
  EXPECT_EQ(writes[3].data, WordBytes(Ramp(500, 3)));

  GlobalBlock expected;
  // The expected block starts from the board's own bytes, so only the fields the dialog edits
  // differ.
  std::copy_n(before.begin(), GlobalBlock::kSize, expected.bytes.begin());
  expected.SetU16(GlobalBlock::VIEWDATARANGE_MAX, 3000);
  expected.SetU16(GlobalBlock::VIEWDATARANGE_MIN, 65531);
  // Choosing the offset rule stores type 0.
  expected.SetU8(GlobalBlock::TYPE, 0);
  expected.SetU16(GlobalBlock::PERCENTAGE, 0);
  expected.SetU16(GlobalBlock::ALLOWEDTHRES_LOW, 7);
  expected.SetU16(GlobalBlock::ALLOWEDTHRES_HIGH, 9);
  EXPECT_TRUE(std::equal(expected.bytes.begin(), expected.bytes.end(), writes[4].data.begin()));
  // The tail from byte 27 on goes back exactly as it was read.
  EXPECT_TRUE(std::all_of(writes[4].data.begin() + 27, writes[4].data.end(), [](auto b) { return b == 0x5A; }));
  // The device keeps the same block it wrote.
  EXPECT_EQ(window->m_device.GetGlobalBlock(), expected);
}

TEST_F(SettingSingleTest, OkWritesTheMaskAsEditedAndTheAveragedLimits) {
  auto dialog = OpenDialog(kSingleBoardType);
  Choose(*dialog, ids::kOffsetRule);
  Type(*dialog, ids::kLowerOffset, "10");
  Type(*dialog, ids::kUpperOffset, "20");
  AddSample(*dialog, "1000", true);
  Click(*dialog, ids::kAverage);
  Click(*dialog, ids::kCloseAll);
  Click(*dialog, ids::kOk);

  const std::vector<BoardWrite> writes = WritesOnceThere(5);
  ASSERT_EQ(writes.size(), 5u);
  std::array<std::uint8_t, 64> closed{};
  std::fill_n(closed.begin(), 32, MASK_CLOSED);
  EXPECT_EQ(writes[0].data, closed);
  // The single sample of 1000 with offsets 10 and 20 gives limits 990 and 1020 on every channel,
  // and Close all sends 32 closed masks.
  EXPECT_EQ(writes[1].data, WordBytes(Ramp(1020, 0)));
  EXPECT_EQ(writes[2].data, WordBytes(Ramp(990, 0)));
  EXPECT_EQ(writes[3].data, WordBytes(Ramp(1000, 0)));
}

TEST_F(SettingSingleTest, CancelAndClosingWriteNothing) {
  // The loop runs once with Cancel and once with the window closed, clearing the log each time.
  for (const bool closeWindow : {false, true}) {
    SCOPED_TRACE(closeWindow ? "closed" : "cancelled");
    Board().ClearLog();
    auto dialog = OpenDialog(kSingleBoardType);
    Click(*dialog, ids::kRead);
    Click(*dialog, ids::kAverage);
    Click(*dialog, ids::kCloseAll);
    // WhenShown acts from a timer, because exec() blocks until the dialog ends.
    WhenShown<CSettingDlg>([closeWindow](CSettingDlg* shown) {
      if (closeWindow) shown->close();
      else Click(*shown, ids::kCancel);
    });
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    // No edit made before rejection reaches the board.
    EXPECT_TRUE(WritesAfterSettling().empty());
  }
}

TEST_F(SettingSingleTest, UnknownDeviceTypeLoadsAndWritesNothing) {
  // A device type the dialog does not know loads nothing: the fields stay empty and the preview
  // keeps zeros.
  auto dialog = OpenDialog(QStringLiteral("SOMETHINGELSE"));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("基准值参数设定"));  // the template's caption
  EXPECT_EQ(Text(*dialog, ids::kViewMax), "");
  EXPECT_EQ(Preview(*dialog).reference[0].load(), 0);
  Click(*dialog, ids::kRead);
  // Read adds no sample for an unknown type.
  EXPECT_EQ(dialog->m_sampleList->topLevelItemCount(), 0);
  Click(*dialog, ids::kOk);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  // OK is still accepted, but no 0x21 read command and no write are sent.
  EXPECT_EQ(CommandCount(Board().ReceivedReports(), 0x21), 0);
  EXPECT_TRUE(WritesAfterSettling().empty());
}

// --- the expansion model --------------------------------------------------------------------

class SettingExpansionTest : public SettingFixture {
 protected:
  static constexpr int kCell = 5;  // row 1, column 2 of a 2 x 3 grid
  // (5 + 1) * 0x100 = 0x600. Within that block, +0x00 holds the references, +0x40 the high limits,
  // +0x80 the low limits, +0xC0 the 32 mask bytes and +0xE0 the settings.
  static constexpr std::uint16_t kBase = (kCell + 1) * 0x100;

  void SetUp() override {
    StartWith(board::BoardConfig::Expansion(2, 3));
    board::EmulatedBoard& board = Board();
    board.WriteMemory(kBase + 0x00, WordBytes(Ramp(700, 1)));
    board.WriteMemory(kBase + 0x40, WordBytes(Ramp(800, 1)));
    board.WriteMemory(kBase + 0x80, WordBytes(Ramp(600, 1)));
    std::array<std::uint8_t, 32> mask{};
    for (std::size_t k = 0; k < 32; ++k) mask[k] = static_cast<std::uint8_t>(k % 2);
    board.WriteMemory(kBase + 0xC0, mask);
    GlobalBlock settings;
    // The settings set type 0, the offset rule, and distinct values so each field's source can be
    // told apart.
    settings.SetU8(GlobalBlock::FLAGS, 0x0F);
    settings.SetU16(GlobalBlock::VIEWDATARANGE_MAX, 1500);
    settings.SetU16(GlobalBlock::VIEWDATARANGE_MIN, 100);
    settings.SetU8(GlobalBlock::TYPE, 0);
    settings.SetU16(GlobalBlock::PERCENTAGE, 12);
    settings.SetU16(GlobalBlock::ALLOWEDTHRES_HIGH, 33);
    settings.SetU16(GlobalBlock::ALLOWEDTHRES_LOW, 22);
    // Only the first 15 bytes of the block are stored for the cell.
    m_settings.assign(settings.bytes.begin(), settings.bytes.begin() + 15);
    board.WriteMemory(kBase + 0xE0, m_settings);
  }

  // The 15 settings bytes as written, for building the expected settings write.
  std::vector<std::uint8_t> m_settings;
};

TEST_F(SettingExpansionTest, OpensWithTheCellBlocksAndSettingsOfItsCell) {
  auto dialog = OpenDialog(kExpansionType, 1, 2);
  // The expansion title names the row and column that were passed to OpenDialog.
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("第1行,第2列 基准值参数设定"));
  const GridCell& cell = Preview(*dialog);
  EXPECT_EQ(Values(cell.reference), Ramp(700, 1));
  EXPECT_EQ(Values(cell.thresholdHigh), Ramp(800, 1));
  EXPECT_EQ(Values(cell.thresholdLow), Ramp(600, 1));
  // Mask bytes alternate 0 and 1 by channel.
  EXPECT_EQ(cell.mask[1].load(), 1);
  EXPECT_EQ(cell.mask[2].load(), 0);
  EXPECT_EQ(cell.viewMax.load(), 1500.0);
  EXPECT_EQ(cell.viewMin.load(), 100.0);
  EXPECT_EQ(Text(*dialog, ids::kViewMax), "1500");
  EXPECT_EQ(Text(*dialog, ids::kViewMin), "100");
  EXPECT_EQ(Text(*dialog, ids::kPercentage), "12");
  EXPECT_EQ(Text(*dialog, ids::kLowerOffset), "22");
  EXPECT_EQ(Text(*dialog, ids::kUpperOffset), "33");
  EXPECT_TRUE(Chosen(*dialog, ids::kOffsetRule));
}

TEST_F(SettingExpansionTest, ReadSamplesTheGridCellOfTheTableEntry) {
  Board().Touch(kCell, 7, 4321);
  // The main window's grid is indexed [column][row], so cell 5 is [2][1].
  ASSERT_TRUE(WaitUntil([&] { return window->m_grid.m_cells[2][1].data[7].load() == 4321; }));
  auto dialog = OpenDialog(kExpansionType, 1, 2);
  Click(*dialog, ids::kRead);
  ASSERT_EQ(dialog->m_sampleList->topLevelItemCount(), 1);
  EXPECT_EQ(dialog->m_sampleList->topLevelItem(0)->text(8), "4321");
  // Read also refreshes the preview's live data.
  EXPECT_EQ(Preview(*dialog).data[7].load(), 4321);
}

TEST_F(SettingExpansionTest, OkWritesTheCellBlocksThenItsSettings) {
  auto dialog = OpenDialog(kExpansionType, 1, 2);
  Type(*dialog, ids::kPercentage, "25");
  Choose(*dialog, ids::kPercentageRule);
  Click(*dialog, ids::kOk);

  const std::vector<BoardWrite> writes = WritesOnceThere(5);
  ASSERT_EQ(writes.size(), 5u);
  std::vector<std::pair<int, int>> places;
  for (const BoardWrite& write : writes) places.emplace_back(write.target, write.length);
  // Each block goes back to its own address with its own length. The mask and the settings are
  // short writes of 32 and 15 bytes, and the settings come last.
  EXPECT_EQ(places, (std::vector<std::pair<int, int>>{
                        {kBase + 0xC0, 32}, {kBase + 0x40, 64}, {kBase + 0x80, 64}, {kBase + 0x00, 64}, {kBase + 0xE0, 15}}));
  std::array<std::uint8_t, 64> mask{};
  for (std::size_t k = 0; k < 32; ++k) mask[k] = static_cast<std::uint8_t>(k % 2);
  EXPECT_EQ(writes[0].data, mask);
  EXPECT_EQ(writes[1].data, WordBytes(Ramp(800, 1)));
  EXPECT_EQ(writes[2].data, WordBytes(Ramp(600, 1)));
  EXPECT_EQ(writes[3].data, WordBytes(Ramp(700, 1)));
  std::array<std::uint8_t, 64> settings{};
  std::copy(m_settings.begin(), m_settings.end(), settings.begin());
  // The percentage rule stores type 1, and the new percentage 25 fits in the field's low byte.
  settings[GlobalBlock::TYPE] = 1;
  settings[GlobalBlock::PERCENTAGE] = 25;
  EXPECT_EQ(writes[4].data, settings);
}

TEST_F(SettingExpansionTest, CellNumberOutsideTheTableIsNeitherReadNorWritten) {
  for (const int row : {30, 100}) {  // cells 90 (past the table) and 300 (past one byte)
    SCOPED_TRACE(row);
    Board().ClearLog();
    auto dialog = OpenDialog(kExpansionType, row, 0);
    // The title is still built from the given row and column.
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("第%1行,第0列 基准值参数设定").arg(row));
    EXPECT_EQ(Text(*dialog, ids::kViewMax), "");
    Click(*dialog, ids::kRead);
    EXPECT_EQ(dialog->m_sampleList->topLevelItemCount(), 0);
    Click(*dialog, ids::kOk);
    EXPECT_TRUE(WritesAfterSettling().empty());
    // No 0x23 read goes out, and no write follows OK.
    EXPECT_EQ(CommandCount(Board().ReceivedReports(), 0x23), 0);
  }
}

// --- a board that answers late or not at all ---------------------------------------------

struct ModelCase {
  // The name labels the gtest instance and its printed parameter.
  const char* name;
  board::BoardConfig config;
  // The device type string selects the model.
  QString deviceType;
  int row, col;
};

// gtest prints only the case name instead of dumping the struct's bytes.
void PrintTo(const ModelCase& c, std::ostream* out) { *out << c.name; }

class SettingFailureTest : public SettingFixture, public ::testing::WithParamInterface<ModelCase> {
 protected:
  // The case's dialog refuses to open and says that the parameters could not be read.
  void ExpectOpensNoDialog(const ModelCase& c) {
    // The dialog is set up like OpenDialog does it, but OnInitDialog is left to exec().
    CSettingDlg dialog(window.get());
    dialog.m_context.emplace(window->SettingContext());
    dialog.m_deviceType = c.deviceType;
    dialog.m_targetRow = c.row;
    dialog.m_targetCol = c.col;
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    ASSERT_FALSE(prompts.messages.empty());
    // The last message must be the read-failure text.
    EXPECT_EQ(prompts.messages.back().text, QStringLiteral("参数读取失败！"));
  }
  // Every parameter the dialog keeps, as the board holds it.
  std::vector<std::uint8_t> BoardParameters() {
    std::vector<std::uint8_t> all;
    // Pages 0xF9 to 0xFD hold the single-board parameters; the uint8 loop ends after 0xFD.
    for (std::uint8_t page = 0xF9; page <= 0xFD; ++page) {
      const auto bytes = Board().ReadPage(page);
      all.insert(all.end(), bytes.begin(), bytes.end());
    }
    // 0x600 bytes from 0x100 cover the 0x100-byte blocks of cells 0 to 5 in the expansion memory.
    const auto memory = Board().ReadMemory(0x100, 0x600);
    all.insert(all.end(), memory.begin(), memory.end());
    return all;
  }
};

// OK with a board that answers too late: the operator is told, the dialog stays open for
// another try, and the board keeps the block it never had read back.
TEST_P(SettingFailureTest, OkThatCannotWriteSaysSoAndStaysOpen) {
  const ModelCase& c = GetParam();
  StartWith(c.config);
  auto dialog = OpenDialog(c.deviceType, c.row, c.col);
  dialog->show();
  qobject_cast<QLineEdit*>(dialog->Item(ids::kViewMax))->setText(QStringLiteral("4321"));
  const std::vector<std::uint8_t> before = BoardParameters();
  // A read timeout of 150 ms against a reply delay of 300 ms makes every reply arrive too late.
  window->m_device.SetReadTimeout(std::chrono::milliseconds(150));
  Board().SetReplyDelay(std::chrono::milliseconds(300));
  Click(*dialog, ids::kOk);
  // The delay is lifted at once, and 800 ms of events let the late replies drain before any check.
  Board().SetReplyDelay(std::chrono::milliseconds(0));
  RunEventsFor(std::chrono::milliseconds(800));  // the late replies have gone out
  ASSERT_FALSE(prompts.messages.empty());
  EXPECT_EQ(prompts.messages.back().text, QStringLiteral("参数写入失败！"));
  EXPECT_EQ(prompts.messages.back().icon, plat::MessageIcon::Warning);
  // The dialog stays visible and not accepted, and the board's parameters match the snapshot taken
  // before OK.
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_NE(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(BoardParameters(), before);

  // Once the board answers again, the same OK goes through.
  ASSERT_TRUE(WaitForFrames(3));
  Click(*dialog, ids::kOk);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// A parameter set the board did not give is never shown, so OK can never write it back.
TEST_P(SettingFailureTest, ParametersThatCannotBeReadOpenNoDialog) {
  const ModelCase& c = GetParam();
  StartWith(c.config);
  window->m_device.SetReadTimeout(std::chrono::milliseconds(150));
  // A silent board never answers the opening reads, so exec() must end rejected.
  Board().SetSilent(true);
  ExpectOpensNoDialog(c);
  Board().SetSilent(false);
  // Silence is lifted before the settling wait, so a write sent then would still be seen.
  EXPECT_TRUE(WritesAfterSettling().empty());
}

// A report of the board's own slipped in front of the second read's reply, the real reply 5 ms
// later: nothing of that read sequence is shown, so OK cannot write the stray's bytes back.
TEST_P(SettingFailureTest, StrayReportInTheOpeningReadsOpensNoDialog) {
  const ModelCase& c = GetParam();
  StartWith(c.config);
  // The single model reads with 0x21, the expansion model with 0x23.
  const bool single = c.deviceType == QStringLiteral("VARNOSTELLION");
  const std::uint8_t readCommand = single ? 0x21 : 0x23;
  // The 5 ms is the gap between the stray report and the real reply.
  Board().SendUnsolicitedBefore(readCommand, single ? 2 : 3, std::chrono::milliseconds(5));
  ExpectOpensNoDialog(c);
  EXPECT_TRUE(WritesAfterSettling().empty());
}

// Each failure test runs once for the single board and once for expansion cell (1, 2) of a 2 x 3
// grid.
INSTANTIATE_TEST_SUITE_P(Models, SettingFailureTest,
                         ::testing::Values(ModelCase{"SingleBoard", {}, QStringLiteral("VARNOSTELLION"), 0, 0},
                                           ModelCase{"ExpansionCell", board::BoardConfig::Expansion(2, 3),
                                                     QStringLiteral("VARNOSTELLIONPLU"), 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the main window's commands -------------------------------------------------------------

class SettingCommandsTest : public SettingFixture {};

TEST_F(SettingCommandsTest, EmptyGridShowsNoMenu) {
  StartWindow();
  // With no rows in the grid, a right-click opens no menu.
  ASSERT_EQ(window->m_grid.m_rows.load(), 0);
  EXPECT_EQ(RightClick(GridPoint(0.5, 0.5)), std::nullopt);
}

TEST_F(SettingCommandsTest, SingleBoardMenuEntryAndSettingsReloadCellZero) {
  StartWith({});
  // The single board's menu entry carries the template's caption.
  EXPECT_EQ(RightClick(GridPoint(0.5, 0.5)), QStringLiteral("基准值参数设定"));

  QString title;
  WhenShown<CSettingDlg>([&](CSettingDlg* dialog) {
    title = dialog->windowTitle();
    Click(*dialog, ids::kCloseAll);
    Type(*dialog, ids::kViewMax, "2500");
    Click(*dialog, ids::kOk);
  });
  // Choosing the entry runs the dialog, whose OK closes all masks and sets the view maximum. The
  // main window's cell [0][0] then shows both.
  EXPECT_EQ(RightClick(GridPoint(0.5, 0.5), true), QStringLiteral("基准值参数设定"));
  EXPECT_EQ(title, QStringLiteral("基准值参数设定"));
  const GridCell& cell = window->m_grid.m_cells[0][0];
  for (const auto& mask : cell.mask) EXPECT_EQ(mask.load(), MASK_CLOSED);
  EXPECT_EQ(cell.viewMax.load(), 2500.0);
}

TEST_F(SettingCommandsTest, SettingsCommandReloadsOnlyAfterOk) {
  StartWith({});
  // The first pass cancels and must leave mask 0 open; the second presses OK and must reload it as
  // closed.
  for (const bool pressOk : {false, true}) {
    SCOPED_TRACE(pressOk ? "OK" : "cancelled");
    WhenShown<CSettingDlg>([pressOk](CSettingDlg* dialog) {
      Click(*dialog, ids::kCloseAll);
      Click(*dialog, pressOk ? ids::kOk : ids::kCancel);
    });
    window->OnCommand(resources::ID_EDIT_SETTINGS);
    EXPECT_EQ(window->m_grid.m_cells[0][0].mask[0].load(), pressOk ? MASK_CLOSED : MASK_OPEN);
  }
}

TEST_F(SettingCommandsTest, ExpansionCellMenuNamesTheCellInTheGridsOwnCoordinates) {
  StartWith(board::BoardConfig::Expansion(2, 3));
  const QRect grid = window->m_grid.geometry();
  // The grid must sit more than one pixel inside the client, so that client and grid coordinates
  // really differ.
  ASSERT_GT(grid.x(), 1);
  ASSERT_GT(grid.y(), 1);
  // 2.5 / 3 of the width and 0.75 of the height land in row 1, column 2.
  EXPECT_EQ(RightClick(GridPoint(2.5 / 3, 0.75)), QStringLiteral("1行2列参数设定"));
  // Just left of and above the corner of cell (1, 2): taken in the client's coordinates it
  // would fall into that cell.
  const double cw = (grid.width() - 1) / 3.0;
  const double ch = (grid.height() - 1) / 2.0;
  // One pixel left of and above the corner at 2 * cw, ch in grid coordinates falls in row 0,
  // column 1.
  const QPoint nearCorner = grid.topLeft() + QPoint(static_cast<int>(2 * cw) - 1, static_cast<int>(ch) - 1);
  EXPECT_EQ(RightClick(nearCorner), QStringLiteral("0行1列参数设定"));
  // Below the last row there is no cell to edit.
  const QPoint below = grid.topLeft() + QPoint(grid.width() / 2, grid.height() + 2);
  // OnRButtonDown is called directly, because the point lies outside the grid rectangle.
  EXPECT_EQ(MenuShownBy([&] { window->OnRButtonDown(Qt::RightButton, {}, below); }, false), std::nullopt);
}

TEST_F(SettingCommandsTest, ExpansionCellSettingsReloadExactlyThatCell) {
  StartWith(board::BoardConfig::Expansion(2, 3));
  QString title;
  WhenShown<CSettingDlg>([&](CSettingDlg* dialog) {
    title = dialog->windowTitle();
    Click(*dialog, ids::kCloseAll);
    Click(*dialog, ids::kOk);
  });
  EXPECT_EQ(RightClick(GridPoint(2.5 / 3, 0.75), true), QStringLiteral("1行2列参数设定"));
  EXPECT_EQ(title, QStringLiteral("第1行,第2列 基准值参数设定"));
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 3; ++col) {
      // Only the edited cell, [2][1] in the window's [column][row] indexing, turns closed.
      const std::uint8_t expected = row == 1 && col == 2 ? MASK_CLOSED : MASK_OPEN;
      EXPECT_EQ(window->m_grid.m_cells[col][row].mask[0].load(), expected) << row << "," << col;
    }
  }
  // On the board, cell 5's mask block at 0x600 + 0xC0 holds 32 closed masks.
  const std::vector<std::uint8_t> masks = Board().ReadMemory(6 * 0x100 + 0xC0, 32);
  EXPECT_TRUE(std::all_of(masks.begin(), masks.end(), [](auto m) { return m == MASK_CLOSED; }));
}

TEST_F(SettingCommandsTest, UnknownDeviceTypeShowsAnEmptyEntryAndReloadsNothing) {
  StartWith({});
  board::EmulatedBoard::Page identity = Board().ReadPage(0xFE);
  // Bytes from 48 of page 0xFE are replaced with another device name, padded with zeros.
  std::fill(identity.begin() + 48, identity.end(), 0);
  const char other[] = "OTHERTESTER";
  std::copy_n(other, sizeof other - 1, identity.begin() + 48);
  ASSERT_TRUE(Board().WritePage(0xFE, identity));
  const std::uint16_t shown = window->m_grid.m_cells[0][0].reference[0].load();
  // The board's references are moved 100 above what the grid shows, so a reload would be visible.
  Board().WritePage(0xFA, WordBytes(Ramp(static_cast<std::uint16_t>(shown + 100), 0)));

  bool opened = false;
  WhenShown<CSettingDlg>([&](CSettingDlg* dialog) {
    opened = true;
    Click(*dialog, ids::kOk);
  });
  // The menu entry has empty text, yet choosing it still opens the dialog.
  EXPECT_EQ(RightClick(GridPoint(0.5, 0.5), true), QString());
  EXPECT_TRUE(opened);
  // The grid keeps its old reference and nothing is written.
  EXPECT_EQ(window->m_grid.m_cells[0][0].reference[0].load(), shown);
  EXPECT_TRUE(WritesAfterSettling().empty());
}

// Cells of a 9 x 9 layout past the 64 entries of the expansion table have nothing to set up:
// the operator is told so and no dialog opens.
TEST_F(SettingCommandsTest, CellWithoutAGroupOpensNoDialog) {
  StartWith(board::BoardConfig::Expansion(9, 9));
  bool opened = false;
  WhenShown<CSettingDlg>([&](CSettingDlg* dialog) {
    opened = true;
    dialog->reject();
  });
  // In a 9 x 9 layout, row 8 column 8 is cell 8 * 9 + 8 = 80.
  const std::optional<QString> entry = RightClick(GridPoint(0.95, 0.95), true);  // row 8, column 8: cell 80
  EXPECT_EQ(entry, QStringLiteral("8行8列参数设定"));
  EXPECT_TRUE(WaitUntil([&] { return !prompts.messages.empty(); }));
  EXPECT_FALSE(opened);
  ASSERT_FALSE(prompts.messages.empty());
  EXPECT_EQ(prompts.messages.back().text, QStringLiteral("该单元格没有映射到扩展板通道！"));
  // No dialog opens and no 0x23 read is sent for that cell.
  EXPECT_EQ(CommandCount(Board().ReceivedReports(), 0x23), 0);
}

TEST_F(SettingCommandsTest, CheckMarksFollowTheBoardsFlagsEachTimeAMenuOpens) {
  StartWith({});
  QMenu* buzzer = qobject_cast<QMenu*>(window->MenuAction(resources::ID_BUZZER_ENABLE)->parent());
  QMenu* lamps = qobject_cast<QMenu*>(window->MenuAction(resources::ID_LED_ENABLE)->parent());
  // Each value sets a different pair of the four flag bits: 1 buzzer enable, 2 buzzer invert, 4
  // lamp enable, 8 lamp invert.
  for (const std::uint8_t flags : {0x0A, 0x05, 0x03}) {
    SCOPED_TRACE(flags);
    board::EmulatedBoard::Page global = Board().ReadPage(0xF9);
    global[0] = flags;
    Board().WritePage(0xF9, global);
    // The dialog's OK reloads the global block before it writes it back.
    WhenShown<CSettingDlg>([](CSettingDlg* dialog) { Click(*dialog, ids::kOk); });
    window->OnCommand(resources::ID_EDIT_SETTINGS);
    for (QMenu* menu : {buzzer, lamps}) {
      // Opening and closing each menu is what refreshes its check marks from the flags.
      menu->popup(QPoint(0, 0));
      menu->close();
    }
    EXPECT_EQ(window->MenuAction(resources::ID_BUZZER_ENABLE)->isChecked(), (flags & 1) != 0);
    EXPECT_EQ(window->MenuAction(resources::ID_BUZZER_INVERT)->isChecked(), (flags & 2) != 0);
    EXPECT_EQ(window->MenuAction(resources::ID_LED_ENABLE)->isChecked(), (flags & 4) != 0);
    EXPECT_EQ(window->MenuAction(resources::ID_LED_INVERT)->isChecked(), (flags & 8) != 0);
  }
}

}  // namespace
