#pragma once

// Reads a small file whole for the file tests: its text, or "<none>" when it cannot be opened.

#include <string>

#include "platform/os/file.h"

namespace os::testing {

inline std::string ReadText(const std::string& path) {
  File file;
  if (file.Open(path, kAccessRead, kShareAll, FileDisposition::kOpenExisting) != 0) return "<none>";
  std::string text(4096, '\0');
  size_t done = 0;
  file.ReadAt(0, text.data(), text.size(), &done);
  text.resize(done);
  return text;
}

}  // namespace os::testing
