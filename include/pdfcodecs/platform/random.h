// Random bytes from the operating system's cryptographic source.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstddef>

#include "pdfcodecs/platform/platform_export.h"
#include "pdfcodecs/platform/result.h"

// Fills buffer with size random bytes; returns 0 or pdfcodecs::platform::rc::kIoError.
PDFC_PLATFORM_API QKRESULT QKRandomBytes(void* buffer, std::size_t size);
