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
// - ConfirmInStep waits for a short quiet spell: a report that arrives in it shows that the
//   replies taken since the last confirmation may have been shifted.
// Every exchange that fails, for whatever reason, is counted.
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
  // The bridge board's interface, or null; `path` gets its path when found.
  std::unique_ptr<plat::HidDevice> OpenBridgeBoard(std::string* path = nullptr);

  // An interface listed with the board's identifiers that the last search could not open.
  struct Unopenable {
    std::string path;
    std::string reason;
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

  // Waits for the settle time and takes every report that arrives in it. False (counted) when
  // one came unasked: the replies taken since the last confirmation may not have been the
  // board's answers. Callers confirm a read before they write back what they read, and at the
  // end of every read sequence whose result is kept.
  bool ConfirmInStep();

  // Number of exchanges that failed since construction; a caller compares two readings to
  // learn whether every exchange in between succeeded.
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
  // Closes any handle held, then opens the bridge board anew; true when no board was found.
  // The caller holds the channel lock, which this layer does not know.
  bool ReplaceHandle();

 private:
  // The two halves of an exchange, called by Transact under the hardware lock.
  // One output report; false when it could not be delivered. Counted by the caller.
  bool WriteReport(const plat::Report& report);
  // Reads the next input report into the receive buffer, waiting at most the exchange bound;
  // after a failure or a time-out the buffer is zero-filled, never left holding an earlier reply.
  bool ReadReport();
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
