// The runtime's registry of error facilities: a library registers the
// facility number it uses in its result codes under a name.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/platform/platform_export.h"
#include "pdfcodecs/platform/result.h"

struct FacilityErrorInfo {
  QKRESULT code;
  const char* text;
};

// Registers (or replaces) a facility. descriptions may be null with count 0.
// The name and the descriptions are copied.
PDFC_PLATFORM_API QKRESULT RegisterFacilityErrorInfo(std::uint32_t facility,
                                                     const FacilityErrorInfo* descriptions,
                                                     std::uint32_t count, const char* name);
PDFC_PLATFORM_API QKRESULT UnRegisterFacilityErrorInfo(std::uint32_t facility);

// Copies the registered name of a facility into buffer (always terminated
// when capacity > 0) and returns true; false when it is not registered.
PDFC_PLATFORM_API bool QueryFacilityName(std::uint32_t facility, char* buffer, std::size_t capacity);
// Copies the registered text of a code, as QueryFacilityName does.
PDFC_PLATFORM_API bool QueryFacilityErrorText(QKRESULT code, char* buffer, std::size_t capacity);
