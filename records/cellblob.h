#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <string>
#include <vector>

#include "records/record.h"

// The byte layouts stored in BLOB (SQLite) and bytea (PostgreSQL) columns, little-endian:
//
// record_cells.channels, 32 channels x 10 bytes:
//   rest u16, minimum u16, maximum u16, first touch i32 (ms since the record's start, -1 never)
// record_rests.rests: the 32 channels' rest values, u16 each.
// limit_sets.cells: rows u8, cols u8, then per cell in row-major order 225 bytes:
//   measured u8, reference 32 x u16, upper limit 32 x u16, lower limit 32 x u16, mask 32 x u8
//   (a cell without a channel group is measured 0 followed by zeros, so only measured cells
//   decide the fingerprint).
//
// Pure functions: callable from any thread.
namespace records {

class CellBlob {
 public:
  static constexpr int kChannelBytes = 10;
  static constexpr int kChannelsSize = verdict::kChannels * kChannelBytes;
  static constexpr int kLimitsCellSize = 1 + 3 * verdict::kChannels * 2 + verdict::kChannels;

  static QByteArray PackChannels(const std::array<ChannelResult, verdict::kChannels>& channels);
  // False (and `channels` untouched) when the blob has the wrong size.
  static bool UnpackChannels(QByteArrayView blob, std::array<ChannelResult, verdict::kChannels>& channels);

  static constexpr int kRestsSize = verdict::kChannels * 2;
  static QByteArray PackRests(const std::array<std::uint16_t, verdict::kChannels>& rests);
  // False (and `rests` untouched) when the blob has the wrong size.
  static bool UnpackRests(QByteArrayView blob, std::array<std::uint16_t, verdict::kChannels>& rests);
  // The rest values of a packed record_cells.channels blob; false when it has the wrong size.
  static bool RestsOfChannels(QByteArrayView blob, std::array<std::uint16_t, verdict::kChannels>& rests);

  // `cells` holds rows x cols cells in row-major order.
  static QByteArray PackLimits(int rows, int cols, const std::vector<CellResult>& cells);
  // Sets row, col, measured, reference, high, low and mask of rows x cols cells (resized to
  // fit); false when the blob is not a limit set of that layout.
  static bool UnpackLimits(QByteArrayView blob, int rows, int cols, std::vector<CellResult>& cells);

  // SHA-256 of a packed limit set, as lower-case hex.
  static std::string Fingerprint(QByteArrayView limits);
};

}  // namespace records
