// The send side of a connection: PDUs go out in the order Send is called, each with its
// StatSN, ExpCmdSN and MaxCmdSN stamped and its digests computed as it is queued.
//
// Send may be called from any thread (the receive thread, a backend's completion thread). It
// never blocks on the peer: it writes what the socket takes at once and leaves the rest to the
// writer's own thread, so a slow initiator cannot stall a backend. That thread starts the first
// time the socket does not take everything (a connection that is only logging in has none); when
// it cannot be made the connection fails. The caller's buffers may be
// reused as soon as Send returns.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/storage_service/iscsi/pdu_layout.h"

namespace storage_service::iscsi {

class CommandWindow;
class TcpStream;

struct OutgoingPdu {
  enum class Status : uint8_t {
    kNone,     // no StatSN (Data-In without status)
    kCurrent,  // shows the next StatSN without taking it (R2T)
    kAssign,   // takes the next StatSN (responses)
  };
  uint8_t header[kBhsLength] = {};
  std::span<const uint8_t> data;
  Status status = Status::kNone;
};

class PduWriter {
 public:
  PduWriter(TcpStream& stream, const CommandWindow& window);
  ~PduWriter();  // stops the writer thread; unsent bytes are dropped
  PduWriter(const PduWriter&) = delete;
  PduWriter& operator=(const PduWriter&) = delete;

  // StatSN of the first response (the initiator's ExpStatSN at login).
  void SetNextStatSn(uint32_t stat_sn);
  // Digests apply to every PDU sent afterwards.
  void EnableDigests(bool header, bool data);

  // Queues PDUs as one unit. Returns false once the connection has failed.
  bool Send(std::span<OutgoingPdu> pdus);
  bool Send(OutgoingPdu& pdu) { return Send(std::span<OutgoingPdu>(&pdu, 1)); }

  // Waits until everything queued so far has been written (or the connection failed).
  void Flush();

 private:
  void WriterLoop();
  // Starts the writer thread unless it runs; false (the connection failed) when it cannot.
  bool StartWriter();
  void Fail();

  TcpStream& stream_;
  const CommandWindow& window_;
  bool header_digest_ = false;
  bool data_digest_ = false;

  std::mutex mutex_;
  std::condition_variable work_;     // backlog has bytes, or stopping
  std::condition_variable drained_;  // backlog written
  uint32_t next_stat_sn_ = 0;
  std::vector<uint8_t> backlog_;     // bytes the socket did not take at once
  bool writer_busy_ = false;         // the writer thread is writing a former backlog
  bool failed_ = false;
  bool stopping_ = false;
  std::thread writer_;
};

}  // namespace storage_service::iscsi
