#include "tests/support/stopping_line.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace test_support {

std::string StoppingLineFromHere(const std::string& signal) {
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  return "stopping: " + signal + " sent by process " + std::to_string(getpid()) + " '" + name + "' of user " +
         std::to_string(getuid()) + " (its parents: " + std::to_string(getppid()) + " '";
}

std::string StoppingLineIn(const std::string& log) {
  std::istringstream lines(log);
  std::string line, found;
  while (std::getline(lines, line)) {
    if (const size_t at = line.find("stopping: "); at != std::string::npos) found = line.substr(at);
  }
  return found;
}

}  // namespace test_support
