// A PDF image's samples as the image dictionary describes them, and their
// conversion to PBM/PGM/PPM (PAM for CMYK, other component counts and
// alpha) with /Decode, /ImageMask and Indexed colour applied.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf_stream_decoding.h"

namespace pdfcodec {

struct ImageInfo {
  std::uint32_t width = 0, height = 0;
  int bits = 8;             // per component
  int components = 1;       // per sample as stored (1 for Indexed and masks)
  bool mask = false;        // /ImageMask true: 1 bit, stencil
  bool indexed = false;
  int base_components = 0;  // Indexed: components of the base space
  int hival = 0;
  std::vector<std::uint8_t> lookup;  // Indexed: (hival + 1) x base_components bytes
  std::vector<double> decode;        // /Decode, empty for the default
  std::string space = "?";           // colour space for listings
  bool known_space = true;           // false: component count guessed

  // Bytes of samples the dictionary states: whole-byte rows.
  std::uint64_t RowBytes() const { return (std::uint64_t{width} * components * bits + 7) / 8; }
  std::uint64_t SampleBytes() const { return RowBytes() * height; }
  // "100x80x3x8"
  std::string Dimensions() const;
};

// Reads an image XObject's or inline image's dictionary (inline images use
// the short keys and may name a colour space of `resources`). Returns
// nothing when Width or Height are missing or absurd.
std::optional<ImageInfo> DescribeImage(QPDFObjectHandle dict, QPDFObjectHandle resources = QPDFObjectHandle());

// Takes the sample layout an image codec reported (JPX images may leave out
// BitsPerComponent and ColorSpace; a JPEG knows its component count).
void ApplyCodecLayout(ImageInfo& info, const SampleLayout& layout);

// An image's alpha channel (its /SMask), decoded, at the image's size.
struct AlphaPlane {
  ImageInfo info;
  std::vector<std::uint8_t> samples;
};

// The file extension WritePnm will use: "pbm", "pgm", "ppm" or "pam".
std::string PnmExtension(const ImageInfo& info, bool alpha);

// Bytes of the rows WritePnm writes (its header aside).
std::uint64_t PnmRowBytes(const ImageInfo& info, bool alpha);

// Writes the image; samples shorter than the dictionary states are padded
// with zeros (the caller reports that). Returns false when the file cannot
// be written.
bool WritePnm(std::FILE* out, const ImageInfo& info, const std::vector<std::uint8_t>& samples,
              const AlphaPlane* alpha);

}  // namespace pdfcodec
