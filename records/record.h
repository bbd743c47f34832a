#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "verdict/verdict.h"

// One panel's test, cut out of the continuous measurement: what it was tested on, against which
// limits, how it ended, its verdict with a reason per failing channel, and per channel enough
// to judge it again later with other limits.
namespace records {

enum class Verdict : std::uint8_t { Pass, Fail, Incomplete };

// Why a record closed.
enum class Ending : std::uint8_t { PanelRemoved, NextSerial, BoardLost, ProgramClosed };

// Why a channel failed.
enum class Reason : std::uint8_t {
  Open,          // read below its lower limit at rest
  Short,         // stayed above its upper limit at rest (shorted or stuck)
  NeverTouched,  // the indication sweep never drove it above its upper limit
};

struct ChannelResult {
  std::uint16_t rest = 0;  // settled value at rest
  std::uint16_t minimum = 0;
  std::uint16_t maximum = 0;
  std::int64_t firstTouchMs = -1;  // since the record's start; -1 when never touched
};

struct CellResult {
  int row = 0;
  int col = 0;
  bool measured = true;  // false: no channel group is mapped to the cell
  int verdict = verdict::CELL_LOAD;
  std::array<std::uint16_t, verdict::kChannels> reference{};
  std::array<std::uint16_t, verdict::kChannels> high{};
  std::array<std::uint16_t, verdict::kChannels> low{};
  std::array<std::uint8_t, verdict::kChannels> mask{};
  std::array<ChannelResult, verdict::kChannels> channels{};
};

struct Failure {
  int row = 0;
  int col = 0;
  int channel = 0;
  Reason reason = Reason::Open;
};

struct Record {
  std::string id;  // a UUID in text form, unique across stations
  std::string serial;
  std::string station;
  std::string deviceId;
  std::string model;
  std::string firmware;
  int rows = 0;
  int cols = 0;
  std::string limitsFingerprint;  // hex digest of every measured cell's references, limits, mask
  std::int64_t startMs = 0;       // UTC, milliseconds since the epoch
  std::int64_t endMs = 0;
  Ending ending = Ending::PanelRemoved;
  bool indication = false;
  Verdict verdict = Verdict::Incomplete;
  int noReadingCycles = 0;  // cycles without a reading while the test ran
  std::vector<CellResult> cells;
  std::vector<Failure> failures;
};

}  // namespace records
