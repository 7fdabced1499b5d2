// Symbol visibility for libpdfcodecs: only what carries PDFCODECS_API is
// exported; everything else is built hidden. PDFCODECS_LOCAL keeps a member
// of an exported class (a private helper) out of the exported symbols.
#pragma once

#if defined(PDFCODECS_BUILDING)
#define PDFCODECS_API __attribute__((visibility("default")))
#define PDFCODECS_LOCAL __attribute__((visibility("hidden")))
#else
#define PDFCODECS_API
#define PDFCODECS_LOCAL
#endif
