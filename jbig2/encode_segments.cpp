/*
 * Each writer's Encode appends its segment data once: the encoded flag makes later calls return 0
 * and append nothing, and -1 comes back when the writing function fails or the buffer skipped an
 * append.
 */
#include "jbig2/encode_segments.h"

#include "jbig2/page.h"
#include "jbig2/segment_writer.h"
#include "jbig2/symbol_dict_writer.h"

namespace {

constexpr std::uint8_t kEventuallyLossless = 1;

}  // namespace

int Jbig2PageInfoWriter::Encode(Jbig2Context*) {
  if (encoded) return 0;
  data.AppendBE32(page_.width);
  data.AppendBE32(page_.height);
  data.AppendBE32(page_.x_resolution);
  data.AppendBE32(page_.y_resolution);
  // The flags byte holds only bit 0, named eventually lossless.
  data.AppendByte(kEventuallyLossless);
  const bool striped = page_.striped && page_.max_stripe_size != 0;
  // The high bit marks striping and the low 15 bits hold the largest stripe size: 128 becomes
  // 0x8080.
  data.AppendBE16(static_cast<std::uint16_t>(striped ? (page_.max_stripe_size & 0x7FFF) | 0x8000 : 0));
  encoded = true;
  return data.Failed() ? -1 : 0;
}

int Jbig2GenericRegionWriter::Encode(Jbig2Context*) {
  if (encoded) return 0;
  encoded = true;
  if (!bitmap_) return -1;
  return WriteGenericRegionData(data, *bitmap_, x_, y_) < 0 || data.Failed() ? -1 : 0;
}

int Jbig2SymbolDictWriter::Encode(Jbig2Context*) {
  if (encoded) return 0;
  encoded = true;
  return WriteSymbolDictionaryData(data, symbols_) < 0 || data.Failed() ? -1 : 0;
}

int Jbig2TextRegionWriter::Encode(Jbig2Context*) {
  if (encoded) return 0;
  encoded = true;
  return WriteTextRegionData(data, page_, instances_, symbol_widths_) < 0 || data.Failed() ? -1 : 0;
}
