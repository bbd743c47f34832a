#pragma once

#include <mutex>

#include "device/identity.h"

// Which model's measurement loop may run, and which loops run. Identification names the model
// of the board it found; the loop of another model then ends at its next round, so that one
// loop at most drives the board and no dispatcher waits at a loop's lock.
//
// Threads: any; Activate runs on the identifying dispatcher, MayGoOn on the measuring ones.
class LoopControl {
 public:
  // `model`'s loop may run from now on, every other loop ends. True when its loop does not run
  // yet and the caller must start it; it then counts as running.
  bool Activate(identity::BoardModel model);
  // Asked by `model`'s loop before each cycle. False once another model's board has been
  // identified: the loop then ends and counts as stopped.
  bool MayGoOn(identity::BoardModel model);

 private:
  std::mutex m_state;
  identity::BoardModel m_activeModel = identity::BoardModel::Unrecognised;  // under m_state
  bool m_singleLoopRunning = false;                                         // under m_state
  bool m_expansionLoopRunning = false;                                      // under m_state
};
