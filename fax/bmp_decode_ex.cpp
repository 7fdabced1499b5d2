// BMPDecodeEx: a pixel array read from a QKIO stream into a frame buffer,
// bottom row first, each row locked, converted, unlocked and ticked.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fax/bmp_pixels.h"
#include "fax/bmp_run_length.h"
#include "pdfcodecs/fax/bmp_decode.h"
#include "pdfcodecs/result_codes.h"

namespace {

using pdfcodecs::fax::bmp::SourceRowBytes;

// A block of runtime memory, freed on every path.
class Block {
 public:
  explicit Block(std::uint64_t size)
      : data_(size <= SIZE_MAX ? static_cast<std::uint8_t*>(MKallocI(static_cast<std::size_t>(size), 255)) : nullptr) {}
  ~Block() { MKfree(data_); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  std::uint8_t* get() const { return data_; }

 private:
  std::uint8_t* data_;
};

struct Settings {
  std::uint32_t bits_per_pixel, width, height;
  bool expand;          // 32-bit output pixels
  std::uint8_t alpha;   // their fourth byte
  const tagRGBQUAD* palette;
};

// Bytes of one output row in the frame buffer.
std::uint64_t FrameRowBytes(const Settings& s) {
  if (s.expand) return 4 * std::uint64_t{s.width};
  switch (s.bits_per_pixel) {
    case 1:
      return SourceRowBytes(1, s.width);
    case 4:
    case 8:
      return s.width;
    case 32:
      return 4 * std::uint64_t{s.width};
    default:  // 16 and 24 bits become blue, green, red
      return 3 * std::uint64_t{s.width};
  }
}

// Locks row k for writing; null when the frame buffer refuses it or its row
// is shorter than the output needs (then nothing is written).
std::uint8_t* LockForWriting(DFrameBuffer* frame, std::uint32_t k, DBitsData& bits, std::uint64_t bytes) {
  std::uint32_t extra = 0;
  std::uint8_t* row = frame->LockRow(k, DFrameBuffer::kLockWrite, &bits, &extra);
  if (row && bits.bytes < bytes) {
    frame->ReleaseRow(&bits);
    return nullptr;
  }
  return row;
}

// Rows whose stream bytes are the frame's bytes: 1 and 8 bits and 24 bits
// unexpanded, and 32-bit pixels in blue, green, red order.
bool CopiesRows(const Settings& s, const pdfcodecs::fax::bmp::BitFields& fields) {
  if (s.bits_per_pixel == 32) return fields.ByteAligned();
  return !s.expand && (s.bits_per_pixel == 1 || s.bits_per_pixel == 8 || s.bits_per_pixel == 24);
}

// Converts the first `pixels` pixels of a source row into the frame's row.
void ConvertRow(const Settings& s, const pdfcodecs::fax::bmp::BitFields& fields, const std::uint8_t* in, std::uint32_t pixels,
                std::uint8_t* out) {
  switch (s.bits_per_pixel) {
    case 1:
    case 4:
    case 8:
      if (s.expand) {
        for (std::uint32_t x = 0; x < pixels; ++x)
          pdfcodecs::fax::bmp::PutPaletteColour(out + 4 * std::uint64_t{x}, s.palette[pdfcodecs::fax::bmp::IndexAt(in, s.bits_per_pixel, x)], s.alpha);
      } else {
        pdfcodecs::fax::bmp::UnpackNibbles(in, pixels, out);  // only 4 bits come here unexpanded
      }
      break;
    case 24:  // expanded
      for (std::uint32_t x = 0; x < pixels; ++x) {
        const std::uint8_t* p = in + 3 * std::uint64_t{x};
        pdfcodecs::fax::bmp::PutBgra(out + 4 * std::uint64_t{x}, p[0], p[1], p[2], s.alpha);
      }
      break;
    default: {  // 16 bits, and 32 bits with other masks
      const bool four = s.expand || s.bits_per_pixel == 32;
      const std::uint8_t fourth = s.expand ? s.alpha : 0xFF;
      for (std::uint32_t x = 0; x < pixels; ++x) {
        std::uint8_t* o = out + (four ? 4 : 3) * std::uint64_t{x};
        fields.ToBgr(in + std::uint64_t{x} * fields.bytes, o);
        if (four) o[3] = fourth;
      }
      break;
    }
  }
}

// Reads count bytes; on end of data reads what is left. Returns the stream's
// result and the bytes now in the buffer.
std::int64_t ReadRow(QKIO* in, std::uint8_t* buffer, std::uint32_t count, std::uint32_t* got) {
  *got = 0;
  std::int64_t r = in->Read(buffer, count);
  if (r >= 0) {
    *got = count;
  } else if (QKIOResultCode(r) == pdfcodecs::platform::rc::kEndOfData) {
    const std::uint32_t available = std::min(QKIOResultLow(r), count);
    if (available > 0 && in->Read(buffer, available) >= 0) *got = available;
  }
  return r;
}

std::int32_t DecodeRows(const Settings& s, const pdfcodecs::fax::bmp::BitFields& fields, QKIO* in, std::int32_t stride,
                        DFrameBuffer* frame, DCallback& progress) {
  const std::uint64_t in_bytes = SourceRowBytes(s.bits_per_pixel, s.width);
  const std::uint64_t out_bytes = FrameRowBytes(s);
  if (in_bytes > UINT32_MAX) return -1;
  const bool copies = CopiesRows(s, fields);
  Block buffer(copies ? 0 : in_bytes);
  if (!copies && !buffer.get()) return s.bits_per_pixel == 4 && !s.expand ? 0 : -1;

  const std::int64_t start = in->GetPos();
  if (start < 0) return QKIOResultCode(start);
  const std::int64_t step = stride;  // signed: the next row up the image
  // The bottom row comes first: at the start for bottom-up data, at the
  // far end for top-down data.
  std::int64_t pos = start;
  if (stride < 0) {
    pos = start + std::int64_t{s.height - 1} * -step;
    if (std::int64_t r = in->Seek(0, pos); r < 0) return QKIOResultCode(r);
  }
  if (copies) frame->Prepare(1);
  for (std::uint32_t k = s.height; k-- > 0; pos += step) {
    if (pos < 0) return QKIOResultCode(QKIOFailure(pdfcodecs::platform::rc::kInvalidArgument));
    if (std::int64_t r = in->Seek(0, pos); r < 0) return QKIOResultCode(r);
    DBitsData bits;
    std::uint8_t* row = LockForWriting(frame, k, bits, out_bytes);
    if (!row) return 0;
    std::uint32_t got = 0;
    const std::int64_t r = ReadRow(in, copies ? row : buffer.get(), static_cast<std::uint32_t>(in_bytes), &got);
    if (copies) {
      if (s.bits_per_pixel == 32 && !s.expand)
        for (std::uint32_t x = 0; x < got / 4; ++x) row[4 * std::uint64_t{x} + 3] = 0xFF;
    } else {
      const auto pixels = static_cast<std::uint32_t>(std::uint64_t{got} * 8 / s.bits_per_pixel);
      ConvertRow(s, fields, buffer.get(), std::min(pixels, s.width), row);
    }
    frame->UnlockRow(&bits);
    if (r < 0) return copies ? QKIOResultCode(r) : 0;
    progress.Tick(1);
  }
  return 0;
}

// Stream bytes through a 64 KiB block; the end of data or a failing read
// ends them.
class StreamBytes {
 public:
  StreamBytes(QKIO* in, std::uint8_t* block) : in_(in), block_(block) {}
  int Next() {
    if (pos_ == size_ && !Refill()) return -1;
    return block_[pos_++];
  }
  static constexpr std::uint32_t kBlock = 65536;

