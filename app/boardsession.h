#pragma once

#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

// What the window shows of the board.
enum class BoardState { NoBoard, Identifying, Identified };

// The board session: the state the window shows, which arrival of a board is the current one,
// and the retry of an arrival whose board cannot be opened yet. Each arrival that opens a
// board starts a new identification; the outcome of an older one no longer changes the state.
//
// Threads: State, Arrival and IsCurrent may be called from any thread (dispatchers read them);
// everything else on the user-interface thread.
class BoardSession {
 public:
  // `searchAgain` is called on the user-interface thread when a retry is due.
  explicit BoardSession(std::function<void()> searchAgain);

  BoardState State() const { return m_state.load(); }
  std::uint32_t Arrival() const { return m_arrivals.load(); }
  bool IsCurrent(std::uint32_t arrival) const { return m_arrivals.load() == arrival; }

  // A board was found: a new arrival, being identified.
  void BeginArrival();
  // The identification of `arrival` went through; it counts only while that arrival is still
  // the current one and being identified.
  void MarkIdentified(std::uint32_t arrival);
  void EnterNoBoard();

  // An arrival was announced: a search that finds no board is repeated for a few seconds.
  void ExpectArrival();
  // True once, for the first search at start-up, which is never repeated.
  bool TakeStartupSearch();
  // After a search that found no board: schedules another search while the announced arrival
  // may still become ready; false once that time has passed.
  bool RetryAfterMiss();
  void StopRetry();

 private:
  std::atomic<BoardState> m_state{BoardState::NoBoard};
  std::atomic<std::uint32_t> m_arrivals{0};
  QTimer m_retry;
  std::chrono::steady_clock::time_point m_retryEnd;
  bool m_startupSearch = true;
};
