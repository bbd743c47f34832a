/*
 * Converts a record's per-channel results, its rest values and its limit sets to and from the
 * little-endian layouts described in the header, and hashes a packed limit set. Each Pack function
 * appends its fields in a fixed order through littleendian::Append. The matching Unpack first
 * checks the exact blob size, then reads the same order back with Take, moving one pointer
 * forward. A limit set also carries its rows and cols in its first two bytes, so unpacking checks
 * them against the layout the caller expects.
 */
#include "records/cellblob.h"

#include <QCryptographicHash>
#include <QtEndian>

#include "records/littleendian.h"

namespace records {
namespace {

constexpr int kChannels = verdict::kChannels;

using littleendian::Append;
using littleendian::Take;

// When `measured` is false it writes zeros in place of the values, so an unmeasured cell always
// yields the same bytes whatever its arrays hold.
template <typename T>
void AppendArray(QByteArray& out, const std::array<T, kChannels>& values, bool measured) {
  for (T value : values) Append<T>(out, measured ? value : T{0});
}

// Moves `in` forward by kChannels * sizeof(T); the caller must already have checked that the blob
// is long enough.
template <typename T>
void TakeArray(const char*& in, std::array<T, kChannels>& values) {
  for (T& value : values) value = Take<T>(in);
}

}  // namespace

QByteArray CellBlob::PackChannels(const std::array<ChannelResult, kChannels>& channels) {
  QByteArray out;
  out.reserve(kChannelsSize);
  for (const ChannelResult& channel : channels) {
    Append<std::uint16_t>(out, channel.rest);
    Append<std::uint16_t>(out, channel.minimum);
    Append<std::uint16_t>(out, channel.maximum);
    // First touches beyond 24 days do not occur in one panel's test; clamp rather than wrap.
    const std::int64_t touch = std::min<std::int64_t>(channel.firstTouchMs, INT32_MAX);
    // A negative first touch is stored as -1, and anything above INT32_MAX is stored as INT32_MAX;
    // for example, 3,000,000,000 ms becomes 2,147,483,647.
    Append<std::int32_t>(out, static_cast<std::int32_t>(touch < 0 ? -1 : touch));
  }
  return out;
}

bool CellBlob::UnpackChannels(QByteArrayView blob, std::array<ChannelResult, kChannels>& channels) {
  // The size is checked before anything is written, which is what leaves `channels` untouched on
  // failure; 32 channels x 10 bytes must give exactly 320 bytes.
  if (blob.size() != kChannelsSize) return false;
  const char* in = blob.data();
  for (ChannelResult& channel : channels) {
    channel.rest = Take<std::uint16_t>(in);
    channel.minimum = Take<std::uint16_t>(in);
    channel.maximum = Take<std::uint16_t>(in);
    channel.firstTouchMs = Take<std::int32_t>(in);
  }
  return true;
}

QByteArray CellBlob::PackRests(const std::array<std::uint16_t, kChannels>& rests) {
  QByteArray out;
  out.reserve(kRestsSize);
  AppendArray(out, rests, true);
  return out;
}

bool CellBlob::UnpackRests(QByteArrayView blob, std::array<std::uint16_t, kChannels>& rests) {
  if (blob.size() != kRestsSize) return false;
  const char* in = blob.data();
  TakeArray(in, rests);
  return true;
}

bool CellBlob::RestsOfChannels(QByteArrayView blob, std::array<std::uint16_t, kChannels>& rests) {
  if (blob.size() != kChannelsSize) return false;
  // Reads only the first u16 of each 10-byte channel group, which is the rest value, without
  // unpacking the rest of the channel; channel 3 is read at offset 30.
  for (int k = 0; k < kChannels; ++k) rests[k] = qFromLittleEndian<std::uint16_t>(blob.data() + k * kChannelBytes);
  return true;
}

QByteArray CellBlob::PackLimits(int rows, int cols, const std::vector<CellResult>& cells) {
  QByteArray out;
  out.reserve(2 + static_cast<qsizetype>(cells.size()) * kLimitsCellSize);
  // rows and cols are cast to one byte each; UnpackLimits compares these bytes with the layout it
  // is given.
  Append<std::uint8_t>(out, static_cast<std::uint8_t>(rows));
  Append<std::uint8_t>(out, static_cast<std::uint8_t>(cols));
  for (const CellResult& cell : cells) {
    // The order here (measured, reference, high, low, mask) must match the Take order in
    // UnpackLimits.
    Append<std::uint8_t>(out, cell.measured ? 1 : 0);
    AppendArray(out, cell.reference, cell.measured);
    AppendArray(out, cell.high, cell.measured);
    AppendArray(out, cell.low, cell.measured);
    AppendArray(out, cell.mask, cell.measured);
  }
  return out;
}

bool CellBlob::UnpackLimits(QByteArrayView blob, int rows, int cols, std::vector<CellResult>& cells) {
  if (rows < 0 || cols < 0) return false;
  const qsizetype count = static_cast<qsizetype>(rows) * cols;
  // A 2 x 3 layout, for example, needs 2 + 6 * 225 = 1352 bytes.
  if (blob.size() != 2 + count * kLimitsCellSize) return false;
  const char* in = blob.data();
  // The stored bytes are u8, so a requested layout with more than 255 rows or cols can never match
  // and is rejected.
  if (Take<std::uint8_t>(in) != rows || Take<std::uint8_t>(in) != cols) return false;
  cells.resize(static_cast<std::size_t>(count));
  for (qsizetype i = 0; i < count; ++i) {
    CellResult& cell = cells[static_cast<std::size_t>(i)];
    // Index i maps row-major to a cell; with cols 4, index 9 is row 2, col 1.
    cell.row = static_cast<int>(i / std::max(cols, 1));
    cell.col = static_cast<int>(i % std::max(cols, 1));
    cell.measured = Take<std::uint8_t>(in) != 0;
    TakeArray(in, cell.reference);
    TakeArray(in, cell.high);
    TakeArray(in, cell.low);
    TakeArray(in, cell.mask);
  }
  return true;
}

std::string CellBlob::Fingerprint(QByteArrayView limits) {
  // Only the given bytes are hashed; because PackLimits zeroes unmeasured cells, limit sets that
  // differ only inside unmeasured cells get the same fingerprint.
  return QCryptographicHash::hash(limits, QCryptographicHash::Sha256).toHex().toStdString();
}

}  // namespace records
