#include "records/cellblob.h"

#include <gtest/gtest.h>

namespace records {
namespace {

std::vector<CellResult> TwoByThree() {
  std::vector<CellResult> cells(6);
  for (int i = 0; i < 6; ++i) {
    CellResult& cell = cells[i];
    cell.row = i / 3;
    cell.col = i % 3;
    for (int k = 0; k < verdict::kChannels; ++k) {
      cell.reference[k] = static_cast<std::uint16_t>(1000 + i * 40 + k);
      cell.high[k] = static_cast<std::uint16_t>(0xFF00 + k);  // high byte set: catches byte order
      cell.low[k] = static_cast<std::uint16_t>(900 + k);
      cell.mask[k] = static_cast<std::uint8_t>(k % 3);
    }
  }
  cells[4].measured = false;
  return cells;
}

TEST(CellBlob, ChannelsRoundTripWithExtremesAndLittleEndianLayout) {
  std::array<ChannelResult, verdict::kChannels> channels{};
  channels[0] = {0x1234, 0, 0xFFFF, -1};
  channels[31] = {1, 2, 3, 123456};
  const QByteArray blob = CellBlob::PackChannels(channels);
  ASSERT_EQ(blob.size(), 320);
  EXPECT_EQ(static_cast<unsigned char>(blob[0]), 0x34);  // rest, low byte first
  EXPECT_EQ(blob.mid(6, 4), QByteArray(4, '\xFF'));       // never touched: -1
  std::array<ChannelResult, verdict::kChannels> back{};
  ASSERT_TRUE(CellBlob::UnpackChannels(blob, back));
  for (int k : {0, 31}) {
    EXPECT_EQ(back[k].rest, channels[k].rest);
    EXPECT_EQ(back[k].minimum, channels[k].minimum);
    EXPECT_EQ(back[k].maximum, channels[k].maximum);
    EXPECT_EQ(back[k].firstTouchMs, channels[k].firstTouchMs);
  }
  EXPECT_FALSE(CellBlob::UnpackChannels(blob.left(319), back));
}

TEST(CellBlob, LimitsRoundTripAndAnUnmeasuredCellDoesNotChangeTheFingerprint) {
  std::vector<CellResult> cells = TwoByThree();
  const QByteArray blob = CellBlob::PackLimits(2, 3, cells);
  ASSERT_EQ(blob.size(), 2 + 6 * CellBlob::kLimitsCellSize);

  std::vector<CellResult> back;
  ASSERT_TRUE(CellBlob::UnpackLimits(blob, 2, 3, back));
  ASSERT_EQ(back.size(), 6u);
  EXPECT_EQ(back[5].row, 1);
  EXPECT_EQ(back[5].col, 2);
  EXPECT_EQ(back[5].high, cells[5].high);
  EXPECT_EQ(back[5].reference, cells[5].reference);
  EXPECT_EQ(back[5].mask, cells[5].mask);
  EXPECT_FALSE(back[4].measured);

  const std::string print = CellBlob::Fingerprint(blob);
  EXPECT_EQ(print.size(), 64u);
  cells[4].high[0] = 7;  // a cell without a channel group: its limits are not in use
  EXPECT_EQ(CellBlob::Fingerprint(CellBlob::PackLimits(2, 3, cells)), print);
  cells[5].low[31] = 7;
  EXPECT_NE(CellBlob::Fingerprint(CellBlob::PackLimits(2, 3, cells)), print);
}

TEST(CellBlob, LimitsOfAnotherLayoutAreRefused) {
  const QByteArray blob = CellBlob::PackLimits(2, 3, TwoByThree());
  std::vector<CellResult> back;
  EXPECT_FALSE(CellBlob::UnpackLimits(blob, 3, 2, back));  // same size, other shape
  EXPECT_FALSE(CellBlob::UnpackLimits(blob, 1, 6, back));
  EXPECT_FALSE(CellBlob::UnpackLimits(blob.left(100), 2, 3, back));
  EXPECT_NE(CellBlob::Fingerprint(CellBlob::PackLimits(3, 2, TwoByThree())), CellBlob::Fingerprint(blob));
}

}  // namespace
}  // namespace records
