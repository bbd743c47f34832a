#include "device/usbchannel.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

constexpr std::uint8_t CMD_QUERY_STATUS = 0x1C;
constexpr std::uint8_t CMD_WRITE_PAGE = 0x20;
constexpr std::uint8_t CMD_READ_PAGE = 0x21;
constexpr std::uint8_t CMD_WRITE_MEMORY = 0x22;
constexpr std::uint8_t CMD_READ_MEMORY = 0x23;
constexpr std::uint8_t CMD_READ_OUTPUTS = 0x24;
constexpr std::uint8_t CMD_WRITE_OUTPUTS = 0x25;
constexpr std::uint8_t CMD_READ_CHANNELS = 0x30;
constexpr std::uint8_t CMD_MODIFY_PAGE_BITS = 0x40;
constexpr std::uint8_t CMD_SELECT_EXPANSION_GROUP = 0x50;
constexpr std::uint8_t CMD_PARAMETERS_CHANGED = 0xFD;
constexpr std::uint8_t CMD_READ_FIRMWARE_INFO = 0xFF;

constexpr std::chrono::milliseconds kAfterMemoryWrite{10};
constexpr std::chrono::milliseconds kBeforeCellTransfer{20};

constexpr std::uint16_t kTableQuarters[] = {0x0000, 0x0040, 0x0080, 0x00C0};

plat::Report HeaderReport(std::uint8_t command) {
  plat::Report report{};
  report[1] = 0xAA;
  report[2] = 0x55;
  report[3] = command;
  return report;
}

std::uint8_t High(std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); }
std::uint8_t Low(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

std::uint8_t BlockLength(CellBlockKind kind) { return kind == CellBlockKind::MASK ? 32 : 64; }

}  // namespace

CUSBChannel::CUSBChannel(plat::HidBus& bus) : CUSBHardWare(bus) {}

CUSBChannel::~CUSBChannel() = default;

CUSBChannel::ConnectResult CUSBChannel::Connect() {
  Adopt({});
  const bool absent = Adopt(SearchBridgeBoard());
  return absent ? ConnectResult::NoBoard : ConnectResult::BoardFound;
}

bool CUSBChannel::Adopt(Search found) {
  std::lock_guard channel(m_channelLock);
  m_outputs.reset();
  return ReplaceHandle(std::move(found));
}

bool CUSBChannel::RunReadSequence(const std::function<bool()>& reads) {
  std::lock_guard channel(m_channelLock);
  const StepMark start = MarkSteps();
  return reads() && ConfirmInStep() && InStepSince(start);
}

// --- report composition -------------------------------------------------------------------

namespace {

plat::Report ParameterReport(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  plat::Report report{};
  report[1] = b1;
  report[2] = b2;
  report[3] = b3;
  return report;
}

plat::Report DataReport(const std::uint8_t* data, std::size_t length) {
  plat::Report report{};
  std::memcpy(report.data() + 1, data, std::min<std::size_t>(length, 64));
  return report;
}

}  // namespace

// Runs one command; its reply's payload goes to `reply` (zero-filled when it did not come).
bool CUSBChannel::RunCommand(std::span<const plat::Report> requests, Block* reply, bool writesData) {
  std::lock_guard hardware(HardwareLock());
  const bool done = Transact(requests, reply != nullptr, writesData);
  if (reply != nullptr) std::memcpy(reply->data(), ReceiveBuffer().data() + 1, reply->size());
  return done;
}

void CUSBChannel::PauseWhileOpen(std::chrono::milliseconds pause) {
  if (IsOpen()) std::this_thread::sleep_for(pause);
}

// --- commands -----------------------------------------------------------------------------

std::optional<int> CUSBChannel::QueryStatus() {
  const plat::Report requests[] = {HeaderReport(CMD_QUERY_STATUS), ParameterReport(0x01, 0, 0)};
  Block reply{};
  if (!RunCommand(requests, &reply)) return std::nullopt;
  return (reply[0] >> 2) & 3;
}

bool CUSBChannel::WritePage(std::uint8_t page, const Block& data) {
  const plat::Report requests[] = {HeaderReport(CMD_WRITE_PAGE), ParameterReport(page, 0, 0),
                                   DataReport(data.data(), data.size())};
  return RunCommand(requests, nullptr, true);
}

