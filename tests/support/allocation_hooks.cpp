// The program's own definitions of the runtime's allocation functions. The
// library objects linked into a test program bind to these at link time; the
// program also exports them (see tests/CMakeLists.txt), so the runtime
// library's own calls (MKAllocated's operators) come here too. Each call is
// passed on to the runtime library's function of the same name.
#include "allocation_hooks.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "pdfcodecs/platform/memory.h"

namespace {

std::atomic<std::uint64_t> g_fail_countdown{0};
std::atomic<std::int64_t> g_live_blocks{0};

struct RuntimeFunctions {
  void* (*alloc)(std::size_t, unsigned int);
  void* (*realloc)(void*, std::size_t, unsigned int);
  void (*free)(void*);
};

template <typename Function>
Function NextDefinition(const char* mangled_name) {
  void* address = dlsym(RTLD_NEXT, mangled_name);
  if (!address) {
    std::fprintf(stderr, "allocation hooks: the runtime library has no %s\n", mangled_name);
    std::abort();
  }
  return reinterpret_cast<Function>(address);
}

const RuntimeFunctions& Runtime() {
  static const RuntimeFunctions functions{
      NextDefinition<void* (*)(std::size_t, unsigned int)>("_Z8MKallocImj"),
      NextDefinition<void* (*)(void*, std::size_t, unsigned int)>("_Z10MKreallocIPvmj"),
      NextDefinition<void (*)(void*)>("_Z6MKfreePv")};
  return functions;
}

// True when the allocation about to happen was chosen to fail.
bool InjectedFailure() {
  std::uint64_t n = g_fail_countdown.load(std::memory_order_relaxed);
  while (n != 0) {
    if (g_fail_countdown.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) return n == 1;
  }
  return false;
}

}  // namespace

// Built with hidden visibility like everything else, so exported by hand.
#define PDFCODECS_TEST_HOOK __attribute__((visibility("default")))

PDFCODECS_TEST_HOOK void* MKallocI(std::size_t size, unsigned int tag) {
  if (InjectedFailure()) return nullptr;
  void* block = Runtime().alloc(size, tag);
  if (block) g_live_blocks.fetch_add(1, std::memory_order_relaxed);
  return block;
}

PDFCODECS_TEST_HOOK void* MKreallocI(void* block, std::size_t size, unsigned int tag) {
  if (!block) return MKallocI(size, tag);
  if (InjectedFailure()) return nullptr;
  return Runtime().realloc(block, size, tag);
}

PDFCODECS_TEST_HOOK void MKfree(void* block) {
  if (!block) return;
  g_live_blocks.fetch_sub(1, std::memory_order_relaxed);
  Runtime().free(block);
}

namespace mk_testing {
void FailNthAllocation(std::uint64_t n) { g_fail_countdown.store(n, std::memory_order_relaxed); }
std::int64_t LiveBlocks() { return g_live_blocks.load(std::memory_order_relaxed); }
}  // namespace mk_testing
