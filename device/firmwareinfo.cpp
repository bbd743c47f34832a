#include "device/firmwareinfo.h"

namespace firmwareinfo {

std::uint16_t U16At(const CUSBChannel::FirmwareInfo& info, std::size_t offset) {
  return static_cast<std::uint16_t>(info[offset] | (info[offset + 1] << 8));
}

QString NibblesText(std::uint16_t word) {
  return QStringLiteral("%1.%2.%3.%4")
      .arg((word >> 12) & 0xF, 0, 16)
      .arg((word >> 8) & 0xF, 0, 16)
      .arg((word >> 4) & 0xF, 0, 16)
      .arg(word & 0xF, 0, 16);
}

QString VersionText(const CUSBChannel::FirmwareInfo& info) { return NibblesText(U16At(info, kVersionOffset)); }

}  // namespace firmwareinfo
