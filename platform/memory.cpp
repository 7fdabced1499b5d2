/*
 * Routes all allocation through malloc, realloc and free. A zero-byte request is raised to one
 * byte, so a null result always means failure; the tag argument is ignored.
 */
#include "pdfcodecs/platform/memory.h"

#include <cstdlib>
#include <new>

void* MKallocI(std::size_t size, unsigned int /*tag*/) { return std::malloc(size == 0 ? 1 : size); }

void* MKreallocI(void* block, std::size_t size, unsigned int tag) {
  // A null block makes this an ordinary allocation.
  if (!block) return MKallocI(size, tag);
  return std::realloc(block, size == 0 ? 1 : size);
}

void MKfree(void* block) { std::free(block); }

void* MKAllocated::operator new(std::size_t size) {
  // Unlike MKallocI, failure here throws instead of returning null.
  void* block = MKallocI(size, 255);
  if (!block) throw std::bad_alloc();
  return block;
}
void* MKAllocated::operator new[](std::size_t size) { return operator new(size); }
void MKAllocated::operator delete(void* block) noexcept { MKfree(block); }
void MKAllocated::operator delete[](void* block) noexcept { MKfree(block); }
