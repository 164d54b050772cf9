// A writeback the disk failed, on request: a failing disk cannot be had here. This test program
// takes the place of the system's fdatasync (the call that flushes a file's data, which only an
// image's flushes make: other files are flushed whole), which runs as ever and then reports EIO
// for as many calls as were asked, as the system reports a lost writeback once to the descriptor
// that flushes next.
#pragma once

namespace image_device {

void FailNextDataFlushes(int count);

}  // namespace image_device
