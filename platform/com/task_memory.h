#pragma once

#include <cstddef>

// The task allocator through which COM callers and callees hand memory to each other (strings
// of ProgIDFromCLSID and StringFromCLSID, for instance). Safe from any thread; CoTaskMemFree
// accepts null. A failed allocation returns null.
void* CoTaskMemAlloc(std::size_t size);
void* CoTaskMemRealloc(void* block, std::size_t size);
void CoTaskMemFree(void* block);
