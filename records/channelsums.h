#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "records/record.h"

// The sums kept per hour, station and limit set in channel_sums.sums: how many judged records, and
// per cell how many of them failed there, per channel the sum of the rest values and of their
// squares (whole numbers, so sums from any number of rows add up exactly) and the failures per
// reason. Little-endian blob: records u32, then per cell in row-major order failed records u32 and
// 32 channels of sum i64, squares i64, failures u32 x 3.
//
// Plain values: callable from any thread.
namespace records {

class ChannelSums {
 public:
  struct Channel {
    std::int64_t sum = 0;
    std::int64_t squares = 0;
    std::array<std::uint32_t, 3> failures{};  // indexed by Reason
  };

  ChannelSums(int rows, int cols);
  // nullopt when the blob is not sums of that layout.
  static std::optional<ChannelSums> Unpack(QByteArrayView blob, int rows, int cols);
  QByteArray Pack() const;

  // A judged record of this layout: every cell's rest values, its failures.
  void AddRecord(const Record& record);
  void AddRecords(std::uint32_t count) { m_records += count; }
  void AddRests(int row, int col, const std::array<std::uint16_t, verdict::kChannels>& rests);
  void AddFailure(int row, int col, int channel, Reason reason);
  void AddFailedCell(int row, int col);
  void Merge(const ChannelSums& other);

  int Rows() const { return m_rows; }
  int Cols() const { return m_cols; }
  std::uint32_t Records() const { return m_records; }
  std::uint32_t FailedRecords(int row, int col) const { return m_failedCells[Cell(row, col)]; }
  const Channel& At(int row, int col, int channel) const {
    return m_channels[Cell(row, col) * verdict::kChannels + static_cast<std::size_t>(channel)];
  }

 private:
  std::size_t Cell(int row, int col) const { return static_cast<std::size_t>(row * m_cols + col); }
  bool Inside(int row, int col) const { return row >= 0 && row < m_rows && col >= 0 && col < m_cols; }

  int m_rows;
  int m_cols;
  std::uint32_t m_records = 0;
  std::vector<std::uint32_t> m_failedCells;
  std::vector<Channel> m_channels;
};

}  // namespace records
