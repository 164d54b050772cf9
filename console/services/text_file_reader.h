#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/file.h"

// A log file read as text while the server or another program may still be writing it: opened
// for shared reading, positioned by 64-bit byte offsets of the file, read a byte, a block or a
// line at a time; a seek after the file changed size reads what it holds now. Reading is in
// text mode: a CR LF pair arrives as one line feed, while Seek and Tell count the bytes of the
// file. The end-of-file flag is set by a read that found no more
// bytes and cleared by Seek. One thread at a time.
class TextFileReader {
 public:
  enum class Origin { kStart, kEnd };

  TextFileReader() = default;
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // Closes any open file first; false when the file cannot be opened.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }

  // `offset` from the start, or from the end (0 or negative); clamped to the file.
  bool Seek(int64_t offset, Origin origin = Origin::kStart);
  int64_t Tell() const { return position_; }
  bool IsEof() const { return eof_; }
  // The size measured now (the file may grow while it is open).
  int64_t Size() const;

  // The byte of the file at `offset` as it stands (a CR stays a CR), or -1 past the end. The
  // reading position does not move.
  int ByteAt(int64_t offset);
  // The next character, or -1 at the end of the file.
  int GetChar();
  // Up to `count` characters; fewer only at the end of the file.
  std::size_t Read(char* buffer, std::size_t count);
  // At most `size` - 1 characters up to and including a line feed, which is dropped unless it
  // is the file's last character; the text ends with a zero, and `length` (when given) counts
  // its characters, zero bytes of the file among them. nullptr at the end of the file.
  char* ReadLine(char* buffer, std::size_t size, std::size_t* length = nullptr);

 private:
  // The raw byte at `position_`, or -1 at the end; the buffer is refilled as needed.
  int PeekRaw();

  static constexpr std::size_t kBufferSize = 64 * 1024;
  os::File file_;
  int64_t position_ = 0;
  bool eof_ = false;
  std::vector<char> buffer_;
  int64_t bufferStart_ = 0;
  int64_t bufferedFileSize_ = 0;  // the file's size when the buffer was filled
};
