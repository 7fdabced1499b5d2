// Symbol visibility for the runtime layer (libpdfcodecs_platform).
// PDFC_PLATFORM_LOCAL keeps a member of an exported class out of the
// exported symbols.
#pragma once

#if defined(PDFCODECS_PLATFORM_BUILDING)
#define PDFC_PLATFORM_API __attribute__((visibility("default")))
#define PDFC_PLATFORM_LOCAL __attribute__((visibility("hidden")))
#else
#define PDFC_PLATFORM_API
#define PDFC_PLATFORM_LOCAL
#endif
