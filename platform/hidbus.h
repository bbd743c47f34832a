#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// Every HID report in either direction is 65 bytes: byte 0 is the report id (0x00),
// bytes 1..64 the payload.
inline constexpr std::size_t kReportSize = 65;
using Report = std::array<std::uint8_t, kReportSize>;

// One present HID interface as an enumeration lists it.
struct HidInterface {
  std::string path;  // unique within the bus that listed it
  // The USB identifiers, when the bus knows them without opening the interface.
  std::optional<std::uint16_t> vendorId;
  std::optional<std::uint16_t> productId;
};

// What a read found: a report, something that is not one report (the device answered, but
// with a datagram of another size, an empty one included), or nothing in time. Tests as true
// for a report only.
class ReadResult {
 public:
  constexpr ReadResult(bool received) : m_kind(received ? Kind::Report : Kind::Nothing) {}
  static constexpr ReadResult Malformed() { return ReadResult(Kind::Malformed); }
  constexpr explicit operator bool() const { return m_kind == Kind::Report; }
  constexpr bool IsMalformed() const { return m_kind == Kind::Malformed; }
  // Something came, well formed or not.
  constexpr bool Arrived() const { return m_kind != Kind::Nothing; }

 private:
  enum class Kind : std::uint8_t { Nothing, Report, Malformed };
  constexpr explicit ReadResult(Kind kind) : m_kind(kind) {}
  Kind m_kind;
};

// An opened HID interface.
class HidDevice {
 public:
  virtual ~HidDevice() = default;

  // The interface's USB identifiers; false when they cannot be read.
  virtual bool GetAttributes(std::uint16_t& vendorId, std::uint16_t& productId) = 0;
  // The interface's strings in UTF-16 code units; false when the device does not deliver them.
  virtual bool GetManufacturerString(std::u16string& text) = 0;
  virtual bool GetProductString(std::u16string& text) = 0;

  // Sends one output report; false when it could not be delivered.
  virtual bool WriteReport(const Report& report) = 0;
  // Receives the next input report, waiting at most `timeout` (zero: only one already queued);
  // false on failure, time-out or a malformed report, in which case `report` is left
  // unspecified.
  virtual ReadResult ReadReport(Report& report, std::chrono::milliseconds timeout) = 0;
  // False once the interface is known to be gone (unplugged, its connection reset); looks
  // without taking any report.
  virtual bool IsConnected() = 0;
};

// A source of HID interfaces: real ones through hidapi, emulated ones on the virtual bus.
class HidBus {
 public:
  virtual ~HidBus() = default;

  // The present interfaces in enumeration order.
  virtual std::vector<HidInterface> Enumerate() = 0;
  // The path as the operator knows it (a bus that tags the paths it lists gives the untagged one).
  virtual std::string DevicePath(const std::string& path) const { return path; }
  // Opens an interface by the path Enumerate gave; null when it cannot be opened, with the
  // reason in `why` when given.
  virtual std::unique_ptr<HidDevice> Open(const std::string& path, std::string* why = nullptr) = 0;
  // Called before a search opens interfaces of `listed` one after another. A bus whose
  // interfaces may be slow to answer starts opening all of them at once here, so that no Open
  // waits for a slow interface after another; what Open does not take is released by the next
  // call (an empty list releases everything).
  virtual void PrepareOpen(const std::vector<HidInterface>& listed) { (void)listed; }
};

}  // namespace plat
