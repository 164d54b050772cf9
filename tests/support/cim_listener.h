// A CIM-XML listener of a test on 127.0.0.1 with an ephemeral port: indications reach it as HTTP
// requests. Each connection it takes is treated by the next manner of its script (the last one
// for every connection after): answered 200 or 500 once the request is read whole, closed at
// once, or taken and never answered (held until the listener ends). It keeps every request it
// read, head and body. Safe from any thread; the destructor ends its thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class CimListener {
 public:
  enum class Manner { kAnswer, kRefuse500, kCloseAtOnce, kHang };

  explicit CimListener(std::vector<Manner> script = {Manner::kAnswer});
  ~CimListener();
  CimListener(const CimListener&) = delete;
  CimListener& operator=(const CimListener&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path = "/indications") const;

  size_t connections() const { return connections_.load(); }
  std::vector<std::string> requests();
  // Wait up to 60 s for that many requests read (their texts so far) or connections taken.
  std::vector<std::string> WaitForRequests(size_t count);
  bool WaitForConnections(size_t count);

 private:
  void Run();
  // The request on `client`, read up to its Content-Length.
  static std::string ReadRequest(int client);

  const std::vector<Manner> script_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<size_t> connections_{0};
  std::vector<int> held_;
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace test_support
