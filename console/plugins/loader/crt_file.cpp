/*
 * Wraps one C stream: Open stores it, the reads and moves work on its shared position, Close gives
 * it up, and without a stream each call returns its failure value.
 */
#include "console/plugins/loader/crt_file.h"

#include <cstring>

std::FILE* CrtFile::Open(const char* fileName, const char* mode) {
  std::FILE* stream = std::fopen(fileName, mode);
  if (stream != nullptr) stream_ = stream;
  return stream;
}

int CrtFile::Close() {
  if (stream_ == nullptr) return EOF;
  const int result = std::fclose(stream_);
  // Cleared even when fclose fails, since the stream may not be used afterwards.
  stream_ = nullptr;
  return result;
}

// Set only once a read has hit the end: 0 right after opening an empty file.
int CrtFile::IsEof() const { return stream_ == nullptr ? 1 : std::feof(stream_); }

int CrtFile::Seek(int64_t offset, int origin) {
  return stream_ == nullptr ? -1 : fseeko(stream_, static_cast<off_t>(offset), origin);
}

int64_t CrtFile::Tell() const { return stream_ == nullptr ? -1 : static_cast<int64_t>(ftello(stream_)); }

std::size_t CrtFile::Read(void* buffer, std::size_t count) {
  return stream_ == nullptr ? 0 : std::fread(buffer, 1, count, stream_);
}

int CrtFile::GetChar() { return stream_ == nullptr ? EOF : std::fgetc(stream_); }

bool CrtFile::GetChar(char* out) {
  const int c = GetChar();
  if (c == EOF) return false;
  *out = static_cast<char>(c);
  return true;
}

char* CrtFile::ReadString(char* buffer, int size) {
  return stream_ == nullptr ? nullptr : std::fgets(buffer, size, stream_);
}

char* CrtFile::ReadLine(char* buffer, int size) {
  if (ReadString(buffer, size) == nullptr) return nullptr;
  const std::size_t length = std::strlen(buffer);
  // No newline means a last line without one, or a piece of a line longer than the buffer.
  if (length == 0 || buffer[length - 1] != '\n') return buffer;
  // Before the end when one more byte can be read.
  const int next = std::fgetc(stream_);
  // For "a\nb\n" the calls give "a", then "b\n".
  if (next == EOF) return buffer;
  std::ungetc(next, stream_);
  buffer[length - 1] = '\0';
  return buffer;
}
