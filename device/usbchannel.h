#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>

#include "device/expansionentry.h"
#include "device/globalblock.h"
#include "device/usbhardware.h"

// The kinds of 64-byte parts of a cell parameter block in board memory.
enum class CellBlockKind : std::uint8_t {
  REFERENCE = 0x00,
  THRESHOLD_HIGH = 0x40,
  THRESHOLD_LOW = 0x80,
  MASK = 0xC0,
};

// The board's command protocol on top of the raw reports, the composite operations that keep
// sequences of commands together under the channel lock, and the program's copies of board data.
class CUSBChannel : public CUSBHardWare {
 public:
  using Block = std::array<std::uint8_t, 64>;
  using ChannelValues = std::array<std::uint16_t, 32>;
  using CellSettings = GlobalBlock::CellSettingsBytes;
  using FirmwareInfo = std::array<std::uint8_t, 41>;
  using ExpansionTable = std::array<ExpansionEntry, ExpansionEntry::kCount>;

  static constexpr std::uint8_t PAGE_GLOBAL = 0xF9;
  static constexpr std::uint8_t PAGE_REFERENCE = 0xFA;
  static constexpr std::uint8_t PAGE_THRESHOLD_HIGH = 0xFB;
  static constexpr std::uint8_t PAGE_THRESHOLD_LOW = 0xFC;
  static constexpr std::uint8_t PAGE_MASK = 0xFD;
  static constexpr std::uint8_t PAGE_IDENTITY = 0xFE;

  // Output-state bytes the program drives. What the board does with bytes 1, 5 and 9 is not
  // known; they are named after what the program does with them.
  static constexpr int OUTPUT_SESSION = 1;            // 1 from the start-up pulse, 0 at close
  static constexpr int OUTPUT_CLEARED_AT_CLOSE = 5;   // 0 at close
  static constexpr int OUTPUT_LAMP_A = 6;
  static constexpr int OUTPUT_LAMP_B = 7;
  static constexpr int OUTPUT_BUZZER = 8;
  static constexpr int OUTPUT_START_AND_CLOSE = 9;    // 1 in the start-up pulse and at close

  // The board accepts a page-bit change only with this tag.
  static constexpr char kModifyPageBitsTag[] = "OV20240517";
  // Cells whose 256-byte parameter block still lies inside the 16-bit address space.
  static constexpr int kMaxCellNumber = 254;

  explicit CUSBChannel(plat::HidBus& bus);
  ~CUSBChannel() override;

  enum class ConnectResult { BoardFound, NoBoard };
  // Closes any handle held and opens the bridge board anew, and says whether it found one.
  // The search itself holds no lock, so the other threads' exchanges fail at once meanwhile
  // instead of waiting for it.
  ConnectResult Connect();

  // A read sequence: runs `reads`, which fills a Data and says whether every read went
  // through, with the channel lock held throughout, and ends with a quiet spell. The data is
  // handed out only when every read went through, no report came unasked during the sequence
  // and the quiet spell stayed quiet: a reply shifted by a stray report never leaves it.
  template <class Data, class Reads>
  std::optional<Data> ReadInStep(Reads&& reads) {
    Data data{};
    if (!RunReadSequence([&] { return reads(data); })) return std::nullopt;
    return data;
  }
  bool RunReadSequence(const std::function<bool()>& reads);

  // Single commands, each atomic on the wire under the hardware lock. Each says whether it
  // went through: sent whole and, for a command with a reply, answered. A failed read leaves
  // its buffer zero-filled.
  // The board's status bits, or nothing when the exchange failed.
  std::optional<int> QueryStatus();
  bool WritePage(std::uint8_t page, const Block& data);
  bool ReadPage(std::uint8_t page, Block& data);
  bool WriteMemory(std::uint16_t address, std::uint8_t length, const std::uint8_t* data);
  bool ReadMemory(std::uint16_t address, std::uint8_t length, Block& data);
  bool ReadOutputs(Block& outputs);
  bool WriteOutputs(const Block& outputs);
  bool ReadChannels(Block& raw);
  bool ModifyPageBits(std::uint8_t value, std::uint8_t mask);
  bool SelectExpansionGroup(std::uint8_t busAddress, std::uint8_t groupMask);
  bool ParametersChanged();
  bool ReadFirmwareInfo(Block& info);

