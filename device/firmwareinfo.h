#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

#include "device/usbchannel.h"

// The fields of the firmware information block, as the information dialog shows them and the
// test records keep them. Pure functions: callable from any thread.
namespace firmwareinfo {

inline constexpr std::size_t kVersionOffset = 1;
inline constexpr std::size_t kDateOffset = 3;
inline constexpr std::size_t kBootloaderOffset = 7;

std::uint16_t U16At(const CUSBChannel::FirmwareInfo& info, std::size_t offset);
// "1.2.3.4" for 0x1234: the four nibbles, most significant first, in lower-case hexadecimal.
QString NibblesText(std::uint16_t word);
// The firmware version as NibblesText shows it.
QString VersionText(const CUSBChannel::FirmwareInfo& info);

}  // namespace firmwareinfo
