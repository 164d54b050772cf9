#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A thin file over the C runtime's buffered stream with a line reader (the server-log viewer's
// reading of downloaded logs). The owner closes it: destroying a CrtFile leaves its stream
// open. One thread at a time.
class CrtFile {
 public:
  CrtFile() = default;
  CrtFile(const CrtFile&) = delete;
  CrtFile& operator=(const CrtFile&) = delete;

  // Opens `fileName` with the C runtime's `mode` ("rb", "r+b", ...), other readers and writers
  // allowed; the stream, or null (the stream held before stays).
  std::FILE* Open(const char* fileName, const char* mode);
  // 0 on success, EOF on failure or without a stream.
  int Close();
  // Non-zero at the end of the file (or without a stream).
  int IsEof() const;
  // Moves the position; `origin` is SEEK_SET, SEEK_CUR or SEEK_END. 0 on success.
  int Seek(int64_t offset, int origin);
  int SeekFromStart(int64_t offset) { return Seek(offset, SEEK_SET); }
  // The position, -1 without a stream.
  int64_t Tell() const;
  // Bytes read into `buffer`.
  std::size_t Read(void* buffer, std::size_t count);
  // The next byte, or EOF at the end.
  int GetChar();
  bool GetChar(char* out);
  // Up to a newline (kept) or `size` - 1 bytes; null at the end of the file.
  char* ReadString(char* buffer, int size);
  // As ReadString, but a line feed that ends the text is dropped unless the line is the
  // file's last; a carriage return before it stays.
  char* ReadLine(char* buffer, int size);

 private:
  std::FILE* stream_ = nullptr;
};
