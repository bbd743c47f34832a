#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "records/outbox.h"
#include "records/serverurl.h"
#include "records/uploadstatus.h"

// Forwards the station's records to the line's server on a thread of its own, oldest first.
// A record is marked sent only after the server committed it; while the server or the network
// is down the uploader tries again, waiting longer each time up to a bound, and the records
// wait in the outbox. No call blocks on the server.
namespace records {

class ServerStore;

class Uploader {
 public:
  struct Timing {
    std::chrono::milliseconds firstRetry{500};
    std::chrono::milliseconds longestRetry{30000};
    // With nothing to send, how often the outbox is looked at without a Wake().
    std::chrono::milliseconds idleCheck{5000};
  };
  // Called on the uploader's thread whenever the status changes.
  using StatusCallback = std::function<void(const UploadStatus&)>;
  // Opens the outbox on the uploader's thread, since a database connection belongs to the
  // thread that opened it; nullptr, with `error` set, while it cannot be opened (tried again).
  using OutboxOpener = std::function<std::unique_ptr<Outbox>(QString& error)>;

  // `password` only when the settings file gives one (libpq reads ~/.pgpass or PGPASSFILE
  // itself).
  Uploader(OutboxOpener openOutbox, ServerUrl url, std::optional<QString> password, StatusCallback onStatus,
           Timing timing);
  Uploader(OutboxOpener openOutbox, ServerUrl url, std::optional<QString> password, StatusCallback onStatus);
  ~Uploader();
  Uploader(const Uploader&) = delete;
  Uploader& operator=(const Uploader&) = delete;

  void Start();
  // Returns once the thread has ended; a server exchange under way finishes first, and the
  // connection's bounded waits keep that short.
  void Stop();
  // Forwards what waits for at most `span` while the server takes it, then stops as Stop does.
  // At closing, the record that the closing itself ended then reaches the server at once
  // rather than at the next start; a server that fails ends the drain at its first failure.
  void StopAfterDraining(std::chrono::milliseconds span);
  // A record was committed to the outbox: look now rather than at the next idle check.
  void Wake();

 private:
  enum class Step { Forwarded, Idle, Failed };

  // While draining: whether to go on after `step`.
  bool DrainGoesOn(Step step);

  void Run();
  Step ForwardOldest(ServerStore& store, std::unique_ptr<Outbox>& outbox, QString& error);
  void Report(Outbox* outbox, const QString& error);
  // Waits `span` after a failed step, reporting the count again whenever woken; false once
  // stopping.
  bool WaitOutBackOff(std::chrono::milliseconds span, Outbox* outbox, const QString& error);
  // Waits `span`, or less when stopped, or when woken and `wakeable`; false once stopping.
  bool Wait(std::chrono::milliseconds span, bool wakeable);

  const OutboxOpener openOutbox_;
  const ServerUrl url_;
  const std::optional<QString> password_;
  const StatusCallback onStatus_;
  const Timing timing_;
  std::optional<UploadStatus> reported_;  // on the uploader's thread only

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::optional<std::chrono::steady_clock::time_point> drainUntil_;
  bool woken_ = false;
  std::thread thread_;
};

}  // namespace records
