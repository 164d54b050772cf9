// Small utilities of the mirror plug-in: formatting into a new buffer, splitting a text at a
// separator, the text of a system error code and the folder part of a path. All are safe from
// any thread (GetDirectoryPart answers in a buffer of the calling thread).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "mirror_plugin/runtime/string_buf.h"
#include "mirror_plugin/runtime/string_buf_array.h"

namespace duplane {

// Formats into a new buffer of `length` + 1 bytes, `length` being the formatted length the
// caller measured. Returns the characters written with the text in `*out` (freed with free()),
// or -1 with `*out` null: errno ENOMEM without memory, or a formatting failure (including a
// text longer than `length`).
int FormatAlloc(char** out, const char* format, va_list arguments, size_t length);

// Measures and formats in one call: the text in `*out` (freed with free()) or -1 as above.
int FormatAllocMeasured(char** out, const char* format, ...) __attribute__((format(printf, 2, 3)));
int FormatAllocMeasuredV(char** out, const char* format, va_list arguments);

// Splits `text` at every `separator` into `array`: the runs between separators, an empty run
// for two separators in a row, none for a final separator or an empty (or null) text. errno is
// 0 unless the resize failed (the array is then empty).
StringBufArray& SplitString(StringBufArray& array, const char* text, char separator);

// The system's English text of `code` on one line (at most 511 characters); empty when the
// system has none.
StringBuf& FormatSystemError(StringBuf& out, uint32_t code);

// The path up to and including its last backslash ("" without one), in a buffer of the calling
// thread valid until its next call. A folder part longer than 260 characters gives "".
const char* GetDirectoryPart(const char* path);

}  // namespace duplane
