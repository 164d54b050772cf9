// A second process for the file tests: it opens files or starts a replacement as told on its
// command line, reports one line on standard output and, where asked to hold, waits until its
// standard input closes (or until it is killed).
//
//   file_probe open PATH ACCESS SHARE      -> "result N", exits
//   file_probe hold PATH ACCESS SHARE      -> "result N", holds the file until stdin closes
//   file_probe replace-and-hang PATH TEXT  -> "written TEMP" once the new content is flushed,
//                                             then waits before the rename
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/file.h"
#include "platform/os/file_system.h"

namespace {

void WaitForStdinToClose() {
  char byte;
  while (read(STDIN_FILENO, &byte, 1) > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if ((command == "open" || command == "hold") && argc == 5) {
    os::File file;
    const os::ErrorCode result =
        file.Open(argv[2], static_cast<unsigned>(std::atoi(argv[3])),
                  static_cast<unsigned>(std::atoi(argv[4])), os::FileDisposition::kOpenAlways);
    std::printf("result %u\n", static_cast<unsigned>(result));
    std::fflush(stdout);
    if (command == "hold") WaitForStdinToClose();
    return 0;
  }
  if (command == "replace-and-hang" && argc == 4) {
    os::ReplacementFile replacement;
    if (replacement.Begin(argv[2]) != os::kErrorSuccess ||
        replacement.Write(std::string(argv[3])) != os::kErrorSuccess ||
        replacement.Flush() != os::kErrorSuccess) {
      std::printf("failed %u\n", static_cast<unsigned>(os::ThreadError()));
      return 1;
    }
    std::printf("written %s\n", replacement.temporary_path().c_str());
    std::fflush(stdout);
    WaitForStdinToClose();
    return replacement.Commit() == os::kErrorSuccess ? 0 : 1;
  }
  std::fprintf(stderr, "usage: file_probe open|hold PATH ACCESS SHARE | replace-and-hang PATH TEXT\n");
  return 2;
}
