#pragma once

#include <QString>
#include <optional>
#include <string>

#include "records/record.h"

namespace records {

// The station's records not yet forwarded to the line's server, oldest first. The uploader
// marks a record sent only after the server has committed it.
class Outbox {
 public:
  virtual ~Outbox() = default;
  // Nothing either when none waits or when the outbox failed: OutboxError() tells which.
  virtual std::optional<Record> OldestUnsent() = 0;
  virtual void MarkSent(const std::string& id) = 0;
  virtual int UnsentCount() = 0;
  // Why the last of the calls above failed; empty when it succeeded.
  virtual QString OutboxError() const = 0;
};

}  // namespace records
