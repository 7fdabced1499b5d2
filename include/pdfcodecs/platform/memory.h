// Runtime memory functions. Every block the codec library allocates goes
// through these so that a host can account for and replace the allocator.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/platform/platform_export.h"

// Allocates size bytes; the second argument is an allocation tag that the
// library always passes as 0xFF. Returns null when out of memory. A size of
// 0 gives a valid, unique block.
PDFC_PLATFORM_API void* MKallocI(std::size_t size, unsigned int tag);
// Resizes a block (null allocates); returns null and leaves the block alone
// when out of memory.
PDFC_PLATFORM_API void* MKreallocI(void* block, std::size_t size, unsigned int tag);
// Frees a block; null is ignored.
PDFC_PLATFORM_API void MKfree(void* block);

// Base for classes whose instances must live in runtime memory: class-level
// new/delete go through MKallocI (size, 255) and MKfree.
struct PDFC_PLATFORM_API MKAllocated {
  static void* operator new(std::size_t size);
  static void* operator new[](std::size_t size);
  static void operator delete(void* block) noexcept;
  static void operator delete[](void* block) noexcept;
};
