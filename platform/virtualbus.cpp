#include "platform/virtualbus.h"

#include "platform/virtualdevice.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

bool IsBoardSocket(const std::filesystem::directory_entry& entry) {
  std::error_code error;
  return entry.path().extension() == VirtualBus::kSocketSuffix && entry.is_socket(error);
}

}  // namespace

VirtualBus::VirtualBus(std::string directory) : m_directory(std::move(directory)) {}

std::string VirtualBus::DefaultDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::string(runtime) + "/varnostellion-boards";
  return "/tmp/varnostellion-boards-" + std::to_string(getuid());
}

std::string VirtualBus::PrepareDefaultDirectory() {
  const std::string directory = DefaultDirectory();
  if (mkdir(directory.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
    return "cannot create the board directory " + directory + ": " + std::strerror(errno);
  }
  struct stat status {};
  if (lstat(directory.c_str(), &status) != 0) return "cannot inspect the board directory " + directory;
  if (!S_ISDIR(status.st_mode) || status.st_uid != getuid() || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return "the board directory " + directory + " is not private (owner uid " + std::to_string(status.st_uid) +
           ", mode " + mode + ", expected a directory of uid " + std::to_string(getuid()) +
           " that only its owner may use); remove it or give another one with --board-dir";
  }
  return {};
}

std::string VirtualBus::SocketPath(const std::string& directory, const std::string& name) {
  return (std::filesystem::path(directory) / (name + kSocketSuffix)).string();
}

std::vector<HidInterface> VirtualBus::Enumerate() {
  std::vector<HidInterface> found;
  std::error_code error;
  // The non-throwing walk: a board may unplug while the directory is listed.
  for (std::filesystem::directory_iterator it(m_directory, error), end; !error && it != end; it.increment(error)) {
    if (IsBoardSocket(*it)) found.push_back({it->path().string(), std::nullopt, std::nullopt});  // a socket carries no USB ids
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  return found;
}

VirtualBus::~VirtualBus() { ReleasePrepared(); }

std::unique_ptr<HidDevice> VirtualBus::Open(const std::string& path, std::string* why) {
  std::optional<Prepared> prepared;
  {
    std::lock_guard lock(m_preparedLock);
    if (const auto found = m_prepared.find(path); found != m_prepared.end()) {
      prepared = found->second;
      m_prepared.erase(found);
    }
  }
  std::unique_ptr<HidDevice> device = prepared ? VirtualDevice::Greet(prepared->fd, prepared->deadline)
                                               : VirtualDevice::Connect(path, kHandshakeTimeout);
  if (!device && why != nullptr) *why = "no board answers at this socket";
  return device;
}

void VirtualBus::PrepareOpen(const std::vector<HidInterface>& listed) {
  ReleasePrepared();
  const auto deadline = std::chrono::steady_clock::now() + kHandshakeTimeout;
  std::lock_guard lock(m_preparedLock);
  for (const HidInterface& found : listed) {
    const int fd = VirtualDevice::ConnectSocket(found.path);
    if (fd >= 0) m_prepared[found.path] = {fd, deadline};
  }
}

void VirtualBus::ReleasePrepared() {
  std::lock_guard lock(m_preparedLock);
  for (const auto& [path, prepared] : m_prepared) close(prepared.fd);
  m_prepared.clear();
}

}  // namespace plat
