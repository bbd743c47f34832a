#pragma once

#include "platform/virtualendpoint.h"
#include "platform/virtualwireclock.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/un.h>

namespace plat {

// The board end of the virtual bus: owns the socket file of one board and serves every
// connection to it from one thread. Each connection first gets the endpoint's handshake;
// after that each datagram is one report, passed on to the connection's session.
// The wire clocks delay each received report and each reply by the report period.
class VirtualServer {
 public:
  // One report per millisecond in each direction, as a full-speed interrupt endpoint.
  static constexpr std::chrono::nanoseconds kDefaultReportPeriod = std::chrono::milliseconds(1);

  explicit VirtualServer(VirtualEndpoint& endpoint);
  ~VirtualServer();
  VirtualServer(const VirtualServer&) = delete;
  VirtualServer& operator=(const VirtualServer&) = delete;

  // Creates the socket file at `path` (and its directory when missing), replacing a stale
  // socket nobody serves, and starts serving. The file appears only once the socket takes
  // connections, so a host that sees it can open it. False when the socket cannot be created
  // or a live board already serves that path. A running server is stopped first.
  bool Start(const std::string& path);
  // Closes every connection, removes the socket file and joins the thread; returns promptly
  // also while the thread waits out wire time or a reply delay.
  void Stop();
  // Stops serving as a killed board process does: connections reset, the socket file left
  // behind, refusing connections.
  void Abandon();
  // For tests of hosts that see a socket file before it takes connections: from the next
  // Start on, the file appears this long before the server listens. Zero restores the default.
  void SetListenDelay(std::chrono::milliseconds delay) { m_listenDelay = delay; }
  // False after Stop and after the endpoint made the board vanish.
  bool Serving() const { return m_serving.load(); }

  // Wire time per report in each direction; zero switches the timing model off.
  void SetReportPeriod(std::chrono::nanoseconds period);
  std::chrono::nanoseconds ReportPeriod() const { return m_inbound.Period(); }

  // Reports received from and sent to all connections since construction.
  std::uint64_t ReportsReceived() const { return m_received.load(std::memory_order_relaxed); }
  std::uint64_t ReportsSent() const { return m_sent.load(std::memory_order_relaxed); }

 private:
  struct Connection {
    int fd = -1;
    std::unique_ptr<VirtualEndpoint::Session> session;
  };
  using Clock = VirtualWireClock::Clock;

  bool Bind(const std::string& path);
  bool BindAndMoveIntoPlace(const sockaddr_un& address);
  bool ListenLate();
  void Run();
  bool WaitForActivity();
  void AcceptAll();
  bool Drain(std::size_t index);
  bool Answer(std::size_t index, const VirtualEndpoint::Outcome& outcome);
  bool Send(std::size_t index, const Report& report, std::chrono::nanoseconds delay,
            std::size_t size = kReportSize);
  std::optional<Clock::time_point> NextUnaskedReport();
  void SendUnaskedReports();
  bool WaitUntil(Clock::time_point deadline);
  void CloseConnection(std::size_t index);
  void RemoveClosedConnections();
  void Shutdown();

  VirtualEndpoint& m_endpoint;
  std::string m_path;
  int m_listenFd = -1;
  int m_stopFd = -1;
  std::thread m_thread;
  std::atomic<bool> m_serving{false};
  std::atomic<std::uint64_t> m_received{0};
  std::atomic<std::uint64_t> m_sent{0};
  std::chrono::milliseconds m_listenDelay{};
  std::atomic<bool> m_keepFile{false};  // set by Abandon while the thread may be shutting down

  // Owned by the serving thread.
  VirtualWireClock m_outbound{kDefaultReportPeriod};  // host to board
  VirtualWireClock m_inbound{kDefaultReportPeriod};   // board to host
  std::vector<Connection> m_connections;
  std::vector<pollfd> m_pollFds;
  Clock::time_point m_readyFloor{};  // no report read now can have arrived before this
  Report m_report{};
  Report m_reply{};
  Report m_unsolicited{};
  std::optional<Clock::time_point> m_nextUnasked;  // while the endpoint sends reports of its own
};

}  // namespace plat
