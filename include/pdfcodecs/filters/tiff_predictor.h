// TIFF predictor 2 (horizontal differencing) of PDF's LZW and Flate
// streams, one row at a time: each sample is stored as its difference from
// the same component of the pixel to its left, modulo 2^bits.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"

// Restores, in place, a row of `columns` pixels of `colors` samples each,
// packed most significant bit first at 1, 2, 4, 8 or 16 bits per component
// (16-bit samples big-endian). Bits after the last sample (the row's
// padding) are left alone; other sample sizes leave the row untouched.
PDFCODECS_API void UnPredict_TIFF_row(std::uint32_t columns, std::uint8_t colors, std::uint8_t bits_per_component,
                                      std::uint8_t* row);

// The reverse: replaces each sample of the row by its difference from the
// sample one pixel to the left.
PDFCODECS_API void Predict_TIFF_row(std::uint32_t columns, std::uint8_t colors, std::uint8_t bits_per_component,
                                    std::uint8_t* row);
