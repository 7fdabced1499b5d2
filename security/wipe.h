// Clearing key material in a way the compiler may not drop as a dead store.
#pragma once

#include <cstddef>
#include <string.h>

namespace pdfcodecs::security {

inline void Wipe(void* p, std::size_t n) { ::explicit_bzero(p, n); }

}  // namespace pdfcodecs::security
