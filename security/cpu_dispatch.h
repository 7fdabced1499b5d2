// The one place that decides whether the ciphers and hashes take the
// processor's AES and SHA instructions or the portable code. The CPU is
// asked once; the answer holds for the process.
#pragma once

namespace pdfcodecs::security {

// AES-NI (with SSE4.1) and the SHA extensions (with SSE4.1), when this CPU
// has them and the build keeps the hardware paths.
bool CpuHasAesNi();
bool CpuHasShaNi();

// Whether new work takes the hardware paths: the CPU has them and the
// portable code is not forced.
bool UseAesNi();
bool UseShaNi();

// Forces the portable code on or off for the whole process, so that tests
// can run every vector through both paths. The library never calls it.
void ForcePortableCrypto(bool force);

}  // namespace pdfcodecs::security
