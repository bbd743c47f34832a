#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/hiddata.h"
#include "platform/fairrecursivemutex.h"
#include "platform/hidbus.h"

// Raw HID access: finds the bridge board, owns its handle and the hardware lock, and moves
// 65-byte reports.
//
// The board's replies carry no sequence number, so the link keeps request and reply in step
// itself (see Transact):
// - a report that is waiting before a command is sent came unasked (a duplicate, a report of
//   the board's own, or a reply that came after its command gave up); it is thrown away and,
//   when no reply was owed, counted as a failure, because the reply taken last may have been
//   that report instead of the board's answer;
// - a reply that does not come in time is owed: no further command is sent until it has come
//   or is given up for lost, so that it cannot be taken for a later command's answer;
// - once an owed reply is given up, the board counts as unresponsive and every exchange waits
//   only briefly, until the board answers again;
// - a quiet spell at the end of a read sequence (ConfirmInStep) shows whether a report still
//   arrives: one that does shows that the replies taken before it may have been shifted;
// - a datagram that is not one report (of another size, or empty) is the board's answer all
//   the same: the exchange fails, and nothing is owed.
// Every exchange that fails, and every report that comes unasked, is counted; a StepMark taken
// before a run of exchanges tells afterwards whether all of them went through in step.
class CUSBHardWare : public hiddata {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::uint16_t kBridgeVendorId = 0x04B4;
  static constexpr std::uint16_t kBridgeProductId = 0xE006;
  static constexpr const char* kBridgeManufacturer = "ORVAN TECH LTD.";  // 15 characters
  static constexpr const char* kBridgeProduct = "OrvanBoxLinkV4";
  static constexpr std::chrono::milliseconds kDefaultReadTimeout{1000};
  // Once the board has stopped answering, no exchange waits longer than this for it.
  static constexpr std::chrono::milliseconds kFailFastBound{100};

  // Result codes of FindHidDevice.
  static constexpr int kFound = 0;
  static constexpr int kStringUnreadable = 2;
  static constexpr int kNotFound = 3;

  explicit CUSBHardWare(plat::HidBus& bus);
  ~CUSBHardWare() override;

  // Walks the bus's interfaces in order; on kFound `handle` holds the opened interface and
  // `path` (when given) its path. Null expected strings mean: accept the first interface whose
  // identifiers match.
  int FindHidDevice(std::uint16_t vendorId, const char* manufacturer, std::uint16_t productId,
                    const char* product, std::unique_ptr<plat::HidDevice>& handle,
                    std::string* path = nullptr);
  // An interface listed with the board's identifiers that a search could not open.
  struct Unopenable {
    std::string path;
    std::string reason;
  };
  // What a search for the bridge board found: its opened interface and path, or nothing, with
  // the interfaces carrying its identifiers that could not be opened.
  struct Search {
    std::unique_ptr<plat::HidDevice> handle;
    std::string path;
    std::vector<Unopenable> unopenable;
  };
  // Of the last search that found no board; empty when it found one.
  std::vector<Unopenable> UnopenableBoards();
  bool IsOpen() const;
  // True while the board that is open is still attached: its interface is still listed and
  // its handle has not been found gone.
  bool IsBoardPresent();

  const plat::Report& ReceiveBuffer() const { return m_receive; }

  // One command on the wire: its request reports, then, when it has one, its reply into the
  // receive buffer. Nothing is sent while a reply is still owed (see the class comment); a
  // command that writes data is not sent either when a report came unasked just before it,
  // since what it writes may come from a reply that was not the board's answer. False, and
  // counted, when the command was not sent whole or its reply did not come.
  bool Transact(std::span<const plat::Report> requests, bool expectsReply, bool writesData);

  // A point in the link's history, taken before a run of exchanges that is judged as one (a
  // measurement cycle, a file command).
  struct StepMark {
    std::uint64_t failures = 0;
  };
  StepMark MarkSteps() const { return {m_failures.load(std::memory_order_relaxed)}; }
  // True while every exchange since `mark` went through and no report came unasked.
  bool InStepSince(StepMark mark) const { return m_failures.load(std::memory_order_relaxed) == mark.failures; }

  // Exchanges that failed and reports that came unasked since construction, for diagnostics.
  std::uint64_t FailedExchanges() const { return m_failures.load(std::memory_order_relaxed); }
  void SetReadTimeout(std::chrono::milliseconds timeout);

  // Called once per opened board, from the thread whose exchange found its handle gone (a
  // board pulled out or killed without a removal notice). Set before the board is opened.
  void SetLostHandler(std::function<void()> handler);

  // For the last exchanges before the program closes: commands are sent even while a reply
  // is owed, each waiting only briefly, so that every one of them is tried on the wire.
  void InsistOnSending();
  // Closes the handle for good: no later exchange or search reaches a board.
  void Close();

  plat::FairRecursiveMutex& HardwareLock() { return m_hardwareLock; }

 protected:
  // Looks for the bridge board without taking any lock and without touching the handle held:
  // it may wait for interfaces that are slow to answer. ReplaceHandle puts what it found in
  // place.
  Search SearchBridgeBoard();
  // Closes any handle held and puts the board a search found in its place; true when the
  // search found none. The caller holds the channel lock, which this layer does not know.
  bool ReplaceHandle(Search found);
  // Waits for the settle time and takes every report that arrives in it. False (counted) when
  // one came unasked: the replies taken since the last confirmation may not have been the
  // board's answers. Closes every read sequence.
  bool ConfirmInStep();

 private:
  int Find(std::uint16_t vendorId, const char* manufacturer, std::uint16_t productId, const char* product,
           std::unique_ptr<plat::HidDevice>& handle, std::string* path, std::vector<Unopenable>& unopenable);
  int FindAmong(const std::vector<plat::HidInterface>& listed, std::uint16_t vendorId, const char* manufacturer,
                std::uint16_t productId, const char* product, std::unique_ptr<plat::HidDevice>& handle,
                std::string* path, std::vector<Unopenable>& unopenable);

  // The two halves of an exchange, called by Transact under the hardware lock.
  // One output report; false when it could not be delivered. Counted by the caller.
  bool WriteReport(const plat::Report& report);
  // Reads the next input report into the receive buffer, waiting at most the exchange bound;
  // after a failure or a time-out the buffer is zero-filled, never left holding an earlier reply.
  plat::ReadResult ReadReport();
  bool Fail();
  bool Settle(bool writesData);
  void TakeStrayReport(bool& unasked);
  void DrainQueued(bool& unasked);
  bool WaitForOwedReply(bool& unasked);
  std::chrono::milliseconds ReplyBound() const;
  std::chrono::milliseconds SettleTime() const;
  void NoteLatency(Clock::duration latency);
  void CheckLost();

  plat::HidBus& m_bus;
  std::vector<Unopenable> m_unopenable;  // under the hardware lock
  plat::Report m_receive{};
  std::unique_ptr<plat::HidDevice> m_handle;
  std::string m_path;
  plat::FairRecursiveMutex m_hardwareLock;
  std::atomic<std::uint64_t> m_failures{0};
  std::atomic<std::int64_t> m_readTimeoutMs{kDefaultReadTimeout.count()};
  std::function<void()> m_onLost;

  // Under the hardware lock.
  std::optional<Clock::time_point> m_owedUntil;  // a reply is owed until then
  bool m_unresponsive = false;                   // the last owed reply never came
  bool m_insisting = false;
  bool m_closed = false;
  bool m_lostReported = false;
  Clock::duration m_latency{};  // smoothed time from a request to its reply
};
