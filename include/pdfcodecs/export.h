// Symbol visibility for libpdfcodecs: only what carries PDFCODECS_API is
// exported; everything else is built hidden.
#pragma once

#if defined(PDFCODECS_BUILDING)
#define PDFCODECS_API __attribute__((visibility("default")))
#else
#define PDFCODECS_API
#endif
