// DBlockData: a block of pixels in memory, either a rectangle placed in image
// coordinates (a view of a caller's frame buffer or an own allocation) or a
// linear byte buffer filled front to back. CopyDataTo moves pixels between
// two blocks and, into a linear target, stops when the target is full and
// continues from the same byte with the next target.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/memory.h"
#include "pdfcodecs/platform/result.h"

struct tagRECT {
  std::int32_t left, top, right, bottom;
};

struct tagPOINT {
  std::int32_t x, y;
};

class PDFCODECS_API DBlockData : public MKAllocated {
 public:
  DBlockData();
  // A copy views the same pixels and never owns them.
  DBlockData(const DBlockData& other);
  DBlockData& operator=(const DBlockData& other);
  ~DBlockData();

  // Frees owned data and empties the block (1 byte per pixel).
  void Reset();
  // An owned width x height block; on a failed allocation the block keeps
  // the rectangle with no data.
  void Create(std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_pixel);
  // A rectangle view of caller memory: data is the pixel at (left, top).
  void Attach(unsigned char* data, std::uint32_t stride, std::uint32_t left, std::uint32_t top, std::uint32_t right,
              std::uint32_t bottom, std::uint32_t bytes_per_pixel);
  // A linear buffer of size bytes, empty.
  void Attach(unsigned char* data, unsigned int size);

  bool IsEmpty() const { return data == nullptr; }
  bool IsLinear() const { return linear_capacity != 0; }
  void ResetPosActive() { active_row = active_offset = 0; }
  bool IsPosActiveFinished() const { return std::int64_t{top} + active_row >= bottom; }
  bool ContainRect(const tagRECT& r) const;
  // Both ends included: x = right is inside.
  bool ContainPoint(tagPOINT p) const;
  bool IsIntersect(const tagRECT& r) const;
  unsigned char* GetAddressForRect(const tagRECT& r) const;
  unsigned char* GetAddressForPoint(tagPOINT p) const;
  // Appends up to n bytes to a linear buffer; returns how many it took.
  unsigned int AddData(const unsigned char* bytes, unsigned int n);
  // 0x02050000 done (or nothing in common); 0x02052712 target missing or
  // full (call again with a new target); 0x820504b0 this block is linear.
  QKRESULT CopyDataTo(DBlockData& target);

  unsigned char* data;
  std::uint32_t stride;
  std::uint32_t bytes_per_pixel;
  std::int32_t left, top, right, bottom;
  std::uint32_t owned;
  std::uint32_t active_row;
  std::uint32_t active_offset;
  std::uint32_t linear_capacity;
  std::uint32_t linear_fill;
};
