// Jbig2Page: one page of the stream, its segments (not owned) in stream
// order and, from DecodePage to FreePageData, its bitmap.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdfcodecs/jbig2/jbig2_image.h"
#include "pdfcodecs/platform/memory.h"

class Jbig2Segment;

inline constexpr std::uint32_t kJbig2UnknownHeight = 0xFFFFFFFFu;

struct Jbig2Page : public MKAllocated {
  bool has_information = false;
  std::uint32_t number = 0;
  std::uint32_t height = kJbig2UnknownHeight;
  std::uint32_t width = 0;
  std::uint32_t x_resolution = 0;
  std::uint32_t y_resolution = 0;
  std::uint32_t max_stripe_size = 0;
  bool striped = false;
  std::uint8_t flags = 0;
  std::int32_t default_operator = 0;
  bool operator_overridden = false;
  std::unique_ptr<DJBig2Image> bitmap;
  std::vector<Jbig2Segment*> segments;
};

// Reads the page information (and, for an unknown height, the end-of-stripe
// rows) into the page; 0, or -1 when the page has no usable information.
int PreparePageInformation(Jbig2Page& page);
// Makes the bitmap if there is none and decodes every segment of the page
// onto it; the result of the last segment (0 when there are none), or -1
// when the bitmap cannot be made.
int DecodeJbig2Page(Jbig2Page& page);
