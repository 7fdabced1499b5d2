// DFrameBuffer: an image whose rows a decoder locks by index, fills and
// unlocks again, one row at a time. DMemoryFrameBuffer keeps the whole
// image in runtime memory, for tests and tools.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/platform/memory.h"
#include "pdfcodecs/platform/platform_export.h"

// The row a lock handed out.
struct DBitsData {
  std::uint8_t* bits = nullptr;  // first byte of the row, null when none is locked
  std::uint32_t row = 0;         // row index, 0 = top
  std::uint32_t bytes = 0;       // bytes the caller may write from bits
  std::uint32_t mode = 0;        // the lock mode it was asked with
};

class PDFC_PLATFORM_API DFrameBuffer : public MKAllocated {
 public:
  // Lock modes.
  static constexpr std::uint32_t kLockRead = 1;
  static constexpr std::uint32_t kLockWrite = 2;

  explicit DFrameBuffer(std::uint32_t bits_per_pixel) : bitsPerPixel(bits_per_pixel) {}
  DFrameBuffer(const DFrameBuffer&) = delete;
  DFrameBuffer& operator=(const DFrameBuffer&) = delete;
  virtual ~DFrameBuffer();

  // Locks row `row` and describes it in *bits; returns the row's first byte,
  // or null when the row cannot be had (the caller then stops). *extra, when
  // given, receives 0.
  virtual std::uint8_t* LockRow(std::uint32_t row, std::uint32_t mode, DBitsData* bits, std::uint32_t* extra) = 0;
  // Hands a written row back (the frame buffer may then store or show it).
  void UnlockRow(DBitsData* bits);
  // Gives up a locked row without counting it as finished.
  virtual void ReleaseRow(DBitsData* bits);
  // A hint from the writer (1: whole rows are about to be copied unchanged);
  // what it means is the frame buffer's business. Returns 0.
  virtual std::int32_t Prepare(std::uint32_t hint);

  // The pixel depth of the rows, in bits.
  std::uint32_t bitsPerPixel;

 protected:
  // Called by UnlockRow before the record is cleared.
  virtual void RowUnlocked(const DBitsData& bits);
};

// Rows of width pixels at bits_per_pixel each, stored top row first with
// `Stride()` bytes a row (rounded up to 4), zeroed at the start.
class PDFC_PLATFORM_API DMemoryFrameBuffer : public DFrameBuffer {
 public:
  DMemoryFrameBuffer(std::uint32_t width, std::uint32_t height, std::uint32_t bits_per_pixel);
  ~DMemoryFrameBuffer() override;

  // False when the pixels could not be allocated (or their size does not
  // fit in memory); every lock then fails.
  bool Allocated() const { return pixels_ != nullptr; }

  std::uint8_t* LockRow(std::uint32_t row, std::uint32_t mode, DBitsData* bits, std::uint32_t* extra) override;

  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }
  std::size_t Stride() const { return stride_; }
  // The bytes of row `row` (top = 0); null past the bottom.
  const std::uint8_t* Row(std::uint32_t row) const;
  std::uint64_t Unlocks() const { return unlocks_; }
  std::uint64_t Prepares() const { return prepares_; }
  std::int32_t Prepare(std::uint32_t hint) override;

 protected:
  void RowUnlocked(const DBitsData& bits) override;

 private:
  std::uint32_t width_, height_;
  std::size_t stride_ = 0;
  std::uint8_t* pixels_ = nullptr;
  std::uint64_t unlocks_ = 0;
  std::uint64_t prepares_ = 0;
};
