// The standard-error trace lines of the binary disk header functions: entry, parameters, notes,
// errors and the exit with the result. Lines go to the trace log of the plug-in.
#pragma once

#include <cstdint>

namespace duplane {

class DiskTrace {
 public:
  // Writes the entry line and, when `parameters` is given, the parameter line formatted from it
  // (its first argument is the function name).
  DiskTrace(const char* function, const char* parameters, ...)
      __attribute__((format(printf, 3, 4)));
  explicit DiskTrace(const char* function);
  DiskTrace(const DiskTrace&) = delete;
  DiskTrace& operator=(const DiskTrace&) = delete;

  // An error line (level 1) and the thread's last error `code`; returns `code`.
  uint32_t Fail(uint32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // A note (level 3).
  void Note(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The exit line with the result, and the last error set to `code`.
  uint32_t Return(uint32_t code);
  template <typename T>
  T* ReturnPointer(T* pointer, uint32_t code) {
    ExitWithPointer(pointer, code);
    return pointer;
  }
  const char* function() const { return function_; }

 private:
  void ExitWithPointer(const void* pointer, uint32_t code);
  const char* function_;
};

// The error line of an accessor, which traces nothing on success; sets the last error to 87
// and returns it.
uint32_t DiskAccessorFailed(const char* function);

}  // namespace duplane
