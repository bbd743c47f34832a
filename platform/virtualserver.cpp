#include "platform/virtualserver.h"

#include "platform/virtualsocket.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {
namespace {

constexpr int kBacklog = 16;
// On a virtual machine a wake-up from poll comes tens to hundreds of microseconds late, which
// would show in every exchange: after each report the next one is awaited this long without
// sleeping, and a planned wire time is reached by spinning through its last stretch.
constexpr std::chrono::microseconds kNextReportSpin{150};
constexpr std::chrono::microseconds kWakeEarly{400};
constexpr short kReadable = POLLIN | POLLHUP | POLLERR;

int NewSocket() { return socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

bool BindTo(int fd, const sockaddr_un& address) {
  return bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool IsServed(const sockaddr_un& address) {
  const int probe = NewSocket();
  const bool accepted = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(probe);
  return accepted;
}

// Beside the board's socket, under a name the bus does not list.
std::string TemporaryPathFor(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path target(path);
  return (target.parent_path() / ("." + target.filename().string() + "." + std::to_string(getpid()) + "-" +
                                  std::to_string(counter.fetch_add(1))))
      .string();
}

timespec ToTimespec(std::chrono::nanoseconds span) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
  return {static_cast<time_t>(seconds.count()), static_cast<long>((span - seconds).count())};
}

bool SendDatagram(int fd, const void* data, std::size_t size) {
  return send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(size);
}

}  // namespace

VirtualServer::VirtualServer(VirtualEndpoint& endpoint) : m_endpoint(endpoint) {}

VirtualServer::~VirtualServer() { Stop(); }

void VirtualServer::SetReportPeriod(std::chrono::nanoseconds period) {
  m_outbound.SetPeriod(period);
  m_inbound.SetPeriod(period);
}

bool VirtualServer::Start(const std::string& path) {
  Stop();
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  if (!Bind(path)) return false;
  m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_stopFd < 0) {
    Shutdown();
    return false;
  }
  m_serving = true;
  m_thread = std::thread(&VirtualServer::Run, this);
  return true;
}

bool VirtualServer::Bind(const std::string& path) {
  sockaddr_un address;
  if (!MakeUnixAddress(path, address)) return false;
  m_listenFd = NewSocket();
  if (m_listenFd < 0) return false;
  m_path = path;
  m_keepFile = false;
  if (BindAndMoveIntoPlace(address)) return true;
  Shutdown();
  return false;
}

// The socket listens under a temporary name and is then renamed over the board's name, which
// also replaces the file of a board process that died. With a listen delay it is put in place
// before it listens, as a board would whose interface is listed before it can be opened.
bool VirtualServer::BindAndMoveIntoPlace(const sockaddr_un& address) {
  const std::string temporary = TemporaryPathFor(m_path);
  sockaddr_un staging;
  if (!MakeUnixAddress(temporary, staging)) {
    m_path.clear();
    return false;
  }
  const bool ready =
      BindTo(m_listenFd, staging) && (m_listenDelay.count() > 0 || listen(m_listenFd, kBacklog) == 0);
  const bool placed = ready && !IsServed(address) && rename(temporary.c_str(), m_path.c_str()) == 0;
  if (!placed) {
    unlink(temporary.c_str());
    m_path.clear();  // the name belongs to a live board, or was never ours
  }
  return placed;
}

// For the listen delay: waits, unless a stop comes first, then listens. False on a stop.
bool VirtualServer::ListenLate() {
  pollfd stop{m_stopFd, POLLIN, 0};
  const timespec delay = ToTimespec(m_listenDelay);
  if (ppoll(&stop, 1, &delay, nullptr) > 0) return false;
  return listen(m_listenFd, kBacklog) == 0;
}

void VirtualServer::Stop() {
  if (m_thread.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_stopFd, &one, sizeof one);
    m_thread.join();
  }
  if (m_stopFd >= 0) close(m_stopFd);
  m_stopFd = -1;
}

void VirtualServer::Abandon() {
  m_keepFile = true;
  Stop();
}

void VirtualServer::Run() {
  // Wake-ups within a microsecond keep the wire clock exact.
  prctl(PR_SET_TIMERSLACK, 1UL);
  if (m_listenDelay.count() > 0 && !ListenLate()) {
    Shutdown();
    return;
  }
  while (WaitForActivity()) {
    m_readyFloor = Clock::now();
    const std::size_t polled = m_pollFds.size();
    if (m_pollFds[1].revents & POLLIN) AcceptAll();
    bool running = true;
    for (std::size_t i = 2; running && i < polled; ++i) {
      if (m_pollFds[i].revents & kReadable) running = Drain(i - 2);
    }
    if (!running) break;
    RemoveClosedConnections();
  }
  Shutdown();
}

bool VirtualServer::WaitForActivity() {
  m_pollFds.clear();
  m_pollFds.push_back({m_stopFd, POLLIN, 0});
  m_pollFds.push_back({m_listenFd, POLLIN, 0});
  for (const Connection& connection : m_connections) m_pollFds.push_back({connection.fd, POLLIN, 0});
  for (;;) {
    const std::optional<Clock::time_point> unasked = NextUnaskedReport();
    const auto wait = unasked ? std::max(*unasked - Clock::now(), std::chrono::nanoseconds::zero())
                              : std::chrono::nanoseconds::zero();
    const timespec timeout = ToTimespec(wait);
    const int ready = ppoll(m_pollFds.data(), m_pollFds.size(), unasked ? &timeout : nullptr, nullptr);
    if (ready >= 0 && unasked && Clock::now() >= *unasked) SendUnaskedReports();
    if (ready > 0) return !(m_pollFds[0].revents & POLLIN);
    if (ready < 0 && errno != EINTR) return false;
  }
}