  // Composite operations, each under the channel lock for its whole sequence, each false when
  // any of its exchanges failed. Their reads are read sequences (ReadInStep): a
  // read-modify-write writes nothing when its read failed or could not be confirmed, and a
  // local copy is only replaced by a confirmed read.
  bool LoadGlobalBlock();
  bool StoreGlobalBlock();
  bool ReadChannelValues(ChannelValues& values);
  bool LoadExpansionTable();
  bool StoreExpansionTable();
  // Also false (and no board traffic) when the entry number lies outside the table.
  bool SetExpansionEntry(int entry, std::uint8_t row, std::uint8_t col, std::uint8_t address,
                         std::uint8_t channel);
  // The cell operations also refuse (false, no board traffic) a cell number whose parameter
  // block would not fit in board memory. ReadCellBlock and ReadCellSettings are single reads
  // that nobody has vouched for yet: what is kept of them is read inside ReadInStep.
  bool ReadCellBlock(CellBlockKind kind, int cell, Block& data);
  bool ReadCellSettings(int cell, CellSettings& settings);
  bool WriteCellBlock(CellBlockKind kind, int cell, const Block& data);
  bool LoadCellSettings(int cell);
  bool StoreCellSettings(int cell);
  // What SetOutput does when the output-state block it reads cannot be vouched for.
  enum class Unvouched {
    Refuse,         // nothing is written
    WriteLastKnown  // the block as last known is written with the change: for switching
                    // buzzer and lamps off while the board keeps sending reports unasked
  };
  // The output-state block it reads is checked against the one last written or read in step;
  // a block the link has not seen before is confirmed before the change is written back.
  bool SetOutput(int byteIndex, std::uint8_t value, Unvouched unvouched = Unvouched::Refuse);
  // The same, as the end of a run of exchanges begun at `runStart` whose readings decided
  // the value: written only while every exchange since went through in step, the reading of
  // the output-state block included, which vouches for the replies before it.
  bool SetOutput(int byteIndex, std::uint8_t value, StepMark runStart);
  bool ReadExpansionGroup(std::uint8_t busAddress, int group, ChannelValues& values);
  bool LoadFirmwareInfo();

  // The local copies, read and written under the channel lock.
  GlobalBlock GetGlobalBlock();
  void SetGlobalBlock(const GlobalBlock& block);
  ExpansionTable GetExpansionTable();
  void SetExpansionTable(const ExpansionTable& table);
  CellSettings GetCellSettings();
  void SetCellSettings(const CellSettings& settings);
  FirmwareInfo GetFirmwareInfo();

  plat::FairRecursiveMutex& ChannelLock() { return m_channelLock; }

  static std::uint16_t CellBlockAddress(CellBlockKind kind, int cell);
  static std::uint16_t CellSettingsAddress(int cell);
  static bool IsCellNumberValid(int cell) { return cell >= 0 && cell <= kMaxCellNumber; }

 private:
  // Closes any handle held and puts the board `found` in its place; true when it holds none.
  bool Adopt(Search found);
  bool ChangeOutput(int byteIndex, std::uint8_t value, std::optional<StepMark> runStart, Unvouched unvouched);
  // The output-state block, read and vouched for; nothing when it cannot be.
  std::optional<Block> ReadOutputsInStep();
  bool RunCommand(std::span<const plat::Report> requests, Block* reply, bool writesData = false);
  void PauseWhileOpen(std::chrono::milliseconds pause);

  // Fair, so that the measurement loop, which takes it again right after every exchange,
  // cannot keep the operator's commands and the identification out.
  plat::FairRecursiveMutex m_channelLock;
  GlobalBlock m_globalBlock;
  std::array<std::uint8_t, ExpansionEntry::kCount * ExpansionEntry::kSize> m_expansionTable{};
  CellSettings m_cellSettings{};
  FirmwareInfo m_firmwareInfo{};
  // The output-state block as last read in step or written, when the link knows it. After a
  // write that went unanswered the board holds it or the block before, which differ only in
  // the byte that write changed; a read that matches it is the board's answer either way.
  std::optional<Block> m_outputs;
};
