#include "device/usbhardware.h"

#include <algorithm>
#include <cstring>

namespace {

using std::chrono::milliseconds;

// The shortest quiet spell that vouches for the replies before it: a reply that was shifted
// by one is followed by the real one within about one exchange's time; a board that slips a
// report of its own in front of a reply has been seen to send the reply 5 ms later.
constexpr milliseconds kMinSettleTime{10};

// Narrows UTF-16 units to bytes: units from 0x100 on become '?', a zero unit ends the text.
std::string Narrow(const std::u16string& wide) {
  std::string narrow;
  for (char16_t unit : wide) {
    if (unit == 0) break;
    narrow.push_back(unit < 0x100 ? static_cast<char>(unit) : '?');
  }
  return narrow;
}

// The expected strings live in 255-byte zero-filled buffers, so at most 254 characters count.
std::string Expected(const char* text) {
  std::string copy(text);
  if (copy.size() > 254) copy.resize(254);
  return copy;
}

milliseconds Ceil(CUSBHardWare::Clock::duration span) {
  return std::max(milliseconds::zero(), std::chrono::ceil<milliseconds>(span));
}

}  // namespace

CUSBHardWare::CUSBHardWare(plat::HidBus& bus) : m_bus(bus) {}

CUSBHardWare::~CUSBHardWare() = default;

int CUSBHardWare::FindHidDevice(std::uint16_t vendorId, const char* manufacturer,
                                std::uint16_t productId, const char* product,
                                std::unique_ptr<plat::HidDevice>& handle, std::string* path) {
  std::vector<Unopenable> unopenable;
  const int result = Find(vendorId, manufacturer, productId, product, handle, path, unopenable);
  std::lock_guard hardware(m_hardwareLock);
  m_unopenable = std::move(unopenable);
  return result;
}

CUSBHardWare::Search CUSBHardWare::SearchBridgeBoard() {
  Search found;
  Find(kBridgeVendorId, kBridgeManufacturer, kBridgeProductId, kBridgeProduct, found.handle, &found.path,
       found.unopenable);
  return found;
}

// Every listed interface is prepared for opening at once, and released again afterwards.
int CUSBHardWare::Find(std::uint16_t vendorId, const char* manufacturer, std::uint16_t productId,
                       const char* product, std::unique_ptr<plat::HidDevice>& handle, std::string* path,
                       std::vector<Unopenable>& unopenable) {
  const std::vector<plat::HidInterface> listed = m_bus.Enumerate();
  m_bus.PrepareOpen(listed);
  const int result = FindAmong(listed, vendorId, manufacturer, productId, product, handle, path, unopenable);
  m_bus.PrepareOpen({});
  return result;
}

int CUSBHardWare::FindAmong(const std::vector<plat::HidInterface>& listed, std::uint16_t vendorId,
                            const char* manufacturer, std::uint16_t productId, const char* product,
                            std::unique_ptr<plat::HidDevice>& handle, std::string* path,
                            std::vector<Unopenable>& unopenable) {
  handle.reset();
  unopenable.clear();
  int result = kNotFound;
  for (const plat::HidInterface& candidate : listed) {
    std::string why;
    std::unique_ptr<plat::HidDevice> device = m_bus.Open(candidate.path, &why);
    if (!device) {
      if (candidate.vendorId == vendorId && candidate.productId == productId) {
        unopenable.push_back({m_bus.DevicePath(candidate.path), why});
      }
      continue;
    }
    std::uint16_t foundVendor = 0;
    std::uint16_t foundProduct = 0;
    if (!device->GetAttributes(foundVendor, foundProduct) || foundVendor != vendorId ||
        foundProduct != productId) {
      continue;
    }
    result = kNotFound;
    bool matches = manufacturer == nullptr || product == nullptr;
    if (!matches) {
      std::u16string text;
      if (!device->GetManufacturerString(text)) {
        result = kStringUnreadable;
        continue;
      }
      if (Narrow(text) != Expected(manufacturer)) continue;
      if (!device->GetProductString(text)) {
        result = kStringUnreadable;
        continue;
      }
      matches = Narrow(text) == Expected(product);
    }
    if (matches) {
      handle = std::move(device);
      if (path != nullptr) *path = candidate.path;
      unopenable.clear();
      return kFound;
    }
  }
  return result;
}

bool CUSBHardWare::ReplaceHandle(Search found) {
  std::lock_guard hardware(m_hardwareLock);
  m_handle.reset();
  m_path.clear();
  m_owedUntil.reset();
  m_unresponsive = false;
  m_lostReported = false;
  m_unopenable = std::move(found.unopenable);
  if (m_closed) return true;
  m_handle = std::move(found.handle);
  m_path = std::move(found.path);
  return !m_handle;
}

bool CUSBHardWare::IsOpen() const { return m_handle != nullptr; }

std::vector<CUSBHardWare::Unopenable> CUSBHardWare::UnopenableBoards() {
  std::lock_guard hardware(m_hardwareLock);
  return m_unopenable;
}

bool CUSBHardWare::IsBoardPresent() {
  std::lock_guard hardware(m_hardwareLock);
  if (!m_handle || !m_handle->IsConnected()) return false;
  const std::vector<plat::HidInterface> present = m_bus.Enumerate();
  return std::any_of(present.begin(), present.end(),
                     [this](const plat::HidInterface& found) { return found.path == m_path; });
}

bool CUSBHardWare::WriteReport(const plat::Report& report) {
  return m_handle && m_handle->WriteReport(report);
}