bool CUSBChannel::ReadPage(std::uint8_t page, Block& data) {
  const plat::Report requests[] = {HeaderReport(CMD_READ_PAGE), ParameterReport(page, 0x40, 0)};
  return RunCommand(requests, &data);
}

bool CUSBChannel::WriteMemory(std::uint16_t address, std::uint8_t length, const std::uint8_t* data) {
  std::lock_guard hardware(HardwareLock());
  const plat::Report requests[] = {HeaderReport(CMD_WRITE_MEMORY), ParameterReport(High(address), Low(address), length),
                                   DataReport(data, length)};
  const bool done = RunCommand(requests, nullptr, true);
  PauseWhileOpen(kAfterMemoryWrite);
  return done;
}

bool CUSBChannel::ReadMemory(std::uint16_t address, std::uint8_t length, Block& data) {
  const plat::Report requests[] = {HeaderReport(CMD_READ_MEMORY), ParameterReport(High(address), Low(address), length)};
  return RunCommand(requests, &data);
}

bool CUSBChannel::ReadOutputs(Block& outputs) {
  const plat::Report requests[] = {HeaderReport(CMD_READ_OUTPUTS)};
  return RunCommand(requests, &outputs);
}

// Its only caller writes blocks it has vouched for under the same lock, so a report that comes
// unasked in between does not make the data doubtful.
bool CUSBChannel::WriteOutputs(const Block& outputs) {
  const plat::Report requests[] = {HeaderReport(CMD_WRITE_OUTPUTS), DataReport(outputs.data(), outputs.size())};
  Block echo{};
  return RunCommand(requests, &echo);
}

bool CUSBChannel::ReadChannels(Block& raw) {
  plat::Report request = HeaderReport(CMD_READ_CHANNELS);
  request[4] = 0x20;
  return RunCommand(std::span(&request, 1), &raw);
}

bool CUSBChannel::ModifyPageBits(std::uint8_t value, std::uint8_t mask) {
  plat::Report request = HeaderReport(CMD_MODIFY_PAGE_BITS);
  request[4] = PAGE_GLOBAL;
  request[5] = 0x00;
  request[6] = value;
  request[7] = mask;
  std::memcpy(request.data() + 8, kModifyPageBitsTag, 10);
  return RunCommand(std::span(&request, 1), nullptr, true);
}

bool CUSBChannel::SelectExpansionGroup(std::uint8_t busAddress, std::uint8_t groupMask) {
  plat::Report request = HeaderReport(CMD_SELECT_EXPANSION_GROUP);
  request[4] = busAddress;
  request[5] = groupMask;
  return RunCommand(std::span(&request, 1), nullptr);
}

bool CUSBChannel::ParametersChanged() {
  const plat::Report requests[] = {HeaderReport(CMD_PARAMETERS_CHANGED)};
  return RunCommand(requests, nullptr);
}

bool CUSBChannel::ReadFirmwareInfo(Block& info) {
  const plat::Report requests[] = {HeaderReport(CMD_READ_FIRMWARE_INFO)};
  return RunCommand(requests, &info);
}

// --- composite operations -----------------------------------------------------------------

bool CUSBChannel::LoadGlobalBlock() {
  std::lock_guard channel(m_channelLock);
  const std::optional<Block> page = ReadInStep<Block>([this](Block& read) { return ReadPage(PAGE_GLOBAL, read); });
  if (!page) return false;
  std::copy_n(page->begin(), GlobalBlock::kSize, m_globalBlock.bytes.begin());
  return true;
}

bool CUSBChannel::StoreGlobalBlock() {
  std::lock_guard channel(m_channelLock);
  std::optional<Block> page = ReadInStep<Block>([this](Block& read) { return ReadPage(PAGE_GLOBAL, read); });
  if (!page) return false;
  std::copy(m_globalBlock.bytes.begin(), m_globalBlock.bytes.end(), page->begin());
  return WritePage(PAGE_GLOBAL, *page);
}

bool CUSBChannel::ReadChannelValues(ChannelValues& values) {
  std::lock_guard channel(m_channelLock);
  Block raw{};
  const bool done = ReadChannels(raw);
  for (std::size_t k = 0; k < values.size(); ++k) {
    values[k] = static_cast<std::uint16_t>(raw[2 * k] * 256 + raw[2 * k + 1]);
  }
  return done;
}

