#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>


// Runs the search for the bridge board on a thread of its own, so that an interface that is
// slow to answer (a socket that never greets) never holds up the window. One search runs at a
// time; a request made while one runs is served by one more search right after it.
//
// Request and Stop may be called from any thread; `search` runs on the search thread, never
// after Stop has returned.
class BoardSearch {
 public:
  explicit BoardSearch(std::function<void()> search);
  ~BoardSearch();
  BoardSearch(const BoardSearch&) = delete;
  BoardSearch& operator=(const BoardSearch&) = delete;

  void Request();
  // Waits for a search that runs, then ends the thread; later requests are dropped.
  void Stop();

 private:
  void Run();

  std::function<void()> m_search;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_requested = false;  // under m_mutex
  bool m_stopping = false;   // under m_mutex
  std::thread m_thread;
};
