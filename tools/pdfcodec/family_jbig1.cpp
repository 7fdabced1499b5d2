// pdfcodec decode and info for JBIG1 (T.82) data, a codec the library
// offers beside the PDF filters. decode writes the planes' rows (1 = black,
// rows padded to bytes, one plane after the other) or, with --pnm, a PBM of
// a one-plane image; info prints the bi-level image header.
#include <cinttypes>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "filter_table.h"
#include "pdfcodecs/fax/jbig_decoder.h"
#include "pnm.h"
#include "streams.h"

namespace pdfcodec {
namespace {

// Input is read and fed to the decoder in blocks of this many bytes (65536), so the whole input
// range never has to sit in memory at once.
constexpr std::uint32_t kBlock = 1 << 16;

// Maps a decoder result other than kJbigComplete, kJbigNeedInput or kJbigPaused to the text of the
// error that DecodeAll throws; any unlisted code gets the generic answer.
const char* ResultText(std::int32_t result) {
  switch (result) {
    case kJbigOutOfMemory: return "out of memory";
    case kJbigAborted: return "the data ends with an ABORT marker";
    case kJbigUnknownMarker: return "a marker segment of unknown type";
    case kJbigNotContinued: return "a header that does not continue the previous one";
    case kJbigInvalid: return "invalid header or data";
    case kJbigUnsupported: return "an image this decoder does not support (or too large)";
    default: return "unexpected decoder answer";
  }
}

// Feeds the input range to the decoder until the image is complete.
void DecodeAll(const FilterCall& c, DJBIGDecoder& decoder) {
  // The input range starts at c.position, so the reader has to be placed there before the first
  // block is read.
  if (c.in->Seek(0, c.position) < 0) throw std::runtime_error("cannot seek the input");
  std::vector<unsigned char> block(kBlock);
  std::uint64_t left = c.length;
  while (left > 0) {
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlock, left));
    if (c.in->Read(block.data(), n) < 0) throw std::runtime_error("cannot read the input");
    left -= n;
    // One block can take several Decode_in calls, each consuming `used` bytes, until the whole
    // block has been handed over.
    for (std::uint32_t offset = 0; offset < n;) {
      std::uint32_t used = 0;
      const std::int32_t result = decoder.Decode_in(block.data() + offset, n - offset, &used);
      offset += used;
      // Bytes after the completed image, in this block or in later ones, are left unread.
      if (result == kJbigComplete) return;  // what follows the image is not ours
      // NeedInput and Paused both mean the decoder wants more bytes; every other answer stops
      // decoding with an error.
      if (result != kJbigNeedInput && result != kJbigPaused)
        throw std::runtime_error(std::string("JBIG1 data: ") + ResultText(result));
    }
  }
  // Reached only when every byte of c.length has been fed and no call answered kJbigComplete.
  throw std::runtime_error("the JBIG1 data end before the image is complete");
}

QKRESULT Decode(const FilterCall& c) {
  DJbigCodec decoder;
  DecodeAll(c, decoder);
  const auto width = static_cast<std::uint32_t>(decoder.GetWidth());
  const auto height = static_cast<std::uint32_t>(decoder.GetHeight());
  const std::int32_t planes = decoder.GetPlanes();
  // Bytes per plane, with each row padded to whole bytes; for example, width 10 and height 4 give
  // 2 * 4 = 8 bytes.
  const std::size_t bytes = (std::size_t{width} + 7) / 8 * height;
  if (c.invocation.Flag("pnm")) {
    // A PBM has room for a single plane, so the header is refused for any other plane count before
    // anything is written.
    if (planes != 1)
      throw UsageError("a PBM holds one plane and this image has " + std::to_string(planes) +
                       "; leave out --pnm for the raw planes");
    if (QKRESULT r = WriteBytes(c.out, PnmHeaderText('4', width, height))) return r;
  }
  // The planes go out one after the other, each as `bytes` bytes; the first failed write ends the
  // loop and its result is returned.
  for (std::int32_t p = 0; p < planes; ++p)
    if (QKRESULT r = WriteBytes(c.out, decoder.GetImage(p), bytes)) return r;
  return 0;
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Joins, in table order and separated by spaces, the names of the bits set in `bits`; with no
// matching bit the answer is "none".
std::string Names(std::uint32_t bits, const std::vector<std::pair<std::uint32_t, const char*>>& names) {
  std::string text;
  for (const auto& [bit, name] : names)
    if (bits & bit) text += std::string(text.empty() ? "" : " ") + name;
  return text.empty() ? "none" : text;
}

QKRESULT Info(const FilterCall& c) {
  if (c.in->Seek(0, c.position) < 0) throw std::runtime_error("cannot seek the input");
  // The header fields read below span bytes 0 to 19, so a shorter range cannot be reported.
  if (c.length < 20) throw std::runtime_error("the input is too short for a JBIG1 header (20 bytes)");
  const std::vector<std::uint8_t> h = ReadBytes(c.in, 20);
  // Bytes 0 and 1 bound the resolution layers; for example, 0 and 2 print 3 layers, and last <
  // first prints 0.
  const std::uint32_t first = h[0], last = h[1];
  std::fprintf(c.report,
               "width: %" PRIu32 "\nheight: %" PRIu32 "\nplanes: %u\nlayers: %u (resolution layers %" PRIu32
               " to %" PRIu32 ")\nstripe height: %" PRIu32 "\nadaptive template: mx %u, my %u\n"
               "order: 0x%02x (%s)\noptions: 0x%02x (%s)\n",
               BigEndian32(&h[4]), BigEndian32(&h[8]), h[2], last >= first ? last - first + 1 : 0, first, last,
               BigEndian32(&h[12]), h[16], h[17], h[18],
               Names(h[18], {{0x08, "HITOLO"}, {0x04, "SEQ"}, {0x02, "ILEAVE"}, {0x01, "SMID"}}).c_str(), h[19],
               Names(h[19], {{0x40, "LRLTWO"}, {0x20, "VLENGTH"}, {0x10, "TPDON"}, {0x08, "TPBON"}, {0x04, "DPON"},
                             {0x02, "DPPRIV"}, {0x01, "DPLAST"}})
                   .c_str());
  return 0;
}

}  // namespace

void RegisterJbig1Decoding(std::vector<FilterEntry>& table) {
  table.push_back({
      .name = "JBIG1",
      .decode = Decode,
      .info = Info,
      .decode_options = {"pnm"},
      .summary = "JBIG1 (T.82) bi-level images (not a PDF filter): raw planes, PBM with --pnm",
      .pdf_filter = false,
  });
}

}  // namespace pdfcodec
