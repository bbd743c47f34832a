#include "platform/stopsignals.h"

#include <QSocketNotifier>
#include <array>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace plat {
namespace {

constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP};

int s_pipe[2] = {-1, -1};
std::array<struct sigaction, kSignals.size()> s_previous;

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(s_pipe[1], &byte, 1);
}

}  // namespace

StopSignals::StopSignals(std::function<void()> onStop) : m_onStop(std::move(onStop)) {
  if (pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    s_pipe[0] = s_pipe[1] = -1;
    return;  // without the pipe the signals keep their default action
  }
  m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, [this] { Drain(); });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &s_previous[i]);
}

StopSignals::~StopSignals() {
  if (s_pipe[0] < 0) return;
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &s_previous[i], nullptr);
  delete m_notifier;
  for (int& fd : s_pipe) {
    close(fd);
    fd = -1;
  }
}

void StopSignals::Drain() {
  char bytes[16];
  while (read(s_pipe[0], bytes, sizeof bytes) > 0) {
  }
  if (m_onStop) m_onStop();
}

}  // namespace plat
