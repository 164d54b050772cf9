// The entry and exit lines of a method: ">>> name" when the tracer is made at the top of the
// method and "<<< name" on every return path, both severity 3 in the tracing category (1).
// One tracer per call, on the calling thread's stack.
#pragma once

namespace duplane {

class FunctionTracer {
 public:
  // `name` is the class-qualified method name, a text constant that outlives the tracer.
  explicit FunctionTracer(const char* name);
  ~FunctionTracer();
  FunctionTracer(const FunctionTracer&) = delete;
  FunctionTracer& operator=(const FunctionTracer&) = delete;

 private:
  const char* name_;
};

}  // namespace duplane