bool CUSBChannel::LoadExpansionTable() {
  std::lock_guard channel(m_channelLock);
  using Table = decltype(m_expansionTable);
  const std::optional<Table> table = ReadInStep<Table>([this](Table& read) {
    for (std::uint16_t address : kTableQuarters) {
      Block quarter{};
      if (!ReadMemory(address, 64, quarter)) return false;
      std::copy(quarter.begin(), quarter.end(), read.begin() + address);
    }
    return true;
  });
  if (!table) return false;
  m_expansionTable = *table;
  return true;
}

bool CUSBChannel::StoreExpansionTable() {
  std::lock_guard channel(m_channelLock);
  for (std::uint16_t address : kTableQuarters) {
    if (!WriteMemory(address, 64, m_expansionTable.data() + address)) return false;
  }
  return true;
}

bool CUSBChannel::SetExpansionEntry(int entry, std::uint8_t row, std::uint8_t col,
                                    std::uint8_t address, std::uint8_t channel) {
  if (entry < 0 || entry >= static_cast<int>(ExpansionEntry::kCount)) return false;
  std::lock_guard lock(m_channelLock);
  if (!LoadExpansionTable()) return false;
  std::uint8_t* bytes = m_expansionTable.data() + entry * ExpansionEntry::kSize;
  bytes[0] = row;
  bytes[1] = col;
  bytes[2] = address;
  bytes[3] = channel;
  return StoreExpansionTable();
}

std::uint16_t CUSBChannel::CellBlockAddress(CellBlockKind kind, int cell) {
  return static_cast<std::uint16_t>((cell + 1) * 0x100 + static_cast<int>(kind));
}

std::uint16_t CUSBChannel::CellSettingsAddress(int cell) {
  return static_cast<std::uint16_t>((cell + 1) * 0x100 + 0xE0);
}

bool CUSBChannel::ReadCellBlock(CellBlockKind kind, int cell, Block& data) {
  if (!IsCellNumberValid(cell)) return false;
  std::lock_guard channel(m_channelLock);
  PauseWhileOpen(kBeforeCellTransfer);
  const std::uint8_t length = BlockLength(kind);
  Block reply{};
  const bool done = ReadMemory(CellBlockAddress(kind, cell), length, reply);
  std::copy_n(reply.begin(), length, data.begin());
  return done;
}

bool CUSBChannel::WriteCellBlock(CellBlockKind kind, int cell, const Block& data) {
  if (!IsCellNumberValid(cell)) return false;
  std::lock_guard channel(m_channelLock);
  PauseWhileOpen(kBeforeCellTransfer);
  return WriteMemory(CellBlockAddress(kind, cell), BlockLength(kind), data.data());
}

bool CUSBChannel::ReadCellSettings(int cell, CellSettings& settings) {
  if (!IsCellNumberValid(cell)) return false;
  std::lock_guard channel(m_channelLock);
  PauseWhileOpen(kBeforeCellTransfer);
  Block reply{};
  const bool done = ReadMemory(CellSettingsAddress(cell), 64, reply);
  std::copy_n(reply.begin(), settings.size(), settings.begin());
  return done;
}

bool CUSBChannel::LoadCellSettings(int cell) {
  std::lock_guard channel(m_channelLock);
  const std::optional<CellSettings> settings =
      ReadInStep<CellSettings>([this, cell](CellSettings& read) { return ReadCellSettings(cell, read); });
  if (!settings) return false;
  m_cellSettings = *settings;
  return true;
}

bool CUSBChannel::StoreCellSettings(int cell) {
  if (!IsCellNumberValid(cell)) return false;
  std::lock_guard channel(m_channelLock);
  PauseWhileOpen(kBeforeCellTransfer);
  return WriteMemory(CellSettingsAddress(cell), static_cast<std::uint8_t>(m_cellSettings.size()),
                     m_cellSettings.data());
}

bool CUSBChannel::SetOutput(int byteIndex, std::uint8_t value, Unvouched unvouched) {
  return ChangeOutput(byteIndex, value, std::nullopt, unvouched);
}

