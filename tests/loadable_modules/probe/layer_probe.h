#pragma once

// The entry points of the layer probe module (layer_probe.exports), by which the layer test
// reads the operating-system layer's state as a loaded module sees it. The test binds them by
// name (never by linking). The probe keeps at most one file open; its calls may come from any
// thread, one at a time.

#include <cstddef>
#include <cstdint>

extern "C" {

// Opens `path` for reading and writing with no sharing and keeps it open; the layer's error.
uint32_t probe_hold_exclusive(const char* path);
// Closes the file that probe_hold_exclusive keeps.
void probe_release();
// Opens `path` for reading, sharing everything, and closes it again; the layer's error.
uint32_t probe_open_shared(const char* path);
// The current clock's monotonic milliseconds.
uint64_t probe_monotonic_milliseconds();
// The calling thread's last error.
uint32_t probe_thread_error();
// Copies the host folder of `drive` from the volume table; 0 when unmapped or too long.
int probe_host_folder(char drive, char* buffer, std::size_t size);

}
