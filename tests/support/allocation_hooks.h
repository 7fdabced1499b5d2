// Allocation hooks for the unit tests. The test programs carry their own
// MKallocI, MKreallocI and MKfree (allocation_hooks.cpp), which count the
// calls and can fail one, and pass every call on to the runtime library's
// functions; the shipped runtime has no such hooks.
#pragma once

#include <cstdint>

namespace mk_testing {
// Makes the n-th allocation from now (1 = the next one) fail, once; 0 turns
// it off. Counts MKallocI and MKreallocI calls process-wide.
void FailNthAllocation(std::uint64_t n);
// Blocks currently allocated and not freed, process-wide.
std::int64_t LiveBlocks();
}  // namespace mk_testing
