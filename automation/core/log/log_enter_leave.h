// The entry and exit trace of one method on the library log.
#pragma once

namespace lumivanex {

// Traces the scope of a method: LogFunction(3, ">>> %s") when made and LogFunction(3, "<<< %s")
// when it ends, on the process-wide log. `methodName` ("CLumivaneServer::Connect") is not copied
// and must outlive the object (a string literal). A local object of one thread.
class LogEnterLeave {
 public:
  explicit LogEnterLeave(const char* methodName);
  LogEnterLeave(const LogEnterLeave&) = delete;
  LogEnterLeave& operator=(const LogEnterLeave&) = delete;
  virtual ~LogEnterLeave();

 private:
  const char* methodName_;
};

}  // namespace lumivanex
