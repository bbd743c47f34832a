#include "device/parameterreads.h"

namespace parameterreads {

std::optional<BridgePages> ReadBridgePages(CUSBChannel& link) {
  static constexpr std::uint8_t kPages[] = {CUSBChannel::PAGE_REFERENCE, CUSBChannel::PAGE_THRESHOLD_HIGH,
                                            CUSBChannel::PAGE_THRESHOLD_LOW, CUSBChannel::PAGE_MASK};
  return link.ReadInStep<BridgePages>([&link](BridgePages& read) {
    for (std::size_t i = 0; i < read.size(); ++i) {
      if (!link.ReadPage(kPages[i], read[i])) return false;
    }
    return true;
  });
}

std::optional<ExpansionCell> ReadExpansionCell(CUSBChannel& link, int cell) {
  return link.ReadInStep<ExpansionCell>([&link, cell](ExpansionCell& read) {
    return link.ReadCellBlock(CellBlockKind::REFERENCE, cell, read.reference) &&
           link.ReadCellBlock(CellBlockKind::THRESHOLD_HIGH, cell, read.high) &&
           link.ReadCellBlock(CellBlockKind::THRESHOLD_LOW, cell, read.low) &&
           link.ReadCellBlock(CellBlockKind::MASK, cell, read.mask) && link.ReadCellSettings(cell, read.settings);
  });
}

}  // namespace parameterreads
