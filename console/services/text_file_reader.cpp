#include "console/services/text_file_reader.h"

#include <algorithm>

bool TextFileReader::Open(const std::string& path) {
  Close();
  if (file_.Open(path, os::kAccessRead, os::kShareAll, os::FileDisposition::kOpenExisting) != 0) return false;
  return true;
}

void TextFileReader::Close() {
  file_.Close();
  position_ = 0;
  eof_ = false;
  buffer_.clear();
  bufferStart_ = 0;
}

int64_t TextFileReader::Size() const {
  std::uint64_t size = 0;
  if (!file_.IsOpen() || file_.Size(&size) != 0) return 0;
  return static_cast<int64_t>(size);
}

bool TextFileReader::Seek(int64_t offset, Origin origin) {
  if (!file_.IsOpen()) return false;
  const int64_t size = Size();
  // A log truncated or written again while it is open no longer holds the bytes buffered: after
  // a change of size the file is read again.
  if (size != bufferedFileSize_) buffer_.clear();
  const int64_t target = origin == Origin::kEnd ? size + offset : offset;
  position_ = std::clamp<int64_t>(target, 0, size);
  eof_ = false;
  return true;
}

int TextFileReader::PeekRaw() {
  if (!file_.IsOpen()) return -1;
  const int64_t end = bufferStart_ + static_cast<int64_t>(buffer_.size());
  if (position_ < bufferStart_ || position_ >= end) {
    // A reader walking back through the file (to find line starts) gets the bytes before it.
    const int64_t start = position_ < bufferStart_ ? std::max<int64_t>(0, position_ - kBufferSize + 1) : position_;
    buffer_.resize(kBufferSize);
    std::size_t done = 0;
    if (file_.ReadAt(static_cast<std::uint64_t>(start), buffer_.data(), kBufferSize, &done) != 0) done = 0;
    buffer_.resize(done);
    bufferStart_ = start;
    bufferedFileSize_ = Size();
    if (position_ >= start + static_cast<int64_t>(done)) return -1;
  }
  return static_cast<unsigned char>(buffer_[static_cast<std::size_t>(position_ - bufferStart_)]);
}

int TextFileReader::ByteAt(int64_t offset) {
  if (offset < 0) return -1;
  const int64_t position = position_;
  position_ = offset;
  const int byte = PeekRaw();
  position_ = position;
  return byte;
}

int TextFileReader::GetChar() {
  const int byte = PeekRaw();
  if (byte < 0) {
    eof_ = true;
    return -1;
  }
  ++position_;
  if (byte == '\r' && PeekRaw() == '\n') {
    ++position_;
    return '\n';
  }
  return byte;
}

std::size_t TextFileReader::Read(char* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const int c = GetChar();
    if (c < 0) break;
    buffer[done++] = static_cast<char>(c);
  }
  return done;
}

char* TextFileReader::ReadLine(char* buffer, std::size_t size, std::size_t* length) {
  if (size == 0) return nullptr;
  std::size_t done = 0;
  bool ended = false;
  while (done + 1 < size) {
    const int c = GetChar();
    if (c < 0) break;
    if (c == '\n') {
      // The last line's line feed stays, so that a reader can tell a file that ends with one.
      if (PeekRaw() < 0) buffer[done++] = '\n';
      ended = true;
      break;
    }
    buffer[done++] = static_cast<char>(c);
  }
  buffer[done] = '\0';
  if (length != nullptr) *length = done;
  return done == 0 && !ended ? nullptr : buffer;
}
