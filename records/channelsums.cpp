/*
 * Accumulates, for one rows x cols layout, a count of records, a count of failed records per cell,
 * and per channel the sum of rest values, the sum of their squares and failure counts per reason,
 * and converts all of this to and from the channel_sums blob. Records come in through AddRecord,
 * which calls AddRecords, AddRests, AddFailure and AddFailedCell. Merge adds another accumulator
 * of the same layout element by element. The counters live in two flat row-major vectors, and a
 * cell's channels sit side by side starting at Cell(row, col) * kChannels.
 */
#include "records/channelsums.h"

#include <QtEndian>
#include <set>

#include "records/littleendian.h"

namespace records {
namespace {

constexpr int kChannels = verdict::kChannels;
// Per channel: sum i64, squares i64 and three u32 failure counters, 28 bytes.
constexpr qsizetype kChannelSize = 8 + 8 + 3 * 4;
// Per cell: a u32 failed count plus 32 channels, 4 + 896 = 900 bytes.
constexpr qsizetype kCellSize = 4 + kChannels * kChannelSize;

using littleendian::Append;
using littleendian::Take;

}  // namespace

// A negative rows or cols value becomes zero, which gives an empty layout with no cells.
ChannelSums::ChannelSums(int rows, int cols)
    : m_rows(std::max(rows, 0)),
      m_cols(std::max(cols, 0)),
      m_failedCells(static_cast<std::size_t>(m_rows * m_cols), 0),
      m_channels(static_cast<std::size_t>(m_rows * m_cols * kChannels)) {}

std::optional<ChannelSums> ChannelSums::Unpack(QByteArrayView blob, int rows, int cols) {
  ChannelSums sums(rows, cols);
  // The expected size is the 4-byte record count plus 900 bytes per cell, so a 2 x 2 layout needs
  // 3604 bytes; any other size returns nullopt before anything is read.
  if (blob.size() != 4 + static_cast<qsizetype>(sums.m_failedCells.size()) * kCellSize) return std::nullopt;
  const char* in = blob.data();
  sums.m_records = Take<std::uint32_t>(in);
  for (std::size_t cell = 0; cell < sums.m_failedCells.size(); ++cell) {
    sums.m_failedCells[cell] = Take<std::uint32_t>(in);
    for (int k = 0; k < kChannels; ++k) {
      Channel& channel = sums.m_channels[cell * kChannels + static_cast<std::size_t>(k)];
      channel.sum = Take<std::int64_t>(in);
      channel.squares = Take<std::int64_t>(in);
      // The failure counters are read in Reason index order, the same order Pack writes them.
      for (std::uint32_t& failures : channel.failures) failures = Take<std::uint32_t>(in);
    }
  }
  return sums;
}

QByteArray ChannelSums::Pack() const {
  QByteArray out;
  out.reserve(4 + static_cast<qsizetype>(m_failedCells.size()) * kCellSize);
  Append<std::uint32_t>(out, m_records);
  for (std::size_t cell = 0; cell < m_failedCells.size(); ++cell) {
    Append<std::uint32_t>(out, m_failedCells[cell]);
    for (int k = 0; k < kChannels; ++k) {
      const Channel& channel = m_channels[cell * kChannels + static_cast<std::size_t>(k)];
      Append<std::int64_t>(out, channel.sum);
      Append<std::int64_t>(out, channel.squares);
      for (std::uint32_t failures : channel.failures) Append<std::uint32_t>(out, failures);
    }
  }
  return out;
}

void ChannelSums::AddRecord(const Record& record) {
  AddRecords(1);
  std::array<std::uint16_t, kChannels> rests{};
  // Cells whose row or col lies outside the layout are skipped by AddRests.
  for (const CellResult& cell : record.cells) {
    for (int k = 0; k < kChannels; ++k) rests[k] = cell.channels[k].rest;
    AddRests(cell.row, cell.col, rests);
  }
  // The set removes repeated (row, col) pairs. Failures on channels 3 and 7 of cell (0,1) add one
  // to each of those channels' counters but only one to that cell's failed-record count.
  std::set<std::pair<int, int>> failedCells;
  for (const Failure& failure : record.failures) {
    AddFailure(failure.row, failure.col, failure.channel, failure.reason);
    failedCells.insert({failure.row, failure.col});
  }
  for (const auto& [row, col] : failedCells) AddFailedCell(row, col);
}

void ChannelSums::AddRests(int row, int col, const std::array<std::uint16_t, kChannels>& rests) {
  if (!Inside(row, col)) return;
  Channel* channel = &m_channels[Cell(row, col) * kChannels];
  for (int k = 0; k < kChannels; ++k, ++channel) {
    channel->sum += rests[k];
    // The square is taken in 64 bits, because a rest of 65535 squared is about 4.3e9, which
    // exceeds u32.
    channel->squares += static_cast<std::int64_t>(rests[k]) * rests[k];
  }
}

void ChannelSums::AddFailure(int row, int col, int channel, Reason reason) {
  if (!Inside(row, col) || channel < 0 || channel >= kChannels) return;
  // Failures are indexed by the Reason's numeric value; a row, col or channel out of range is
  // ignored without notice.
  ++m_channels[Cell(row, col) * kChannels + static_cast<std::size_t>(channel)]
        .failures[static_cast<std::size_t>(reason)];
}

void ChannelSums::AddFailedCell(int row, int col) {
  if (Inside(row, col)) ++m_failedCells[Cell(row, col)];
}

void ChannelSums::Merge(const ChannelSums& other) {
  // Sums of a different layout are not merged at all.
  if (other.m_rows != m_rows || other.m_cols != m_cols) return;
  m_records += other.m_records;
  for (std::size_t i = 0; i < m_failedCells.size(); ++i) m_failedCells[i] += other.m_failedCells[i];
  for (std::size_t i = 0; i < m_channels.size(); ++i) {
    m_channels[i].sum += other.m_channels[i].sum;
    m_channels[i].squares += other.m_channels[i].squares;
    for (std::size_t r = 0; r < 3; ++r) m_channels[i].failures[r] += other.m_channels[i].failures[r];
  }
}

}  // namespace records
