#include "jbig2/grayscale_image.h"

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

#include "jbig2/arith_coder.h"
#include "jbig2/context_array.h"
#include "jbig2/generic_region.h"
#include "jbig2/jbig2_new.h"
#include "pdfcodecs/fax/ccitt_codec.h"

namespace {

// The planes after the first come through one fax codec over the whole
// data, each ended by its end-of-block code.
class MmrPlanes {
 public:
  bool Start(const std::uint8_t* data, std::size_t length, std::uint32_t width, std::uint32_t height) {
    codec_.reset(Jbig2New<QKCCITTCodec>());
    if (!codec_ || !codec_->Allocated()) return false;
    codec_->SetFlags(kCcittRowMode | kCcittNoEolSearch | kCcittTwoDimensional | kCcittBlackIs1, 0xFFFFFFFFu);
    if (codec_->SetSize(width, height) != 0x02050000u || codec_->PreDecode() != 0x02050000u) return false;
    // The codec only reads its source; the cast is for its buffer interface.
    codec_->SetSrcBuffer(const_cast<std::uint8_t*>(data), static_cast<std::uint32_t>(length));
    return true;
  }

  void DecodePlane(DJBig2Image& plane) {
    plane.Clear(0);  // rows the data do not reach stay white
    const std::uint32_t packed = plane.PackedRowBytes();
    const auto last_mask = static_cast<std::uint8_t>(0xFF << ((8 - plane.width % 8) % 8));
    std::uint32_t y = 0;
    for (; y < plane.height; ++y) {
      codec_->SetDstBuffer(plane.Row(y), plane.stride);
      if (codec_->Decode() != QKCCITTCodec::kRowDone) break;
      plane.Row(y)[packed - 1] &= last_mask;
    }
    // Up to the end-of-block code and the next byte; rows found before it
    // (damaged data) land in the spare row, not on the plane.
    if (y == plane.height) {
      codec_->SetDstBuffer(spare_, sizeof spare_);
      codec_->FinishBlock(1);
    }
    codec_->PreDecode();
  }

 private:
  std::unique_ptr<QKCCITTCodec> codec_;
  std::uint8_t spare_[kCcittMaxWidth / 8];
};

// Byte k of entry b is bit 7 - k of b: eight one-byte cells take a plane
// byte at once. A cell never holds more than 7 bits before its last plane
// is added, so shifting the whole word left by one moves no bit into the
// next cell.
constexpr auto kSpread = [] {
  std::array<std::uint64_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    std::array<std::uint8_t, 8> bytes{};
    for (unsigned k = 0; k < 8; ++k) bytes[k] = static_cast<std::uint8_t>((b >> (7 - k)) & 1);
    table[b] = std::bit_cast<std::uint64_t>(bytes);
  }
  return table;
}();

}  // namespace

Jbig2GrayScaleImage::~Jbig2GrayScaleImage() { MKfree(values_); }

template <class T>
void Jbig2GrayScaleImage::AddPlane(const DJBig2Image& plane) {
  T* value = reinterpret_cast<T*>(values_);
  for (std::uint32_t y = 0; y < plane.height; ++y) {
    const std::uint8_t* row = plane.Row(y);
    std::uint32_t x = 0;
    if constexpr (sizeof(T) == 1) {
      for (; x + 8 <= plane.width; x += 8, value += 8) {
        std::uint64_t cells;
        std::memcpy(&cells, value, 8);
        cells = cells << 1 | kSpread[row[x >> 3]];
        std::memcpy(value, &cells, 8);
      }
    }
    for (; x < plane.width; ++x, ++value)
      *value = static_cast<T>(*value << 1 | ((row[x >> 3] >> (7 - (x & 7))) & 1));
  }
}

int Jbig2GrayScaleImage::Decode(const Jbig2GrayScaleParams& p, const std::uint8_t* data, std::size_t length) {
  if (p.bits_per_pixel < 1 || p.bits_per_pixel > 32) return -1;
  // Two planes: the one being decoded and the one before it (Gray code).
  DJBig2Image plane, previous;
  if (!plane.Create(p.width, p.height) || !previous.Create(p.width, p.height)) return -1;
  bytes_per_cell_ = p.bits_per_pixel <= 8 ? 1 : p.bits_per_pixel <= 16 ? 2 : 4;
  width_ = p.width;
  const std::uint64_t bytes = static_cast<std::uint64_t>(p.width) * p.height * bytes_per_cell_;
  MKfree(values_);
  values_ = static_cast<std::uint8_t*>(MKallocI(static_cast<std::size_t>(bytes), 0xFF));
  if (!values_) return -1;
  std::memset(values_, 0, static_cast<std::size_t>(bytes));

  Jbig2GenericParams generic;
  generic.gb_template = p.gs_template & 3;
  SetNominalAt(generic);
  generic.use_skip = p.skip != nullptr;
  generic.skip = p.skip;
  std::unique_ptr<Jbig2ContextArray> contexts;
  std::unique_ptr<MmrPlanes> mmr;
  Jbig2ArithCoder coder;
  if (p.mmr) {
    mmr.reset(Jbig2New<MmrPlanes>());
    if (!mmr || !mmr->Start(data, length, p.width, p.height)) return -1;
  } else {
    contexts.reset(Jbig2New<Jbig2ContextArray>(GenericContextSize(generic.gb_template)));
    if (!contexts || !contexts->Bytes()) return -1;
    coder.InitDecoder(data, length);
  }
  for (std::uint32_t j = 0; j < p.bits_per_pixel; ++j) {
    if (mmr)
      mmr->DecodePlane(plane);
    else if (DecodeGenericArith(generic, coder, contexts->Bytes(), plane) < 0 ||
             coder.BytesPastEnd() > kJbig2MaxBytesPastEnd)
      return -1;  // planes the data cannot hold are not a picture
    // Gray code: each plane is coded XOR the one above it.
    if (j > 0) plane.Xor(previous);
    if (bytes_per_cell_ == 1)
      AddPlane<std::uint8_t>(plane);
    else if (bytes_per_cell_ == 2)
      AddPlane<std::uint16_t>(plane);
    else
      AddPlane<std::uint32_t>(plane);
    std::swap(plane.data, previous.data);
  }
  return 0;
}
