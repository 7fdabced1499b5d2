#include "pdfcodecs/platform/memory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::uint64_t> g_fail_countdown{0};
std::atomic<std::int64_t> g_live_blocks{0};

// True when the allocation about to happen was chosen to fail.
bool InjectedFailure() {
  std::uint64_t n = g_fail_countdown.load(std::memory_order_relaxed);
  while (n != 0) {
    if (g_fail_countdown.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) return n == 1;
  }
  return false;
}
}  // namespace

void* MKallocI(std::size_t size, unsigned int /*tag*/) {
  if (InjectedFailure()) return nullptr;
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block) g_live_blocks.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void* MKreallocI(void* block, std::size_t size, unsigned int tag) {
  if (!block) return MKallocI(size, tag);
  if (InjectedFailure()) return nullptr;
  return std::realloc(block, size == 0 ? 1 : size);
}

void MKfree(void* block) {
  if (!block) return;
  g_live_blocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
}

void* MKAllocated::operator new(std::size_t size) {
  void* block = MKallocI(size, 255);
  if (!block) throw std::bad_alloc();
  return block;
}
void* MKAllocated::operator new[](std::size_t size) { return operator new(size); }
void MKAllocated::operator delete(void* block) noexcept { MKfree(block); }
void MKAllocated::operator delete[](void* block) noexcept { MKfree(block); }

namespace mk_testing {
void FailNthAllocation(std::uint64_t n) { g_fail_countdown.store(n, std::memory_order_relaxed); }
std::int64_t LiveBlocks() { return g_live_blocks.load(std::memory_order_relaxed); }
}  // namespace mk_testing
