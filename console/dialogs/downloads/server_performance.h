#pragma once

#include <string>

#include "foundation/memory/shared_ptr.h"

class HostID;
class IServerPerformanceReader;
class ServerPerformanceReceiver;

// The performance samples of one view: asks a server for them with "getPerformance" into its
// receiver, which keeps them until the next query. Belongs to the performance view; the query
// runs on the thread the view uses for it, and the reader is read after it has returned.
class ServerPerformance {
 public:
  ServerPerformance();
  virtual ~ServerPerformance();
  ServerPerformance(const ServerPerformance&) = delete;
  ServerPerformance& operator=(const ServerPerformance&) = delete;

  // The samples of `id` ("server" or a target's name) between the Unix times `begin` and `end`
  // of `type` ("iops" the data counters, "cpu" the system counters), on the server's main
  // connection. False when the command was not carried or its answer refused (the sizes of its
  // header disagree); else whether the server answered with success.
  bool Query(const HostID& host, const std::string& id, const std::string& begin,
             const std::string& end, const std::string& type);
  IServerPerformanceReader* GetReader() const;

 private:
  SharedPtr<ServerPerformanceReceiver> receiver_;
};
