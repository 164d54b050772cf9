#pragma once

// Programs run by the end-to-end tests: one-shot runs with their output collected, and the
// server kept running until the test stops it. Only the test's thread uses them.

#include <sys/types.h>

#include <string>
#include <vector>

namespace cimtest {

struct Run_Result {
  int exit_code = -1;
  std::string output;  // standard output and standard error together
};

// Runs `argv` to its end with `input` on its standard input.
Run_Result run(const std::vector<std::string>& argv, const std::string& input = "");

// A program that keeps running; its first line of standard output is read by `read_line`.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next line of standard output (without its line end); "" at the end of the output.
  std::string read_line();
  // Sends SIGTERM and waits for the end; the exit code, or -1 when a signal ended it.
  int stop();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
};

}  // namespace cimtest
