// The performance samples of a server, one of its targets or one of its devices over a time
// window: ServerPerformance asks with "getPerformance" into its receiver, and the server object
// reads the samples one by one through IServerPerformanceReader. The receiver takes the streamed
// reply as PerformanceReplyReceiver takes and checks it (a header whose sizes disagree, are
// negative or claim more than a day of samples is refused before anything is kept).
//
// Used on the thread of the server-object call that made it; no lock.
#pragma once

#include <cstdint>
#include <string>

#include "control_client/performance/performance_reply_receiver.h"
#include "foundation/memory/shared_ptr.h"

class CLVResponse;
class HostID;

namespace lumivanex {

class ServerPerformanceDescriptor;

class IServerPerformanceReader {
 public:
  virtual ~IServerPerformanceReader() = default;
  // The samples received of the reply's counter type; 0 for a type other than 0 and 1.
  virtual int32_t GetRecordsCount() const = 0;
  // Fills `sample` from sample `index` (only the fields of its kind); false, with `sample`
  // untouched, for an index not below the count. A type other than 0 and 1 fills nothing and
  // gives true.
  virtual bool GetRecord(int32_t index, ServerPerformanceDescriptor& sample) const = 0;
};

class ServerPerformanceReceiver : public PerformanceReplyReceiver, public IServerPerformanceReader {
 public:
  int32_t GetRecordsCount() const override;
  bool GetRecord(int32_t index, ServerPerformanceDescriptor& sample) const override;
};

class ServerPerformance {
 public:
  // How a query ended.
  enum class Outcome {
    kSamples,      // the server answered with success; the reader holds its samples
    kNotSent,      // the command was not carried or its reply stopped short
    kUnsendable,   // a value cannot stand in the command line; nothing was sent
    kRefusedReply, // the server answered with an error status (its texts in the reply)
    kBadHeader,    // the reply's header was refused (see PerformanceReplyReceiver)
  };

  ServerPerformance();
  ~ServerPerformance();
  ServerPerformance(const ServerPerformance&) = delete;
  ServerPerformance& operator=(const ServerPerformance&) = delete;

  // The samples of `id` ("server", a target's or a device's name) between the Unix times
  // `begin` and `end` of `type` ("iops" or "cpu"), on the server's main connection; the reply's
  // status and texts in `reply`.
  Outcome Query(const HostID& host, const std::string& id, const std::string& begin, const std::string& end,
                const std::string& type, CLVResponse& reply);
  IServerPerformanceReader* GetReader() const { return receiver_.Get(); }
  const ServerPerformanceReceiver& receiver() const { return *receiver_.Get(); }

 private:
  SharedPtr<ServerPerformanceReceiver> receiver_;
};

}  // namespace lumivanex
