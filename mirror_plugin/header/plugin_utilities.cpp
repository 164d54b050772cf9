/*
 * Formats into buffers from malloc, splits texts, fetches system error texts and cuts the folder
 * off a path. The three formatting functions form a chain: the variadic one wraps its arguments
 * for the va_list one, which measures the text and passes the length on to the one that allocates.
 * The others stand alone and share no state.
 */
#include "mirror_plugin/header/plugin_utilities.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mirror_plugin/runtime/errno_values.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr size_t kSystemErrorTextLimit = 511;
constexpr size_t kDirectoryPartLimit = 260;

}  // namespace

int FormatAlloc(char** out, const char* format, va_list arguments, size_t length) {
  *out = static_cast<char*>(std::malloc(length + 1));
  if (*out == nullptr) {
    errno = errno_value::kNoMemory;
    return -1;
  }
  const int written = std::vsnprintf(*out, length + 1, format, arguments);
  // A text longer than measured is dropped, not handed out cut short.
  if (written < 0 || static_cast<size_t>(written) > length) {
    std::free(*out);
    *out = nullptr;
    return -1;
  }
  return written;
}

int FormatAllocMeasuredV(char** out, const char* format, va_list arguments) {
  *out = nullptr;
  va_list measured;
  // vsnprintf uses up the list it is given, so the measuring pass runs on a copy and leaves
  // `arguments` for the formatting.
  va_copy(measured, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measured);
  va_end(measured);
  if (length < 0) return -1;
  return FormatAlloc(out, format, arguments, static_cast<size_t>(length));
}

int FormatAllocMeasured(char** out, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = FormatAllocMeasuredV(out, format, arguments);
  va_end(arguments);
  return result;
}

StringBufArray& SplitString(StringBufArray& array, const char* text, char separator) {
  // Counts the pieces so that the array is resized once: "a;;b;" split at ";" has three separators
  // and ends in one, which makes the three pieces "a", "" and "b".
  errno = 0;
  size_t pieces = 0;
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == separator) ++pieces;
  }
  if (length != 0 && text[length - 1] != separator) ++pieces;
  if (array.Resize(pieces) != 0) {
    array.Resize(0);
    errno = errno_value::kNoMemory;
    return array;
  }
  size_t start = 0;
  for (size_t piece = 0; piece < pieces; ++piece) {
    const char* end = std::strchr(text + start, separator);
    const size_t stop = end != nullptr ? static_cast<size_t>(end - text) : length;
    array[piece].Assign(std::string(text + start, stop - start).c_str());
    start = stop + 1;
  }
  return array;
}

StringBuf& FormatSystemError(StringBuf& out, uint32_t code) {
  std::string text = os::ErrorText(code);
  // The system's text for a code it does not know is no text of that code.
  if (text == "An unknown system error occurred (code: " + std::to_string(code) + ").") {
    text.clear();
  }
  if (text.size() > kSystemErrorTextLimit) text.resize(kSystemErrorTextLimit);
  out.Assign(text.c_str());
  return out;
}

const char* GetDirectoryPart(const char* path) {
  thread_local char folder[kDirectoryPartLimit + 1];
  folder[0] = '\0';
  const char* last = path != nullptr ? std::strrchr(path, '\\') : nullptr;
  if (last == nullptr) return folder;
  // The + 1 takes in the backslash: in "C:\a\b" the last one is at 4, so five characters are
  // copied.
  const size_t length = static_cast<size_t>(last - path) + 1;
  if (length > kDirectoryPartLimit) return folder;
  std::memcpy(folder, path, length);
  folder[length] = '\0';
  return folder;
}

}  // namespace duplane
