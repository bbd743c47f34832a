#pragma once

#include <mutex>

#include "app/workerthread.h"

// A controller lock taken by a dispatcher at a safe point and handed back through the worker,
// so that a dispatcher waiting for it wakes at once instead of polling.
class SafePointLock {
 public:
  SafePointLock(CWorkerThread& worker, std::recursive_mutex& lock)
      : m_worker(worker), m_lock(lock), m_held(worker.LockAtSafePoint(lock)) {}
  ~SafePointLock() {
    if (m_held) m_worker.Unlock(m_lock);
  }
  SafePointLock(const SafePointLock&) = delete;
  SafePointLock& operator=(const SafePointLock&) = delete;

  // False when a stop began before the lock was free.
  bool Held() const { return m_held; }

 private:
  CWorkerThread& m_worker;
  std::recursive_mutex& m_lock;
  const bool m_held;
};
