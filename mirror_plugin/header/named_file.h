// NamedFile: an open file and the name it was opened with (a Windows path, resolved through the
// volume table). One owner; the held file is exchanged and closed atomically.
#pragma once

#include <cstdint>

#include "mirror_plugin/runtime/handle_holder.h"
#include "mirror_plugin/runtime/string_buf.h"
#include "platform/os/error.h"
#include "platform/os/file.h"

namespace duplane {

class NamedFile {
 public:
  NamedFile() = default;
  NamedFile(const NamedFile&) = delete;
  NamedFile& operator=(const NamedFile&) = delete;

  // Opens or creates `name` with exactly these modes; on success the new file replaces the one
  // held before and the name is kept. 0 or the system error (a path outside every volume is
  // refused with its error).
  os::ErrorCode Open(const char* name, unsigned access, unsigned sharing,
                     os::FileDisposition disposition, unsigned flags);
  // Deletes the named file (the file is not closed first): 0 or the system error; 5023 when no
  // name is kept.
  os::ErrorCode Delete();
  // Sets the end of the file at `size`: 0 or the system error.
  os::ErrorCode SetSize(uint64_t size);
  void Close() { file_.Close(); }

  os::File* file() const { return file_.get(); }
  const StringBuf& name() const { return name_; }

 private:
  HandleHolder<os::File> file_;
  StringBuf name_;
};

}  // namespace duplane
