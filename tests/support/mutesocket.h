#pragma once

#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A socket in a board directory that takes connections but never greets, as a board process
// that hangs before its handshake; removed with the test.
class MuteSocket {
 public:
  explicit MuteSocket(const std::string& path) : m_fd(socket(AF_UNIX, SOCK_SEQPACKET, 0)), m_path(path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    m_bound = bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(m_fd, 16) == 0;
  }
  ~MuteSocket() {
    close(m_fd);
    unlink(m_path.c_str());
  }
  MuteSocket(const MuteSocket&) = delete;
  MuteSocket& operator=(const MuteSocket&) = delete;

  bool Bound() const { return m_bound; }

 private:
  int m_fd;
  std::string m_path;
  bool m_bound = false;
};