 private:
  bool Refill() {
    if (ended_) return false;
    std::uint32_t got = 0;
    if (ReadRow(in_, block_, kBlock, &got) < 0) ended_ = true;
    pos_ = 0;
    size_ = got;
    return got > 0;
  }
  QKIO* in_;
  std::uint8_t* block_;
  std::uint32_t pos_ = 0, size_ = 0;
  bool ended_ = false;
};

// Run-length pixels into frame rows: the current row starts at the bottom
// and is locked when its first pixel comes. Pixels at x >= width, and rows
// above the top, are dropped.
class FrameSink {
 public:
  FrameSink(const Settings& s, DFrameBuffer* frame, DCallback& progress)
      : s_(s), frame_(frame), progress_(progress), row_(s.height), bytes_(FrameRowBytes(s)) {
    --row_;
  }
  bool Run(std::uint32_t count, std::uint8_t first, std::uint8_t second) {
    if (!Writable()) return !refused_;
    const std::uint64_t end = std::min<std::uint64_t>(x_ + std::uint64_t{count}, s_.width);
    for (std::uint64_t x = x_, i = 0; x < end; ++x, ++i) Put(x, (i & 1) ? second : first);
    x_ += count;
    return true;
  }
  bool Pixel(std::uint8_t index) {
    if (!Writable()) return !refused_;
    Put(x_, index);
    ++x_;
    return true;
  }
  bool EndOfLine() {
    progress_.Tick(1);
    NextRows(1);
    return true;
  }
  bool Delta(std::uint8_t dx, std::uint8_t dy) {
    // The column carries over to the rows the delta moves to.
    const auto x = x_ + dx;
    if (dy != 0) {
      progress_.Tick(dy);
      NextRows(dy);
    }
    x_ = x;
    return true;
  }
  // Hands back the row still locked at the end (the top row of most
  // images, which ends with the end of the bitmap, not of a line) as
  // written, for RLE4 as for RLE8: releasing it would lose its pixels in a
  // frame buffer that stores rows when they are unlocked.
  void Finish() { frame_->UnlockRow(&bits_); }

