#pragma once

#include "platform/hidbus.h"

#include <map>
#include <mutex>

namespace plat {

// Emulated boards, each a Unix-domain SOCK_SEQPACKET socket file "<name>.sock" in one board
// directory. Listing the directory enumerates (sorted by file name), connecting opens; the
// board answers a connection with a VirtualHandshake, then every datagram is one report.
class VirtualBus final : public HidBus {
 public:
  // How long Open waits for a board's handshake.
  static constexpr std::chrono::milliseconds kHandshakeTimeout{1000};
  // The file name suffix of a board socket.
  static constexpr const char* kSocketSuffix = ".sock";

  explicit VirtualBus(std::string directory = DefaultDirectory());

  // $XDG_RUNTIME_DIR/varnostellion-boards, or /tmp/varnostellion-boards-<uid> without it.
  static std::string DefaultDirectory();
  // Creates the default directory, open to its owner only, when it is missing. Under /tmp
  // anybody could have made it first: a directory (or anything else at that name) that is not
  // the user's own, or that others may enter, is refused. Empty when the directory may be
  // used, else why not.
  static std::string PrepareDefaultDirectory();
  // The socket path of the board called `name` in `directory`.
  static std::string SocketPath(const std::string& directory, const std::string& name);

  const std::string& Directory() const { return m_directory; }

  // Never connects, so a socket whose board has gone costs nothing here; Open skips it.
  std::vector<HidInterface> Enumerate() override;
  // Waits for the board's handshake until the timeout, counted for a prepared socket from
  // its preparation.
  std::unique_ptr<HidDevice> Open(const std::string& path, std::string* why = nullptr) override;
  // Connects to every listed socket at once: each board greets while the search looks at the
  // ones before it, so sockets that never greet cost one timeout together, not one each.
  void PrepareOpen(const std::vector<HidInterface>& listed) override;

  ~VirtualBus() override;

 private:
  struct Prepared {
    int fd;
    std::chrono::steady_clock::time_point deadline;
  };
  void ReleasePrepared();

  std::string m_directory;
  std::mutex m_preparedLock;
  std::map<std::string, Prepared> m_prepared;  // connected, not yet greeted; under m_preparedLock
};

}  // namespace plat
