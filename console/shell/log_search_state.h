#pragma once

#include <cstdint>
#include <string>

class TextFileReader;

// What the log viewer's file scan works on and found: the viewer's open log file (nullptr while
// no scan runs), the file offset of the first byte of the hit (-1: none) and the text found. One
// per process, owned by the console's globals; the viewer resets it before each scan and reads
// it once the scan's worker has finished, so the two never use it at once.
struct LogSearchState {
  TextFileReader* file = nullptr;
  int64_t foundOffset = -1;
  std::string foundText;
};
