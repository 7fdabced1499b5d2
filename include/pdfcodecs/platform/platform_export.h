// Symbol visibility for the runtime layer (libpdfcodecs_platform).
#pragma once

#if defined(PDFCODECS_PLATFORM_BUILDING)
#define PDFC_PLATFORM_API __attribute__((visibility("default")))
#else
#define PDFC_PLATFORM_API
#endif
