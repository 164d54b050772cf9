// A writeback the disk failed, on request: a failing disk cannot be had here. This test program
// takes the place of the system's fdatasync (the call that flushes a file's data, which only an
// image's flushes make: other files are flushed whole) and of its pwritev2 with RWF_DSYNC (a
// durable write of an image's own range, which only a FUA write makes), which run as ever and
// then report EIO for as many calls as were asked, as the system reports a lost writeback once
// to the descriptor that synchronises next.
#pragma once

#include <functional>

namespace image_device {

void FailNextDataFlushes(int count);
void FailNextDurableWrites(int count);
// Runs `step` once, within the next durable write, before its data reaches the system: what
// happens beside a durable write, between its start and its end.
void BeforeNextDurableWrite(std::function<void()> step);

}  // namespace image_device
