/*
 * Provides the base row-locking protocol for frame buffers and an in-memory implementation. The
 * base UnlockRow calls the RowUnlocked hook only for a row that was actually locked, then clears
 * the descriptor. DMemoryFrameBuffer holds one zeroed block of rows, each padded to a multiple of
 * four bytes, and counts Prepare and unlock calls.
 */
#include "pdfcodecs/platform/frame_buffer.h"

#include <cstring>
#include <limits>

DFrameBuffer::~DFrameBuffer() = default;

void DFrameBuffer::UnlockRow(DBitsData* bits) {
  if (!bits || !bits->bits) return;
  RowUnlocked(*bits);
  *bits = DBitsData{};
}

void DFrameBuffer::ReleaseRow(DBitsData* bits) {
  // Unlike UnlockRow, this skips the RowUnlocked hook.
  if (bits) *bits = DBitsData{};
}

std::int32_t DFrameBuffer::Prepare(std::uint32_t) { return 0; }

void DFrameBuffer::RowUnlocked(const DBitsData&) {}

DMemoryFrameBuffer::DMemoryFrameBuffer(std::uint32_t width, std::uint32_t height, std::uint32_t bits_per_pixel)
    : DFrameBuffer(bits_per_pixel), width_(width), height_(height) {
  const std::uint64_t row_bits = std::uint64_t{width} * bits_per_pixel;
  // Rows are rounded up to whole 32-bit words: 10 pixels at 24 bits make 240 bits, which become 32
  // bytes.
  const std::uint64_t stride = (row_bits + 31) / 32 * 4;
  // A row's length travels in DBitsData as 32 bits; the whole image must fit
  // in memory's size type.
  if (stride > std::numeric_limits<std::uint32_t>::max()) return;
  // If either check fails, the constructor returns with no pixels allocated, and LockRow and Row
  // then return null.
  if (height != 0 && stride > std::numeric_limits<std::size_t>::max() / height) return;
  stride_ = static_cast<std::size_t>(stride);
  const std::size_t size = stride_ * height;
  pixels_ = static_cast<std::uint8_t*>(MKallocI(size, 255));
  if (pixels_) std::memset(pixels_, 0, size);
}

DMemoryFrameBuffer::~DMemoryFrameBuffer() { MKfree(pixels_); }

std::uint8_t* DMemoryFrameBuffer::LockRow(std::uint32_t row, std::uint32_t mode, DBitsData* bits,
                                          std::uint32_t* extra) {
  if (extra) *extra = 0;
  if (!pixels_ || row >= height_ || !bits) return nullptr;
  // The pointer addresses the row directly and is not copied; mode is only recorded.
  bits->bits = pixels_ + stride_ * row;
  bits->row = row;
  bits->bytes = static_cast<std::uint32_t>(stride_);
  bits->mode = mode;
  return bits->bits;
}

const std::uint8_t* DMemoryFrameBuffer::Row(std::uint32_t row) const {
  return pixels_ && row < height_ ? pixels_ + stride_ * row : nullptr;
}

std::int32_t DMemoryFrameBuffer::Prepare(std::uint32_t) {
  ++prepares_;
  return 0;
}

void DMemoryFrameBuffer::RowUnlocked(const DBitsData&) { ++unlocks_; }
