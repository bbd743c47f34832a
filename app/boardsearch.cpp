/*
 * Runs the given search on its own thread, which sleeps on a condition variable until a request or
 * stop arrives; requests share one flag, so several made during a search lead to one more run.
 */
#include "app/boardsearch.h"

BoardSearch::BoardSearch(std::function<void()> search)
    : m_search(std::move(search)), m_thread(&BoardSearch::Run, this) {}

BoardSearch::~BoardSearch() { Stop(); }

void BoardSearch::Request() {
  {
    std::lock_guard lock(m_mutex);
    m_requested = true;
  }
  m_wake.notify_one();
}

void BoardSearch::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_one();
  if (m_thread.joinable()) m_thread.join();
}

void BoardSearch::Run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_requested || m_stopping; });
    if (m_stopping) return;
    // The flag is cleared before unlocking, so a request made while the search runs sets it again
    // and earns one more pass.
    m_requested = false;
    lock.unlock();
    m_search();
    lock.lock();
  }
}
