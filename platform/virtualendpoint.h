#pragma once

#include "platform/hidbus.h"
#include "platform/virtualhandshake.h"

#include <chrono>
#include <memory>
#include <optional>

namespace plat {

// The board behind a VirtualServer: it names itself to every new connection and handles the
// reports each connection sends. Called only from the server's thread.
class VirtualEndpoint {
 public:
  // What the server does after one received report.
  struct Outcome {
    bool reply = false;                   // send `reply` back on the same connection
    std::chrono::nanoseconds replyDelay{};  // extra time before the reply goes out
    bool vanish = false;                  // drop every connection and remove the socket now
    bool unsolicitedFirst = false;        // a report of the board's own goes out before the reply
    std::chrono::nanoseconds unsolicitedLead{};  // ... this long before the reply
    bool duplicate = false;               // the reply goes out twice
    std::size_t replySize = kReportSize;  // bytes of the reply datagram: another size is malformed
  };

  // The state of one connection (a command that spans several reports belongs to it).
  class Session {
   public:
    virtual ~Session() = default;
    virtual Outcome OnReport(const Report& received, Report& reply) = 0;
  };

  virtual ~VirtualEndpoint() = default;
  // What a new connection learns; nothing for a board that takes connections but never greets.
  virtual std::optional<VirtualHandshake> Handshake() = 0;
  virtual std::unique_ptr<Session> OpenSession() = 0;
  // While not zero, the board sends a report of its own this often on every connection.
  virtual std::chrono::nanoseconds UnaskedPeriod() { return {}; }
};

}  // namespace plat
