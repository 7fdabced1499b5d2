/*
 * Holds a packed one-bit bitmap whose rows lie StrideFor(width) bytes apart, owning data that
 * Create allocates and Release frees. Create refuses zero sizes and anything past kJbig2MaxPixels,
 * and the copy paths go through New or Create, so a failed copy gives an empty image or null
 * rather than a partial one.
 */
#include "pdfcodecs/jbig2/jbig2_image.h"

#include <cstring>

#include "jbig2/jbig2_new.h"

DJBig2Image::~DJBig2Image() { Release(); }

DJBig2Image::DJBig2Image(const DJBig2Image& other) { *this = other; }

DJBig2Image& DJBig2Image::operator=(const DJBig2Image& other) {
  if (this == &other) return *this;
  Release();
  // Copying an image without data, or one Create rejects, leaves this image empty.
  if (other.data && Create(other.width, other.height)) std::memcpy(data, other.data, ByteSize());
  return *this;
}

bool DJBig2Image::Create(std::uint32_t w, std::uint32_t h) {
  Release();
  const std::uint64_t bytes = static_cast<std::uint64_t>(StrideFor(w)) * h;
  // Rows are padded to 32 bits, so the bytes are bounded too: a narrow,
  // very tall image has few pixels but many padded rows.
  if (w == 0 || h == 0 || static_cast<std::uint64_t>(w) * h > kJbig2MaxPixels || bytes > kJbig2MaxPixels / 8)
    return false;
  data = static_cast<std::uint8_t*>(MKallocI(bytes, 0xFF));
  if (!data) return false;
  width = w;
  height = h;
  stride = StrideFor(w);
  return true;
}

DJBig2Image* DJBig2Image::New(std::uint32_t w, std::uint32_t h) {
  DJBig2Image* image = Jbig2New<DJBig2Image>();
  if (image && !image->Create(w, h)) {
    delete image;
    return nullptr;
  }
  return image;
}

void DJBig2Image::Release() {
  MKfree(data);
  data = nullptr;
  // Zeroed sizes make a released image read as empty to Xor, RowsEqual and Copy.
  width = height = stride = 0;
}

void DJBig2Image::Clear(int value) {
  if (data) std::memset(data, value ? 0xFF : 0x00, ByteSize());
}

void DJBig2Image::Invert() {
  const std::uint64_t n = ByteSize();
  for (std::uint64_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(~data[i]);
}

bool DJBig2Image::Xor(const DJBig2Image& other) {
  if (other.width != width || other.height != height || !data || !other.data) return false;
  const std::uint64_t n = ByteSize();
  for (std::uint64_t i = 0; i < n; ++i) data[i] ^= other.data[i];
  return true;
}

DJBig2Image* DJBig2Image::Copy() const {
  DJBig2Image* copy = New(width, height);
  if (copy) std::memcpy(copy->data, data, ByteSize());
  return copy;
}

bool DJBig2Image::RowsEqual(std::uint32_t y, const DJBig2Image& other, std::uint32_t other_y) const {
  if (other.width != width || y >= height || other_y >= other.height) return false;
  const std::uint32_t full = width / 8;
  const std::uint8_t* a = Row(y);
  const std::uint8_t* b = other.Row(other_y);
  if (std::memcmp(a, b, full) != 0) return false;
  if (width % 8 == 0) return true;
  // Only the leading width % 8 bits of the last byte are pixels: for width 10, full is 1 and the
  // mask is 0xC0, so the padding bits are ignored.
  const auto mask = static_cast<std::uint8_t>(0xFF << (8 - width % 8));
  return ((a[full] ^ b[full]) & mask) == 0;
}