plat::ReadResult CUSBHardWare::ReadReport() {
  const plat::ReadResult read = m_handle ? m_handle->ReadReport(m_receive, ReplyBound()) : plat::ReadResult(false);
  if (read) {
    m_receive[0] = 0;
  } else {
    m_receive.fill(0);
  }
  return read;
}

bool CUSBHardWare::Transact(std::span<const plat::Report> requests, bool expectsReply, bool writesData) {
  std::lock_guard hardware(m_hardwareLock);
  if (!m_handle || !Settle(writesData)) return Fail();
  for (const plat::Report& request : requests) {
    if (!WriteReport(request)) return Fail();
  }
  if (!expectsReply) return true;
  const Clock::time_point sentAt = Clock::now();
  const plat::ReadResult reply = ReadReport();
  if (reply.IsMalformed()) {
    // The board answered, though not with a report: nothing is owed, the exchange failed.
    m_unresponsive = false;
    return Fail();
  }
  if (!reply) {
    // Given up for lost only when even a very late board would have answered by then.
    m_owedUntil = sentAt + 2 * milliseconds(m_readTimeoutMs.load(std::memory_order_relaxed));
    return Fail();
  }
  NoteLatency(Clock::now() - sentAt);
  m_unresponsive = false;
  // Two reports where one was asked for: which of them answers this command cannot be told.
  plat::Report second;
  if (m_handle->ReadReport(second, milliseconds::zero()).Arrived()) {
    bool unasked = false;
    DrainQueued(unasked);
    m_receive.fill(0);
    return Fail();
  }
  return true;
}

bool CUSBHardWare::ConfirmInStep() {
  std::lock_guard hardware(m_hardwareLock);
  if (!m_handle) return Fail();
  bool unasked = false;
  const Clock::time_point quietUntil = Clock::now() + SettleTime();
  for (Clock::time_point now = Clock::now(); now < quietUntil; now = Clock::now()) {
    plat::Report stray;
    if (m_handle->ReadReport(stray, Ceil(quietUntil - now)).Arrived()) {
      TakeStrayReport(unasked);
    } else if (!m_handle->IsConnected()) {
      return Fail();
    }
  }
  return !unasked;
}

void CUSBHardWare::SetReadTimeout(std::chrono::milliseconds timeout) {
  m_readTimeoutMs.store(timeout.count(), std::memory_order_relaxed);
}

void CUSBHardWare::SetLostHandler(std::function<void()> handler) {
  std::lock_guard hardware(m_hardwareLock);
  m_onLost = std::move(handler);
}

void CUSBHardWare::InsistOnSending() {
  std::lock_guard hardware(m_hardwareLock);
  m_insisting = true;
}

void CUSBHardWare::Close() {
  std::lock_guard hardware(m_hardwareLock);
  m_closed = true;
  m_handle.reset();
  m_path.clear();
}

bool CUSBHardWare::Fail() {
  m_failures.fetch_add(1, std::memory_order_relaxed);
  CheckLost();
  return false;
}

bool CUSBHardWare::Settle(bool writesData) {
  bool unasked = false;
  DrainQueued(unasked);
  if (m_insisting) {
    m_owedUntil.reset();
    return true;
  }
  if (!WaitForOwedReply(unasked)) return false;
  return !(unasked && writesData);
}

// A report that nobody waits for pays the reply that is owed; without one it came unasked.
void CUSBHardWare::TakeStrayReport(bool& unasked) {
  if (m_owedUntil) {
    m_owedUntil.reset();
    m_unresponsive = false;
    return;
  }
  unasked = true;
  m_failures.fetch_add(1, std::memory_order_relaxed);
}

void CUSBHardWare::DrainQueued(bool& unasked) {
  plat::Report stray;
  while (m_handle->ReadReport(stray, milliseconds::zero()).Arrived()) TakeStrayReport(unasked);
}

// Waits briefly for a reply that is still owed; false when it neither came nor was given up.
bool CUSBHardWare::WaitForOwedReply(bool& unasked) {
  const Clock::time_point giveUpWaiting = Clock::now() + kFailFastBound;
  while (m_owedUntil) {
    const Clock::time_point now = Clock::now();
    if (now >= *m_owedUntil) {
      m_owedUntil.reset();
      m_unresponsive = true;
      return true;
    }
    if (now >= giveUpWaiting) return false;
    plat::Report stray;
    if (m_handle->ReadReport(stray, Ceil(std::min(giveUpWaiting, *m_owedUntil) - now)).Arrived()) {
      TakeStrayReport(unasked);
      DrainQueued(unasked);
    } else if (!m_handle->IsConnected()) {
      return false;
    }
  }
  return true;
}

std::chrono::milliseconds CUSBHardWare::ReplyBound() const {
  const milliseconds timeout(m_readTimeoutMs.load(std::memory_order_relaxed));
  return m_unresponsive || m_insisting ? std::min(timeout, kFailFastBound) : timeout;
}

std::chrono::milliseconds CUSBHardWare::SettleTime() const {
  return std::clamp(Ceil(2 * m_latency) + milliseconds(2), kMinSettleTime, kFailFastBound);
}

void CUSBHardWare::NoteLatency(Clock::duration latency) { m_latency += (latency - m_latency) / 8; }

void CUSBHardWare::CheckLost() {
  if (!m_handle || m_lostReported || m_handle->IsConnected()) return;
  m_lostReported = true;
  if (m_onLost) m_onLost();
}