 private:
  // True when pixel x_ of the current row can be written (locking the row
  // first); false for rows above the top, pixels past the width, and a row
  // the frame buffer refused (which also ends decoding).
  bool Writable() {
    if (row_ < 0 || x_ >= s_.width) return false;
    if (!bits_.bits && !LockForWriting(frame_, static_cast<std::uint32_t>(row_), bits_, bytes_)) {
      refused_ = true;
      return false;
    }
    return true;
  }
  void Put(std::uint64_t x, std::uint8_t index) {
    if (s_.expand) pdfcodecs::fax::bmp::PutPaletteColour(bits_.bits + 4 * x, s_.palette[index], s_.alpha);
    else bits_.bits[x] = index;
  }
  void NextRows(std::uint32_t rows) {
    frame_->UnlockRow(&bits_);
    row_ -= rows;
    x_ = 0;
  }

  const Settings& s_;
  DFrameBuffer* frame_;
  DCallback& progress_;
  std::int64_t row_;  // image row, 0 = top; below 0 once past the top
  std::uint64_t x_ = 0;
  std::uint64_t bytes_;
  DBitsData bits_;
  bool refused_ = false;
};

std::int32_t DecodeRunLength(const Settings& s, QKIO* in, DFrameBuffer* frame, DCallback& progress) {
  Block block(StreamBytes::kBlock);
  if (!block.get()) return -1;
  StreamBytes bytes(in, block.get());
  FrameSink sink(s, frame, progress);
  pdfcodecs::fax::bmp::ParseRunLength(bytes, s.bits_per_pixel == 4, sink);
  sink.Finish();
  return 0;
}

}  // namespace

std::int32_t BMPDecodeEx(std::uint32_t bitsPerPixel, std::uint32_t width, std::uint32_t height, QKIO* in,
                         std::int32_t stride, DFrameBuffer* frame, std::uint32_t compression,
                         const std::uint32_t* masks, DCallback& progress, std::uint32_t options,
                         tagRGBQUAD* palette) {
  if (!pdfcodecs::fax::bmp::Supported(bitsPerPixel, compression)) return -1;
  if (!in || !frame) return -1;
  if (width == 0 || height == 0) return 0;
  Settings s{bitsPerPixel, width, height, false, static_cast<std::uint8_t>(options >> 24), palette};
  s.expand = (options & kBmpExpandTo32) && frame->bitsPerPixel == 32 && (bitsPerPixel > 8 || palette);
  if (pdfcodecs::fax::bmp::IsRunLength(bitsPerPixel, compression)) return DecodeRunLength(s, in, frame, progress);
  const pdfcodecs::fax::bmp::BitFields fields(bitsPerPixel, compression, masks);
  return DecodeRows(s, fields, in, stride, frame, progress);
}
