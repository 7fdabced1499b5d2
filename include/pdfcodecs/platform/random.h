// Random bytes from the operating system's cryptographic source.
#pragma once

#include <cstddef>

#include "pdfcodecs/platform/platform_export.h"
#include "pdfcodecs/platform/result.h"

// Fills buffer with size random bytes; returns 0 or qk_runtime::kIoError.
PDFC_PLATFORM_API QKRESULT QKRandomBytes(void* buffer, std::size_t size);
