/*
 * Two QKIO adapters move image samples between the tool's streams and a codec using fixed stack
 * buffers. RedBlueSwappingWriter takes the codec's bytes, swaps the first and third byte of each
 * complete 3-byte pixel and forwards them. It holds up to two bytes of a split pixel for the next
 * Write, and Finish, called after the last write, sends them as they are. PnmSampleReader pulls
 * samples from the input only when asked, scaling them with ScaleSampleTo8Bits and optionally
 * reordering RGB. RequireSamples checks the input length that such a reader will need.
 */
#include "pixel_streams.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "pdfcodecs/result_codes.h"

namespace pdfcodec {

namespace {
// A multiple of 3, so every full chunk ends on a pixel boundary; the reader's swap relies on this
// when one Read covers several chunks.
constexpr std::uint32_t kChunk = 3 * 4096;  // bytes converted at a time
}  // namespace

std::int64_t RedBlueSwappingWriter::Seek(std::int32_t, std::int64_t) {
  return QKIOFailure(pdfcodecs::rc::kInvalidArgument);
}

std::int64_t RedBlueSwappingWriter::Read(void*, std::uint32_t) { return QKIOFailure(pdfcodecs::rc::kInvalidArgument); }

std::int64_t RedBlueSwappingWriter::Write(const void* buffer, std::uint32_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  std::uint8_t chunk[kChunk];
  while (count > 0) {
    // Whole pixels: the bytes held back from the last write, then new ones.
    std::uint32_t used = pending_count_;
    std::copy(pending_, pending_ + pending_count_, chunk);
    // Held-back bytes plus new ones must fit the stack buffer; whatever of count does not fit goes
    // round the loop again.
    const std::uint32_t take = std::min(count, kChunk - used);
    std::copy(bytes, bytes + take, chunk + used);
    used += take;
    bytes += take;
    count -= take;
    // For example, 1 held byte plus 7 new ones gives 8 bytes: 6 are swapped and sent, and 2 are
    // kept for the next call.
    pending_count_ = used % 3;
    used -= pending_count_;
    std::copy(chunk + used, chunk + used + pending_count_, pending_);
    for (std::uint32_t i = 0; i < used; i += 3) std::swap(chunk[i], chunk[i + 2]);
    if (used > 0) {
      const std::int64_t result = out_->Write(chunk, used);
      if (result < 0) return result;
      written_ += used;
    }
  }
  return 0;
}

QKRESULT RedBlueSwappingWriter::Finish() {
  if (pending_count_ == 0) return 0;
  const std::int64_t result = out_->Write(pending_, pending_count_);
  pending_count_ = 0;
  return result < 0 ? QKIOResultCode(result) : 0;
}

void RequireSamples(const FilterCall& c, const PnmHeader& header) {
  const std::uint64_t pixels = std::uint64_t{header.width} * header.height;  // below 2^64
  const std::uint64_t bytes_per_pixel = std::uint64_t{header.Components()} * (header.maxval > 255 ? 2 : 1);
  const std::uint64_t room = c.length > header.header_size ? c.length - header.header_size : 0;
  // Dividing the room instead of multiplying pixels by bytes per pixel cannot overflow; a 100x100
  // PPM with maxval 255 needs 30000 bytes after its header.
  if (pixels > room / bytes_per_pixel) throw std::runtime_error("the input is shorter than its header says");
}

std::uint8_t ScaleSampleTo8Bits(std::uint32_t value, std::uint32_t maxval) {
  if (maxval == 255) return static_cast<std::uint8_t>(value);
  value = std::min(value, maxval);  // out-of-range samples are taken as maxval
  // Rounds to the nearest value: maxval 1023 and value 512 give (130560 + 511) / 1023 = 128.
  return static_cast<std::uint8_t>((value * 255u + maxval / 2) / maxval);
}

PnmSampleReader::PnmSampleReader(QKIO* in, const PnmHeader& header, bool swap_red_blue)
    : in_(in),
      start_(in->GetPos()),
      maxval_(header.maxval),
      bytes_per_sample_(header.maxval > 255 ? 2 : 1),
      swap_red_blue_(swap_red_blue && header.Components() == 3),
      size_(std::uint64_t{header.width} * header.height * header.Components()) {}

std::int64_t PnmSampleReader::Seek(std::int32_t mode, std::int64_t position) {
  if (mode != 0 || (position != 0 && static_cast<std::uint64_t>(position) != served_))
    return QKIOFailure(pdfcodecs::rc::kInvalidArgument);
  // Position counts samples, so two-byte samples sit at twice that offset in the input.
  const std::int64_t result = in_->Seek(0, start_ + position * bytes_per_sample_);
  if (result < 0) return result;
  served_ = static_cast<std::uint64_t>(position);
  return position;
}

std::int64_t PnmSampleReader::Write(const void*, std::uint32_t) { return QKIOFailure(pdfcodecs::rc::kInvalidArgument); }

std::int64_t PnmSampleReader::Read(void* buffer, std::uint32_t count) {
  if (count > size_ - served_) return QKIOFailure(pdfcodecs::rc::kEndOfData, static_cast<std::uint32_t>(size_ - served_));
  // When swapping, a read must start and end on whole pixels so that each swap stays inside one
  // call.
  if (swap_red_blue_ && (served_ % 3 != 0 || count % 3 != 0)) return QKIOFailure(pdfcodecs::rc::kInvalidArgument);
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint8_t raw[2 * kChunk];
  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t n = std::min(count - done, kChunk);
    const std::int64_t result = in_->Read(raw, n * bytes_per_sample_);
    if (result < 0) return result;
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t value = bytes_per_sample_ == 2 ? std::uint32_t{raw[2 * i]} << 8 | raw[2 * i + 1] : raw[i];
      out[done + i] = ScaleSampleTo8Bits(value, maxval_);
    }
    if (swap_red_blue_)
      for (std::uint32_t i = 0; i < n; i += 3) std::swap(out[done + i], out[done + i + 2]);
    done += n;
    served_ += n;
  }
  return 0;
}

}  // namespace pdfcodec