// The next time a report of the board's own is due, while the board sends them.
std::optional<VirtualServer::Clock::time_point> VirtualServer::NextUnaskedReport() {
  const std::chrono::nanoseconds period = m_endpoint.UnaskedPeriod();
  if (period.count() <= 0) {
    m_nextUnasked.reset();
    return std::nullopt;
  }
  if (!m_nextUnasked) m_nextUnasked = Clock::now() + period;
  return m_nextUnasked;
}

void VirtualServer::SendUnaskedReports() {
  m_unsolicited.fill(0x5A);
  m_unsolicited[0] = 0;
  for (const Connection& connection : m_connections) {
    if (connection.fd >= 0 && SendDatagram(connection.fd, m_unsolicited.data(), m_unsolicited.size())) {
      m_sent.fetch_add(1, std::memory_order_relaxed);
    }
  }
  m_nextUnasked.reset();
}

void VirtualServer::AcceptAll() {
  for (;;) {
    const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    const std::optional<VirtualHandshake> identity = m_endpoint.Handshake();
    const std::vector<std::uint8_t> handshake = identity ? identity->Encode() : std::vector<std::uint8_t>{};
    if (identity && !SendDatagram(fd, handshake.data(), handshake.size())) {
      close(fd);
      continue;
    }
    m_connections.push_back({fd, m_endpoint.OpenSession()});
  }
}

// Serves every report queued on one connection; false when the server must end.
bool VirtualServer::Drain(std::size_t index) {
  auto spinUntil = Clock::now() + kNextReportSpin;
  bool spun = false;
  for (;;) {
    Connection& connection = m_connections[index];
    const ssize_t size = recv(connection.fd, m_report.data(), m_report.size(), MSG_DONTWAIT | MSG_TRUNC);
    if (size < 0 && errno == EINTR) continue;
    if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (Clock::now() >= spinUntil) return true;
      spun = true;
      continue;
    }
    // A report caught while spinning was ready when it arrived, not when the server woke.
    if (spun) m_readyFloor = Clock::now();
    spun = false;
    if (size <= 0) {
      CloseConnection(index);
      return true;
    }
    if (size != static_cast<ssize_t>(m_report.size())) continue;  // not a report
    m_received.fetch_add(1, std::memory_order_relaxed);
    if (m_outbound.Period().count() > 0 && !WaitUntil(m_outbound.Book(m_readyFloor))) return false;
    const VirtualEndpoint::Outcome outcome = m_connections[index].session->OnReport(m_report, m_reply);
    if (outcome.vanish) return false;
    if (outcome.reply && !Answer(index, outcome)) return false;
    spinUntil = Clock::now() + kNextReportSpin;
  }
}

// The reply, with whatever extra reports the board's faults add around it.
bool VirtualServer::Answer(std::size_t index, const VirtualEndpoint::Outcome& outcome) {
  auto replyDelay = outcome.replyDelay;
  if (outcome.unsolicitedFirst) {
    m_unsolicited.fill(0x5A);
    m_unsolicited[0] = 0;
    if (!Send(index, m_unsolicited, outcome.replyDelay)) return false;
    if (outcome.unsolicitedLead.count() > 0) replyDelay = outcome.unsolicitedLead;
  }
  if (!Send(index, m_reply, replyDelay, outcome.replySize)) return false;
  return !outcome.duplicate || Send(index, m_reply, {});
}

bool VirtualServer::Send(std::size_t index, const Report& report, std::chrono::nanoseconds delay, std::size_t size) {
  if (delay.count() > 0 || m_inbound.Period().count() > 0) {
    if (!WaitUntil(m_inbound.Book(Clock::now() + delay))) return false;
  }
  if (m_connections[index].fd < 0) return true;
  // Counted first, so a host that has read the reply also sees it counted.
  m_sent.fetch_add(1, std::memory_order_relaxed);
  if (!SendDatagram(m_connections[index].fd, report.data(), std::min(size, report.size()))) {
    m_sent.fetch_sub(1, std::memory_order_relaxed);
    // A host that stopped reading loses the reply, as on a real endpoint.
    if (errno != EAGAIN && errno != EWOULDBLOCK) CloseConnection(index);
  }
  m_readyFloor = Clock::now();
  return true;
}

// Sleeps until `deadline`, still taking new connections; false when asked to stop.
bool VirtualServer::WaitUntil(Clock::time_point deadline) {
  for (;;) {
    const auto left = deadline - Clock::now();
    if (left.count() <= 0) return true;
    if (left < kWakeEarly) continue;
    pollfd fds[2] = {{m_stopFd, POLLIN, 0}, {m_listenFd, POLLIN, 0}};
    const timespec timeout = ToTimespec(left - kWakeEarly);
    if (ppoll(fds, 2, &timeout, nullptr) > 0) {
      if (fds[0].revents & POLLIN) return false;
      if (fds[1].revents & POLLIN) AcceptAll();
    }
  }
}

void VirtualServer::CloseConnection(std::size_t index) {
  Connection& connection = m_connections[index];
  if (connection.fd >= 0) close(connection.fd);
  connection.fd = -1;
}

void VirtualServer::RemoveClosedConnections() {
  std::erase_if(m_connections, [](const Connection& connection) { return connection.fd < 0; });
}

// Removing the file first means no host can connect to a board that is going away.
void VirtualServer::Shutdown() {
  m_serving = false;
  if (!m_path.empty() && !m_keepFile) unlink(m_path.c_str());
  m_path.clear();
  if (m_listenFd >= 0) close(m_listenFd);
  m_listenFd = -1;
  for (std::size_t i = 0; i < m_connections.size(); ++i) CloseConnection(i);
  m_connections.clear();
}

}  // namespace plat
