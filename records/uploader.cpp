#include "records/uploader.h"

#include <algorithm>
#include <utility>

#include "records/serverstore.h"

namespace records {

Uploader::Uploader(OutboxOpener openOutbox, ServerUrl url, std::optional<QString> password,
                   StatusCallback onStatus, Timing timing)
    : openOutbox_(std::move(openOutbox)),
      url_(std::move(url)),
      password_(std::move(password)),
      onStatus_(std::move(onStatus)),
      timing_(timing) {}

Uploader::Uploader(OutboxOpener openOutbox, ServerUrl url, std::optional<QString> password,
                   StatusCallback onStatus)
    : Uploader(std::move(openOutbox), std::move(url), std::move(password), std::move(onStatus), Timing{}) {}

Uploader::~Uploader() { Stop(); }

void Uploader::Start() {
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
}

void Uploader::Stop() {
  {
    const std::lock_guard lock(mutex_);
    if (drainUntil_ && thread_.joinable()) {
      // The thread ends itself once the drain is over.
      woken_ = true;
    } else {
      stopping_ = true;
    }
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Uploader::StopAfterDraining(std::chrono::milliseconds span) {
  {
    const std::lock_guard lock(mutex_);
    drainUntil_ = std::chrono::steady_clock::now() + span;
  }
  changed_.notify_all();
  Stop();
}

void Uploader::Wake() {
  {
    const std::lock_guard lock(mutex_);
    woken_ = true;
  }
  changed_.notify_all();
}

void Uploader::Run() {
  // The connections are made, used and closed on this thread.
  ServerStore store(url_, password_);
  std::unique_ptr<Outbox> outbox;
  std::chrono::milliseconds retry = timing_.firstRetry;
  for (;;) {
    QString error;
    const Step step = ForwardOldest(store, outbox, error);
    Report(outbox.get(), error);
    if (!DrainGoesOn(step)) return;
    switch (step) {
      case Step::Forwarded:
        retry = timing_.firstRetry;
        if (!Wait(std::chrono::milliseconds(0), false)) return;
        break;
      case Step::Idle:
        retry = timing_.firstRetry;
        if (!Wait(timing_.idleCheck, true)) return;
        break;
      case Step::Failed:
        if (!WaitOutBackOff(retry, outbox.get(), error)) return;
        retry = std::min(retry * 2, timing_.longestRetry);
        break;
    }
  }
}

Uploader::Step Uploader::ForwardOldest(ServerStore& store, std::unique_ptr<Outbox>& outbox, QString& error) {
  if (!outbox) outbox = openOutbox_(error);
  if (!outbox) return Step::Failed;
  if (!store.Open()) {
    error = store.LastError();
    return Step::Failed;
  }
  const std::optional<Record> record = outbox->OldestUnsent();
  if (!record) {
    error = outbox->OutboxError();
    return error.isEmpty() ? Step::Idle : Step::Failed;
  }
  if (!store.Insert(*record)) {
    error = store.LastError();
    return Step::Failed;
  }
  // A mark that fails sends the record again later, which the server takes as already there.
  outbox->MarkSent(record->id);
  error = outbox->OutboxError();
  return error.isEmpty() ? Step::Forwarded : Step::Failed;
}

void Uploader::Report(Outbox* outbox, const QString& error) {
  // Without its outbox, or while it fails, the uploader cannot count; it keeps the last count.
  const int kept = reported_ ? reported_->waiting : 0;
  int waiting = kept;
  QString cause = error;
  if (outbox) {
    waiting = outbox->UnsentCount();
    const QString countError = outbox->OutboxError();
    if (!countError.isEmpty()) {
      waiting = kept;
      if (cause.isEmpty()) cause = countError;
    }
  }
  const UploadStatus status{waiting, cause};
  if (reported_ == status) return;
  reported_ = status;
  if (onStatus_) onStatus_(status);
}

bool Uploader::DrainGoesOn(Step step) {
  const std::lock_guard lock(mutex_);
  if (!drainUntil_) return true;
  return step == Step::Forwarded && std::chrono::steady_clock::now() < *drainUntil_;
}

// New records do not cut a back-off short: they wait in the outbox all the same. Each is
// counted at once, though, so that the number said to wait stays true while the server is away.
bool Uploader::WaitOutBackOff(std::chrono::milliseconds span, Outbox* outbox, const QString& error) {
  const auto end = std::chrono::steady_clock::now() + span;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds(0)) return true;
    if (!Wait(left, true)) return false;
    {
      const std::lock_guard lock(mutex_);
      if (drainUntil_) return false;  // a drain ends at the first failure
    }
    Report(outbox, error);
  }
}

bool Uploader::Wait(std::chrono::milliseconds span, bool wakeable) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, span, [&] { return stopping_ || drainUntil_ || (wakeable && woken_); });
  woken_ = false;
  return !stopping_;
}

}  // namespace records
