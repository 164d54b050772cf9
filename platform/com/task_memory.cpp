/*
 * Serves the task allocator from the C heap, raising a size of zero to one byte.
 */
#include "platform/com/task_memory.h"

#include <cstdlib>

void* CoTaskMemAlloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

void* CoTaskMemRealloc(void* block, std::size_t size) {
  return std::realloc(block, size == 0 ? 1 : size);
}

void CoTaskMemFree(void* block) { std::free(block); }
