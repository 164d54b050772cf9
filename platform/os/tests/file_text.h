#pragma once

// Reading files whole in tests.

#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/file.h"

namespace os::testing {

// A small file's text through the file layer (its share modes apply), or "<none>" when it cannot
// be opened.
inline std::string ReadText(const std::string& path) {
  File file;
  if (file.Open(path, kAccessRead, kShareAll, FileDisposition::kOpenExisting) != 0) return "<none>";
  std::string text(4096, '\0');
  size_t done = 0;
  file.ReadAt(0, text.data(), text.size(), &done);
  text.resize(done);
  return text;
}

// A file's whole content, of any size, or "" when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace os::testing
