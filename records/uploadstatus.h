#pragma once

#include <QString>

namespace records {

// What the uploader last saw, for the status bar and standard error.
struct UploadStatus {
  int waiting = 0;    // the station's records not yet on the line's server
  QString lastError;  // in plain words, never with a password; empty while forwarding works

  bool operator==(const UploadStatus&) const = default;
};

}  // namespace records
