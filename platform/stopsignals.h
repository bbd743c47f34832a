#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace plat {

// Turns SIGTERM, SIGINT and SIGHUP (a shutdown, a logout, Ctrl+C in the terminal that started
// the program) into a call on the user-interface thread, so the program can close as the
// operator closes it: outputs off, the test under way recorded. The handler only writes a byte
// to a pipe, which is all a signal handler may safely do. One instance at a time; it restores
// the previous handlers when destroyed.
class StopSignals final : public QObject {
 public:
  explicit StopSignals(std::function<void()> onStop);
  ~StopSignals() override;
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  void Drain();

  std::function<void()> m_onStop;
  QSocketNotifier* m_notifier = nullptr;
};

}  // namespace plat
