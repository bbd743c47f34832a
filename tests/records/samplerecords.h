/*
 * Builds finished test records whose values come from their index, row, column and channel, so a
 * value read back shows where it came from. The limits depend only on the layout, so two records
 * of the same size share a fingerprint.
 */
#pragma once

#include <string>

#include "records/cellblob.h"
#include "records/record.h"

// A finished record of `rows` x `cols` cells whose every number tells where it came from, so a
// value read back from a store shows which record, cell and channel it belongs to.
inline records::Record SampleRecord(int index, const std::string& station, int rows = 2, int cols = 2) {
  records::Record record;
  // The index is added to 100000000000, giving a 12-digit last group for indexes below
  // 900000000000, so each index has its own id.
  record.id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + index);
  record.serial = "SN" + std::to_string(index);
  record.station = station;
  record.deviceId = "E006-0001";
  record.model = "expansion";
  record.firmware = "1.07";
  record.rows = rows;
  record.cols = cols;
  record.startMs = 1'700'000'000'000 + index * 1000;
  record.endMs = record.startMs + 750;
  record.ending = records::Ending::PanelRemoved;
  // Even indexes set the indication, and every third index fails; index 3 thus fails without
  // indication and has 3 no-reading cycles.
  record.indication = index % 2 == 0;
  record.verdict = index % 3 == 0 ? records::Verdict::Fail : records::Verdict::Pass;
  record.noReadingCycles = index % 5;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      records::CellResult cell;
      cell.row = r;
      cell.col = c;
      // In a failing record only the cell at row 0, column 0 fails.
      cell.verdict = index % 3 == 0 && r == 0 && c == 0 ? verdict::CELL_FAIL : verdict::CELL_PASS;
      for (int k = 0; k < verdict::kChannels; ++k) {
        // Reference, high and low depend only on the channel, so records of the same layout get
        // the same limit fingerprint.
        cell.reference[k] = static_cast<std::uint16_t>(2000 + k);
        cell.high[k] = static_cast<std::uint16_t>(3000 + k);
        cell.low[k] = static_cast<std::uint16_t>(1000 + k);
        // Channel values carry the index, the row and the column; the last is -1 on channel 0 and
        // otherwise index * 10 + channel, so index 3, channel 5 gives 35.
        cell.channels[k] = {static_cast<std::uint16_t>(2000 + index), static_cast<std::uint16_t>(1500 + r),
                            static_cast<std::uint16_t>(60000 + c), k == 0 ? -1 : index * 10 + k};
      }
      record.cells.push_back(cell);
    }
  }
  if (record.verdict == records::Verdict::Fail) {
    // A failing record lists two failures, both on cell 0,0: an open on channel 3 and a
    // never-touched channel 17.
    record.failures = {{0, 0, 3, records::Reason::Open}, {0, 0, 17, records::Reason::NeverTouched}};
  }
  // The fingerprint is made from these cells' limits, so the record is consistent as built.
  record.limitsFingerprint = records::CellBlob::Fingerprint(records::CellBlob::PackLimits(rows, cols, record.cells));
  return record;
}
