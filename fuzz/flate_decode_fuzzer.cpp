// InflateBuff, then PNG predictor rows undone over the output the way a PDF
// reader does; the first byte picks the row length and bits per pixel.
#include <cstring>
#include <vector>

#include "fuzz_filter.h"
#include "pdfcodecs/filters/flate.h"
#include "pdfcodecs/filters/png_predictors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  QKMemoryReader in(data, size);
  DSizedMemoryBlock out;
  out.Create(0, 0);
  if (InflateBuff(&out, &in, static_cast<std::int32_t>(size - 1), 1) < 0) return 0;
  const std::uint32_t row_length = 1 + (data[0] & 31);
  const std::uint8_t bits = static_cast<std::uint8_t>(8 << ((data[0] >> 5) & 3));
  std::vector<std::uint8_t> previous(row_length, 0);
  std::uint8_t* bytes = out.GetDataPtr();
  const auto total = static_cast<std::size_t>(out.GetSize());
  for (std::size_t at = 0; at + row_length + 1 <= total; at += row_length + 1) {
    UnPredict_PNG_row(row_length, bits, bytes + at + 1, previous.data(), bytes[at]);
    std::memcpy(previous.data(), bytes + at + 1, row_length);
  }
  return 0;
}
