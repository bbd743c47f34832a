/*
 * Tracks the shown board state and an arrival counter as atomics, plus a single-shot Qt timer that
 * repeats a failed search every 100 ms until the 3-second window opened by ExpectArrival ends.
 */
#include "app/boardsession.h"

#include <utility>

namespace {

// A board whose interface is announced before it can be opened gets this long to become ready.
constexpr std::chrono::milliseconds kArrivalRetryInterval{100};
constexpr std::chrono::milliseconds kArrivalRetryWindow{3000};

}  // namespace

BoardSession::BoardSession(std::function<void()> searchAgain) {
  m_retry.setSingleShot(true);
  m_retry.callOnTimeout(std::move(searchAgain));
}

void BoardSession::BeginArrival() {
  // Incrementing first makes IsCurrent false for every arrival number handed out before.
  ++m_arrivals;
  m_state = BoardState::Identifying;
}

void BoardSession::MarkIdentified(std::uint32_t arrival) {
  // The state check keeps an identification that ends after EnterNoBoard from marking the board
  // identified.
  if (IsCurrent(arrival) && m_state.load() == BoardState::Identifying) m_state = BoardState::Identified;
}

void BoardSession::EnterNoBoard() { m_state = BoardState::NoBoard; }

void BoardSession::ExpectArrival() { m_retryEnd = std::chrono::steady_clock::now() + kArrivalRetryWindow; }

bool BoardSession::TakeStartupSearch() { return std::exchange(m_startupSearch, false); }

bool BoardSession::RetryAfterMiss() {
  if (std::chrono::steady_clock::now() >= m_retryEnd) return false;
  m_retry.start(kArrivalRetryInterval);
  return true;
}

void BoardSession::StopRetry() { m_retry.stop(); }
