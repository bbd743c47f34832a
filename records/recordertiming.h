#pragma once

namespace records {

// How patient the recorder is with a failing records file.
struct RecorderTiming {
  int retryMs = 2000;        // between two attempts while the file fails
  int closeGraceMs = 5000;   // how long Close keeps trying before it gives up
};

}  // namespace records
