#include "jbig2/segment.h"

#include <algorithm>

#include "jbig2/context.h"

std::uint32_t ReadBE32(const std::uint8_t* bytes, std::size_t size, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | (offset + i < size ? bytes[offset + i] : 0);
  return value;
}

std::uint16_t ReadBE16(const std::uint8_t* bytes, std::size_t size, std::size_t offset) {
  return static_cast<std::uint16_t>(ReadBE32(bytes, size, offset) >> 16);
}

// The data grow with the bytes that arrive, never to the declared length
// up front: a header may declare 4 GiB that never come.
std::size_t Jbig2Segment::AppendData(const std::uint8_t* bytes, std::size_t count) {
  std::size_t take = count;
  if (data_length != kJbig2UnknownLength) {
    take = std::min<std::size_t>(count, data_length - data.Size());
    // The whole data at hand: exactly its size, not a growth step.
    if (data.Size() == 0 && take == data_length && !data.ReserveExactly(take)) return 0;
  }
  if (take == 0 || !data.Append(bytes, take)) return 0;
  return take;
}

int Jbig2Segment::Decode(Jbig2Page*) { return 0; }

std::size_t Jbig2Segment::UsableLength() const {
  return data_length == kJbig2UnknownLength ? data.Size() : std::min<std::size_t>(data.Size(), data_length);
}

int Jbig2Segment::Encode(Jbig2Context*) { return 0; }

int Jbig2Segment::DecodeReferred(Jbig2Page* page) {
  int result = 0;
  for (std::uint32_t wanted : referred) {
    result = context->DecodeReferredSegment(*this, wanted, page);
    if (result < 0) return result;
  }
  return result;
}

int Jbig2Segment::EncodeReferred(Jbig2Page*) {
  int result = 0;
  for (std::uint32_t wanted : referred) {
    Jbig2Segment* target = context->Lookup(wanted);
    if (!target || target == this) continue;
    result = target->Encode(target->context);
    if (result < 0) return result;
  }
  return result;
}

std::size_t Jbig2Segment::ParseHeader(const std::uint8_t* bytes, std::size_t count) {
  // Fixed part: number (4), flags (1), first referred-to byte (1).
  if (count < 11) return 0;
  const std::uint32_t seg_number = ReadBE32(bytes, count, 0);
  const std::uint8_t flags = bytes[4];
  std::uint64_t pos = 5;
  std::uint64_t refs;
  if ((bytes[5] >> 5) == 7) {
    refs = ReadBE32(bytes, count, 5) & 0x1FFFFFFF;
    pos += 4 + (refs + 8) / 8;  // count + 1 retention bits, whole bytes
  } else {
    refs = bytes[5] >> 5;
    pos += 1;
  }
  const unsigned ref_size = seg_number <= 256 ? 1 : seg_number <= 65536 ? 2 : 4;
  const unsigned page_size = (flags & 0x40) ? 4 : 1;
  const std::uint64_t header_size = pos + refs * ref_size + page_size + 4;
  // The whole header must be held before anything is read from it, so a
  // long header costs one size check per arrival, not a re-parse.
  if (header_size > count) return 0;
  referred.clear();
  referred.reserve(refs);
  for (std::uint64_t i = 0; i < refs; ++i, pos += ref_size) {
    const auto at = static_cast<std::size_t>(pos);
    referred.push_back(ref_size == 1   ? bytes[at]
                       : ref_size == 2 ? ReadBE16(bytes, count, at)
                                       : ReadBE32(bytes, count, at));
  }
  const auto at = static_cast<std::size_t>(pos);
  page_association = page_size == 4 ? ReadBE32(bytes, count, at) : bytes[at];
  data_length = ReadBE32(bytes, count, at + page_size);
  number = seg_number;
  header_flags = flags & 0xC0;
  type = flags & 0x3F;
  return static_cast<std::size_t>(header_size);
}

int Jbig2Segment::DecodeOnce(Jbig2Page* page) {
  if (!has_result_) {
    result_ = Decode(page);
    has_result_ = true;
  }
  return result_;
}
