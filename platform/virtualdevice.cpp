#include "platform/virtualdevice.h"

#include "platform/virtualsocket.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

// A board that answered within this time is waited for without sleeping: on a virtual machine
// a wake-up from poll costs more than the whole exchange.
constexpr std::chrono::microseconds kSpinWindow{100};

// A board that accepts no report for this long is treated as gone for this write.
constexpr std::chrono::milliseconds kWriteBound{1000};

bool ConnectTo(int fd, const std::string& path) {
  sockaddr_un address;
  if (!MakeUnixAddress(path, address)) return false;
  // Non-blocking: a full backlog (a board process that is stopped) fails at once.
  return connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

std::optional<VirtualHandshake> ReceiveHandshake(int fd, Clock::time_point deadline) {
  const short events = WaitForEvents(fd, POLLIN, deadline);
  if (!(events & POLLIN)) return std::nullopt;
  std::array<std::uint8_t, kVirtualDatagramLimit> buffer;
  const ssize_t size = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
  if (size <= 0) return std::nullopt;
  return VirtualHandshake::Decode(std::span(buffer.data(), static_cast<std::size_t>(size)));
}

bool IsPeerGone(int error) { return error == EPIPE || error == ECONNRESET || error == ENOTCONN; }

}  // namespace

VirtualDevice::VirtualDevice(int fd, VirtualHandshake identity) : m_fd(fd), m_identity(std::move(identity)) {}

VirtualDevice::~VirtualDevice() { close(m_fd); }

std::unique_ptr<VirtualDevice> VirtualDevice::Connect(const std::string& path, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  const int fd = ConnectSocket(path);
  return fd < 0 ? nullptr : Greet(fd, deadline);
}

int VirtualDevice::ConnectSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0 || ConnectTo(fd, path)) return fd;
  close(fd);
  return -1;
}

std::unique_ptr<VirtualDevice> VirtualDevice::Greet(int fd, Clock::time_point deadline) {
  std::optional<VirtualHandshake> identity = ReceiveHandshake(fd, deadline);
  if (!identity) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<VirtualDevice>(fd, std::move(*identity));
}

bool VirtualDevice::GetAttributes(std::uint16_t& vendorId, std::uint16_t& productId) {
  vendorId = m_identity.vendorId;
  productId = m_identity.productId;
  return true;
}

bool VirtualDevice::GetManufacturerString(std::u16string& text) {
  if (!m_identity.manufacturer) return false;
  text = *m_identity.manufacturer;
  return true;
}

bool VirtualDevice::GetProductString(std::u16string& text) {
  if (!m_identity.product) return false;
  text = *m_identity.product;
  return true;
}

bool VirtualDevice::WriteReport(const Report& report) {
  const auto deadline = Clock::now() + kWriteBound;
  while (!m_gone) {
    const ssize_t sent = send(m_fd, report.data(), report.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent == static_cast<ssize_t>(report.size())) return true;
    if (sent >= 0 || IsPeerGone(errno)) {
      m_gone = true;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      const short events = WaitForEvents(m_fd, POLLOUT, deadline);
      if (events & (POLLHUP | POLLERR)) m_gone = true;
      if (!(events & POLLOUT)) return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return false;
}

ReadResult VirtualDevice::ReadReport(Report& report, std::chrono::milliseconds timeout) {
  const auto start = Clock::now();
  const auto deadline = start + timeout;
  const auto spinUntil = m_answersQuickly ? std::min(start + kSpinWindow, deadline) : start;
  while (!m_gone) {
    // MSG_TRUNC reports the datagram's real size, so an oversized one is recognised.
    const ssize_t size = recv(m_fd, report.data(), report.size(), MSG_DONTWAIT | MSG_TRUNC);
    if (size == static_cast<ssize_t>(report.size())) {
      m_answersQuickly = Clock::now() - start < kSpinWindow;
      return true;
    }
    if (size > 0) return ReadResult::Malformed();
    // A sequenced-packet socket reads 0 bytes both for an empty datagram and at the end of
    // the connection; only the hang-up tells the two apart.
    if (size == 0 && !PeerHasClosed()) return ReadResult::Malformed();
    if (size == 0 || IsPeerGone(errno)) {
      m_gone = true;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (timeout.count() <= 0) return false;  // a look at the queue tells nothing of the pace
      if (Clock::now() < spinUntil) continue;
      m_answersQuickly = false;
      // POLLHUP with data still queued is served by the next recv; without data it ends there.
      if (!WaitForEvents(m_fd, POLLIN, deadline)) return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return false;
}

bool VirtualDevice::PeerHasClosed() {
  pollfd entry{m_fd, POLLRDHUP, 0};
  return poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

bool VirtualDevice::IsConnected() {
  if (m_gone) return false;
  pollfd entry{m_fd, 0, 0};
  if (poll(&entry, 1, 0) > 0 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    // Replies still queued are not lost by saying so: the board has gone either way.
    m_gone = true;
  }
  return !m_gone;
}

}  // namespace plat