bool CUSBChannel::SetOutput(int byteIndex, std::uint8_t value, StepMark runStart) {
  return ChangeOutput(byteIndex, value, runStart, Unvouched::Refuse);
}

bool CUSBChannel::ChangeOutput(int byteIndex, std::uint8_t value, std::optional<StepMark> runStart,
                               Unvouched unvouched) {
  if (byteIndex < 0 || byteIndex >= 64) return false;
  std::lock_guard channel(m_channelLock);
  std::lock_guard hardware(HardwareLock());
  std::optional<Block> outputs = ReadOutputsInStep();
  if (!outputs && unvouched == Unvouched::WriteLastKnown) outputs = m_outputs;
  if (!outputs || (runStart && !InStepSince(*runStart))) return false;
  (*outputs)[static_cast<std::size_t>(byteIndex)] = value;
  m_outputs = outputs;
  return WriteOutputs(*outputs);
}

// The measurement loop changes three outputs every cycle; checking the block it reads against
// the one the link knows vouches for that read, and for the replies before it, without the
// quiet spell a confirmation costs: a reply shifted by a stray report would not match.
std::optional<CUSBChannel::Block> CUSBChannel::ReadOutputsInStep() {
  Block outputs{};
  if (!ReadOutputs(outputs)) return std::nullopt;
  if (outputs != m_outputs && !ConfirmInStep()) return std::nullopt;
  m_outputs = outputs;
  return outputs;
}

bool CUSBChannel::ReadExpansionGroup(std::uint8_t busAddress, int group, ChannelValues& values) {
  // The group mask is one byte: groups from 8 on select nothing.
  const auto mask = static_cast<std::uint8_t>(group >= 0 && group < 8 ? 1u << group : 0u);
  bool selected = false;
  {
    std::lock_guard channel(m_channelLock);
    std::lock_guard hardware(HardwareLock());
    selected = SelectExpansionGroup(busAddress, mask);
  }
  const bool read = ReadChannelValues(values);
  std::lock_guard channel(m_channelLock);
  std::lock_guard hardware(HardwareLock());
  const bool released = SelectExpansionGroup(busAddress, 0);
  return selected && read && released;
}

bool CUSBChannel::LoadFirmwareInfo() {
  std::lock_guard channel(m_channelLock);
  const std::optional<Block> reply = ReadInStep<Block>([this](Block& read) { return ReadFirmwareInfo(read); });
  if (!reply) return false;
  std::copy_n(reply->begin(), m_firmwareInfo.size(), m_firmwareInfo.begin());
  return true;
}

// --- local copies -------------------------------------------------------------------------

GlobalBlock CUSBChannel::GetGlobalBlock() {
  std::lock_guard channel(m_channelLock);
  return m_globalBlock;
}

void CUSBChannel::SetGlobalBlock(const GlobalBlock& block) {
  std::lock_guard channel(m_channelLock);
  m_globalBlock = block;
}

CUSBChannel::ExpansionTable CUSBChannel::GetExpansionTable() {
  std::lock_guard channel(m_channelLock);
  ExpansionTable table;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::uint8_t* bytes = m_expansionTable.data() + i * ExpansionEntry::kSize;
    table[i] = {bytes[0], bytes[1], bytes[2], bytes[3]};
  }
  return table;
}

void CUSBChannel::SetExpansionTable(const ExpansionTable& table) {
  std::lock_guard channel(m_channelLock);
  for (std::size_t i = 0; i < table.size(); ++i) {
    std::uint8_t* bytes = m_expansionTable.data() + i * ExpansionEntry::kSize;
    bytes[0] = table[i].ROW;
    bytes[1] = table[i].COL;
    bytes[2] = table[i].ADDRESS;
    bytes[3] = table[i].CHANNEL;
  }
}

CUSBChannel::CellSettings CUSBChannel::GetCellSettings() {
  std::lock_guard channel(m_channelLock);
  return m_cellSettings;
}

void CUSBChannel::SetCellSettings(const CellSettings& settings) {
  std::lock_guard channel(m_channelLock);
  m_cellSettings = settings;
}

CUSBChannel::FirmwareInfo CUSBChannel::GetFirmwareInfo() {
  std::lock_guard channel(m_channelLock);
  return m_firmwareInfo;
}
