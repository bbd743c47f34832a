#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "records/outbox.h"

// The station's unsent records kept in memory, in the order they were added, for tests of
// whatever forwards them. Safe to call from the forwarding thread and the test's at once.
class VectorOutbox final : public records::Outbox {
 public:
  void Add(records::Record record) {
    const std::lock_guard lock(mutex_);
    records_.push_back({std::move(record), false});
  }

  std::optional<records::Record> OldestUnsent() override {
    const std::lock_guard lock(mutex_);
    if (!failure.empty()) return std::nullopt;
    for (const Entry& entry : records_) {
      if (!entry.sent) return entry.record;
    }
    return std::nullopt;
  }

  void MarkSent(const std::string& id) override {
    if (beforeMarkSent) beforeMarkSent(id);
    const std::lock_guard lock(mutex_);
    if (forgetMarkOf == id) {
      forgetMarkOf.clear();  // as if the station stopped between the server's commit and this
      return;
    }
    marks_.push_back(id);
    for (Entry& entry : records_) {
      if (entry.record.id == id) entry.sent = true;
    }
  }

  int UnsentCount() override {
    const std::lock_guard lock(mutex_);
    if (!failure.empty()) return 0;
    int count = 0;
    for (const Entry& entry : records_) count += entry.sent ? 0 : 1;
    return count;
  }

  QString OutboxError() const override {
    const std::lock_guard lock(mutex_);
    return QString::fromStdString(failure);
  }
  // While set, every call fails with this cause, as a locked or damaged file would.
  void SetFailure(std::string cause) {
    const std::lock_guard lock(mutex_);
    failure = std::move(cause);
  }

  // Every MarkSent() in the order it came.
  std::vector<std::string> Marks() const {
    const std::lock_guard lock(mutex_);
    return marks_;
  }

  std::vector<std::string> Ids() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> ids;
    for (const Entry& entry : records_) ids.push_back(entry.record.id);
    return ids;
  }

  // Set before the uploader starts: runs on its thread before a record is marked.
  std::function<void(const std::string& id)> beforeMarkSent;
  // The one MarkSent() for this id that is lost.
  std::string forgetMarkOf;

 private:
  struct Entry {
    records::Record record;
    bool sent;
  };
  mutable std::mutex mutex_;
  std::string failure;
  std::vector<Entry> records_;
  std::vector<std::string> marks_;
};

// A handle on an outbox that someone else keeps, for code that wants to own its outbox.
class OutboxView final : public records::Outbox {
 public:
  explicit OutboxView(records::Outbox& outbox) : outbox_(outbox) {}
  std::optional<records::Record> OldestUnsent() override { return outbox_.OldestUnsent(); }
  void MarkSent(const std::string& id) override { outbox_.MarkSent(id); }
  int UnsentCount() override { return outbox_.UnsentCount(); }
  QString OutboxError() const override { return outbox_.OutboxError(); }

 private:
  records::Outbox& outbox_;
};
