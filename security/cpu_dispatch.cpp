/*
 * Asks the CPU once, on first use, for AES-NI and the SHA extensions, counting each only alongside
 * SSE4.1. A process-wide flag can turn both Use answers off so that the portable code runs.
 */
#include "security/cpu_dispatch.h"

#include <atomic>

#if (defined(__x86_64__) || defined(__i386__)) && !defined(PDFCODECS_PORTABLE_CRYPTO)
#include <cpuid.h>
#define PDFCODECS_X86_CRYPTO 1
#endif

namespace pdfcodecs::security {
namespace {

struct Features {
  bool aes = false;
  bool sha = false;
};

Features Detect() {
  Features f;
#if defined(PDFCODECS_X86_CRYPTO)
  unsigned int eax, ebx, ecx, edx;
  // Without CPUID leaf 1, both features stay false.
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return f;
  const bool sse41 = (ecx & bit_SSE4_1) != 0;
  f.aes = sse41 && (ecx & bit_AES) != 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) f.sha = sse41 && (ebx & bit_SHA) != 0;
#endif
  return f;
}

const Features& Cpu() {
  // Function-local static: Detect runs once, with thread-safe initialisation.
  static const Features features = Detect();
  return features;
}

std::atomic<bool> force_portable{false};

}  // namespace

bool CpuHasAesNi() { return Cpu().aes; }
bool CpuHasShaNi() { return Cpu().sha; }
// Relaxed ordering is enough here, since the flag guards no other data.
bool UseAesNi() { return Cpu().aes && !force_portable.load(std::memory_order_relaxed); }
bool UseShaNi() { return Cpu().sha && !force_portable.load(std::memory_order_relaxed); }
void ForcePortableCrypto(bool force) { force_portable.store(force, std::memory_order_relaxed); }

}  // namespace pdfcodecs::security
