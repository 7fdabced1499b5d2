/*
 * Describes pixel memory either as a rectangle in image coordinates (data, stride, bytes per
 * pixel, left/top/right/bottom) or as a linear byte buffer with a capacity and a fill count.
 * Create allocates memory the block owns, the Attach overloads wrap caller memory without owning
 * it, and Reset frees only owned memory before clearing every field. CopyDataTo moves pixels out
 * of a rectangular block, either into its overlap with another rectangle or row by row into a
 * linear buffer; active_row and active_offset let a copy cut short by a full buffer resume at the
 * same byte.
 */
#include "pdfcodecs/jpeg/block_data.h"

#include <algorithm>
#include <cstring>

#include "pdfcodecs/result_codes.h"

namespace rc = pdfcodecs::rc;

DBlockData::DBlockData()
    : data(nullptr),
      stride(0),
      bytes_per_pixel(1),
      left(0),
      top(0),
      right(0),
      bottom(0),
      owned(0),
      active_row(0),
      active_offset(0),
      linear_capacity(0),
      linear_fill(0) {}

DBlockData::DBlockData(const DBlockData& other) : DBlockData() { *this = other; }

DBlockData& DBlockData::operator=(const DBlockData& other) {
  if (this == &other) return *this;
  Reset();
  data = other.data;
  stride = other.stride;
  bytes_per_pixel = other.bytes_per_pixel;
  left = other.left;
  top = other.top;
  right = other.right;
  bottom = other.bottom;
  // A copy shares the source's pointer but never owns it, so only the source's Reset frees the
  // memory.
  owned = 0;
  active_row = other.active_row;
  active_offset = other.active_offset;
  linear_capacity = other.linear_capacity;
  linear_fill = other.linear_fill;
  return *this;
}

DBlockData::~DBlockData() { Reset(); }

void DBlockData::Reset() {
  if (owned) MKfree(data);
  data = nullptr;
  stride = 0;
  bytes_per_pixel = 1;
  left = top = right = bottom = 0;
  owned = 0;
  active_row = active_offset = 0;
  linear_capacity = linear_fill = 0;
}

// For width 100, height 50 and three bytes per pixel the row is 300 bytes and the block 15000.
// When the size is too large or the allocation fails, data stays null and stride zero while the
// bounds and bytes_per_pixel keep the requested values.
void DBlockData::Create(std::uint32_t width, std::uint32_t height, std::uint32_t bpp) {
  Reset();
  right = static_cast<std::int32_t>(width);
  bottom = static_cast<std::int32_t>(height);
  bytes_per_pixel = bpp;
  const std::uint64_t row = std::uint64_t{width} * bpp;
  const std::uint64_t size = row * height;
  // Sizes past 32 bits cannot be described by the stride field.
  if (row > UINT32_MAX || size > UINT32_MAX) return;
  data = static_cast<unsigned char*>(MKallocI(static_cast<std::size_t>(size), 0xFF));
  if (!data) return;
  stride = static_cast<std::uint32_t>(row);
  owned = 1;
}

void DBlockData::Attach(unsigned char* bytes, std::uint32_t row_stride, std::uint32_t l, std::uint32_t t,
                        std::uint32_t r, std::uint32_t b, std::uint32_t bpp) {
  Reset();
  data = bytes;
  stride = row_stride;
  left = static_cast<std::int32_t>(l);
  top = static_cast<std::int32_t>(t);
  right = static_cast<std::int32_t>(r);
  bottom = static_cast<std::int32_t>(b);
  bytes_per_pixel = bpp;
}

void DBlockData::Attach(unsigned char* bytes, unsigned int size) {
  Reset();
  data = bytes;
  linear_capacity = size;
  linear_fill = 0;
}

bool DBlockData::ContainRect(const tagRECT& r) const {
  return left <= r.left && top <= r.top && right >= r.right && bottom >= r.bottom;
}

bool DBlockData::ContainPoint(tagPOINT p) const {
  // Unlike ContainRect's exclusive right and bottom, a point lying on the right or bottom edge
  // counts as contained.
  return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
}

bool DBlockData::IsIntersect(const tagRECT& r) const {
  return top < r.bottom && bottom > r.top && left < r.right && right > r.left;
}

unsigned char* DBlockData::GetAddressForRect(const tagRECT& r) const {
  if (IsEmpty() || !ContainRect(r)) return nullptr;
  return data + std::ptrdiff_t{r.top - top} * stride + std::ptrdiff_t{r.left - left} * bytes_per_pixel;
}

unsigned char* DBlockData::GetAddressForPoint(tagPOINT p) const {
  if (IsEmpty() || !ContainPoint(p)) return nullptr;
  // With left 10, top 20, stride 300 and 3 bytes per pixel, point (12, 21) lies at data + 1 * 300
  // + 2 * 3 = data + 306.
  return data + std::ptrdiff_t{p.y - top} * stride + std::ptrdiff_t{p.x - left} * bytes_per_pixel;
}

unsigned int DBlockData::AddData(const unsigned char* bytes, unsigned int n) {
  // Clamping fill to capacity keeps room at zero instead of wrapping. With capacity 100, fill 90
  // and n 25, ten bytes are copied and 10 is returned, so the caller offers the other 15 later.
  const unsigned int room = linear_capacity - std::min(linear_fill, linear_capacity);
  const unsigned int taken = std::min(n, room);
  if (taken) std::memcpy(data + linear_fill, bytes, taken);
  linear_fill += taken;
  return taken;
}

QKRESULT DBlockData::CopyDataTo(DBlockData& target) {
  if (IsLinear()) return rc::kNotImplemented;
  if (target.IsEmpty()) return rc::kJfifNeedOutput;
  if (!target.IsLinear()) {
    // Pixels of another size would overrun the target's rows.
    if (target.bytes_per_pixel != bytes_per_pixel) return rc::kJfifFailure;
    const tagRECT common{std::max(left, target.left), std::max(top, target.top), std::min(right, target.right),
                         std::min(bottom, target.bottom)};
    if (common.left >= common.right || common.top >= common.bottom) return rc::kDone;
    const unsigned char* from = GetAddressForRect(common);
    unsigned char* to = target.GetAddressForRect(common);
    if (!from || !to) return rc::kDone;
    const std::size_t row_bytes = std::size_t(common.right - common.left) * bytes_per_pixel;
    for (std::int32_t y = common.top; y < common.bottom; ++y, from += stride, to += target.stride)
      std::memcpy(to, from, row_bytes);
    return rc::kDone;
  }
  if (IsEmpty()) return rc::kDone;
  // Each pass hands over the rest of the active row from active_offset. With 300-byte rows, offset
  // 120 and a target that takes 100 bytes, the offset becomes 220 and the call returns
  // kJfifNeedOutput, so the next call continues at byte 220 of that row.
  const std::uint32_t row_bytes = std::uint32_t(std::max(right - left, 0)) * bytes_per_pixel;
  while (!IsPosActiveFinished()) {
    const unsigned int rest = row_bytes - std::min(active_offset, row_bytes);
    const unsigned int taken =
        target.AddData(data + std::size_t{active_row} * stride + active_offset, rest);
    if (taken < rest) {
      active_offset += taken;
      return rc::kJfifNeedOutput;
    }
    ++active_row;
    active_offset = 0;
  }
  return rc::kDone;
}
