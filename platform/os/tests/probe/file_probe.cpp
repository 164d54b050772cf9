// A second process for the file tests: it opens files or starts a replacement as told on its
// command line, reports one line on standard output and, where asked to hold, waits until its
// standard input closes (or until it is killed).
//
//   file_probe open PATH ACCESS SHARE      -> "result N", exits
//   file_probe hold PATH ACCESS SHARE      -> "result N", holds the file until stdin closes
//   file_probe open-device|hold-device NAME ACCESS SHARE
//                                          -> the same with a device handle (device.h)
//   file_probe replace-and-hang PATH TEXT  -> "written TEMP" once the new content is flushed,
//                                             then waits before the rename
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/device.h"
#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "platform/os/option_reader.h"

namespace {

void WaitForStdinToClose() {
  char byte;
  while (read(STDIN_FILENO, &byte, 1) > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  os::OptionReader reader("platform_os_file_probe");
  reader.Synopsis(
      {"platform_os_file_probe open|hold PATH ACCESS SHARE", "platform_os_file_probe open-device|hold-device NAME ACCESS SHARE",
       "platform_os_file_probe replace-and-hang PATH TEXT"});
  reader.Operand(os::TextListValue(&words, "COMMAND"),
                 "open, hold, open-device, hold-device or replace-and-hang, with its words");
  reader.OperandsEndOptions();
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  const std::string& command = words[0];
  if ((command == "open" || command == "hold") && words.size() == 4) {
    os::File file;
    const os::ErrorCode result =
        file.Open(words[1], static_cast<unsigned>(std::atoi(words[2].c_str())),
                  static_cast<unsigned>(std::atoi(words[3].c_str())), os::FileDisposition::kOpenAlways);
    std::printf("result %u\n", static_cast<unsigned>(result));
    std::fflush(stdout);
    if (command == "hold") WaitForStdinToClose();
    return 0;
  }
  if ((command == "open-device" || command == "hold-device") && words.size() == 4) {
    os::Device device;
    const os::ErrorCode result = device.Open(words[1], static_cast<unsigned>(std::atoi(words[2].c_str())),
                                             static_cast<unsigned>(std::atoi(words[3].c_str())));
    std::printf("result %u\n", static_cast<unsigned>(result));
    std::fflush(stdout);
    if (command == "hold-device") WaitForStdinToClose();
    return 0;
  }
  if (command == "replace-and-hang" && words.size() == 3) {
    os::ReplacementFile replacement;
    if (replacement.Begin(words[1]) != os::kErrorSuccess || replacement.Write(words[2]) != os::kErrorSuccess ||
        replacement.Flush() != os::kErrorSuccess) {
      std::printf("failed %u\n", static_cast<unsigned>(os::ThreadError()));
      return 1;
    }
    std::printf("written %s\n", replacement.temporary_path().c_str());
    std::fflush(stdout);
    WaitForStdinToClose();
    return replacement.Commit() == os::kErrorSuccess ? 0 : 1;
  }
  return reader.Refuse("unknown command or words: '" + command + "'");
}
