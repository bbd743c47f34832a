#pragma once

#include <optional>
#include <string>

#include "records/record.h"

namespace records {

// The station's records not yet forwarded to the line's server, oldest first. The uploader
// marks a record sent only after the server has committed it.
class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual std::optional<Record> OldestUnsent() = 0;
  virtual void MarkSent(const std::string& id) = 0;
  virtual int UnsentCount() = 0;
};

}  // namespace records
