// PNG row filters of PDF predictors 10 to 15, one row at a time.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"

// Filter types, and the selection flags of Predict_PNG_row's mask.
enum : std::uint8_t { kPngNone = 0, kPngSub = 1, kPngUp = 2, kPngAverage = 3, kPngPaeth = 4 };
enum : std::uint8_t {
  kPngMaskNone = 0x08,
  kPngMaskSub = 0x10,
  kPngMaskUp = 0x20,
  kPngMaskAverage = 0x40,
  kPngMaskPaeth = 0x80,
  kPngMaskAll = 0xF8,
};

// Undoes filter `type` in place on row_length bytes of row, given the
// previous row's restored bytes (zeros before the first row). Neither
// pointer includes a type byte. Type 0 and types above 4 leave the row alone.
PDFCODECS_API void UnPredict_PNG_row(std::uint32_t row_length, std::uint8_t bits_per_pixel, std::uint8_t* row,
                                     const std::uint8_t* previous, std::uint8_t type);

// Filters one row for encoding. row holds a type byte and row_length data
// bytes. row_set points at five buffers of row_length + 1 bytes: previous
// row (zeroed before an image's first row), Sub, Up, Average, Paeth, whose
// first bytes the caller sets to 1, 2, 3 and 4. The flagged filter with the
// smallest sum of magnitudes is chosen (ties keep the earlier one; a single
// flag is applied without sums). Afterwards row holds the chosen type and
// filtered data, and the previous-row buffer the unfiltered row.
PDFCODECS_API void Predict_PNG_row(std::uint32_t row_length, std::uint8_t bits_per_pixel, std::uint8_t* row,
                                   std::uint8_t** row_set, std::uint8_t mask);
