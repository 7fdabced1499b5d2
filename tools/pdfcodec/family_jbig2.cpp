// pdfcodec handlers for JBIG2Decode. Without --file the input is a PDF
// stream (no file header), decoded by JBIG2Decode with --JBIG2Globals as
// its globals stream; with --file it is a whole JBIG2 file (sequential or
// random-access) and --page picks the page. Rows come out as the filter
// writes them (0 = black), or with --pnm as a PBM (1 = black).
//
// Encoding writes one page: by default an embedded stream through
// JBIG2Encode (--streaming: JBIG2Encode2), with --file a sequential file
// with header and end-of-file segment, with --random-access the
// random-access organisation. The page is a PBM (--pnm) or raw rows of
// (Width + 7) / 8 bytes with 0 = black (--Width, --Height).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "filter_table.h"
#include "pdfcodecs/jbig2/jbig2_codec.h"
#include "pdfcodecs/jbig2/jbig2_filters.h"
#include "pdfcodecs/jbig2/jbig2_image.h"
#include "pdfcodecs/platform/sized_memory_block.h"
#include "pdfcodecs/result_codes.h"
#include "pnm.h"
#include "streams.h"

namespace pdfcodec {
namespace {

constexpr std::uint8_t kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint8_t kEmbeddedHeader[13] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01, 0, 0, 0, 0};

// Packed rows (width + 7) / 8 bytes each; pbm: 1 = black with the bits
// right of the width cleared, else 0 = black as the filter writes them.
QKRESULT WriteRows(QKIO* out, const std::uint8_t* rows, std::uint32_t stride, std::uint32_t width, std::uint32_t height,
                   bool rows_black_is_1, bool pbm) {
  // The PBM header goes out first, ahead of all the rows.
  if (pbm)
    if (QKRESULT r = WriteBytes(out, PnmHeaderText('4', width, height))) return r;
  const std::uint32_t packed = (width + 7) / 8;
  // Keeps only the bits inside the width in the last byte; for example, width 10 gives (8 - 2) % 8
  // = 6 and 0xFF << 6 truncated to 0xC0, the two leftmost bits, while a multiple of 8 gives shift
  // 0 and mask 0xFF.
  const auto mask = static_cast<std::uint8_t>(0xFF << ((8 - width % 8) % 8));
  std::vector<std::uint8_t> row(packed);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Only `packed` bytes of each row are copied, so any padding beyond them in a `stride`-wide
    // source row never reaches the output.
    std::memcpy(row.data(), rows + static_cast<std::size_t>(y) * stride, packed);
    // A PBM needs 1 = black and raw output needs 0 = black, so the bits are inverted exactly when
    // the source convention differs from the one written.
    if (rows_black_is_1 != pbm)
      for (auto& b : row) b = static_cast<std::uint8_t>(~b);
    if (pbm) row[packed - 1] &= mask;
    if (QKRESULT r = WriteBytes(out, row.data(), packed)) return r;
  }
  return 0;
}

QKRESULT DecodeEmbedded(const FilterCall& c) {
  QKFileStream globals;
  std::int64_t globals_length = 0;
  if (auto path = c.invocation.Text("JBIG2Globals")) {
    OpenInput(*path, globals);
    // Without --JBIG2Globals, globals_length stays 0 and the stream pointer below is null.
    globals_length = globals.GetSize();
  }
  QKIO* globals_stream = globals.IsOpen() ? &globals : nullptr;
  const auto length = static_cast<std::int64_t>(c.length);
  std::uint32_t width = 0, height = 0;
  if (!c.invocation.Flag("pnm"))
    return JBIG2Decode(c.out, c.in, c.position, length, globals_stream, 0, globals_length, width, height, 0);
  // The PBM header needs the size: decode to memory first.
  DSizedMemoryBlock rows;
  rows.Create(0, 0);
  const QKRESULT r = JBIG2Decode(&rows, c.in, c.position, length, globals_stream, 0, globals_length, width, height, 0);
  if (r < 0) return r;
  const std::uint32_t packed = (width + 7) / 8;
  // The buffer has to hold exactly packed * height bytes, because WriteRows reads that many and a
  // shorter buffer would be overread.
  if (static_cast<std::uint64_t>(rows.GetSize()) != static_cast<std::uint64_t>(packed) * height)
    throw std::runtime_error("the decoded page does not match its size");
  // The filter's rows use 0 = black and are packed back to back, so the stride equals packed and
  // the PBM needs inverted bits.
  return WriteRows(c.out, rows.GetDataPtr(), packed, width, height, false, true);
}

// A whole file (or, when it has no file header, an embedded stream)
// pumped into a decoder and grouped into pages.
struct LoadedFile {
  DJbig2Codec codec;
  // True when the input begins with kFileId; Info uses it to report "embedded stream".
  bool has_header = false;
  // Result of PreDecode; Info turns a negative value into kCorruptData after it has printed what
  // it found.
  int predecode = 0;
};

void LoadFile(const FilterCall& c, LoadedFile& f) {
  if (c.in->Seek(0, c.position) < 0) throw std::runtime_error("cannot seek the input");
  const std::vector<std::uint8_t> bytes = ReadBytes(c.in, c.length);
  f.has_header = bytes.size() >= sizeof kFileId && std::memcmp(bytes.data(), kFileId, sizeof kFileId) == 0;
  f.codec.InitDecoder(0, nullptr, nullptr, nullptr, 0);
  // Data without kFileId gets kEmbeddedHeader pumped first, so the codec always sees a file header
  // before any segments.
  if (!f.has_header) f.codec.PumpData(kEmbeddedHeader, sizeof kEmbeddedHeader);
  // Pumped in blocks as a reader would; one call would do as well.
  constexpr std::size_t kBlock = 65536;
  for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
    const auto n = static_cast<std::uint32_t>(std::min(kBlock, bytes.size() - at));
    // A nonzero answer from PumpData stops the pumping; whatever was taken so far still goes to
    // PreDecode.
    if (f.codec.PumpData(bytes.data() + at, n) != 0) break;
  }
  f.predecode = f.codec.PreDecode();
}

QKRESULT DecodeFile(const FilterCall& c) {
  LoadedFile f;
  LoadFile(c, f);
  // --page counts from 1 while the codec counts pages from 0, hence the page - 1 in every call
  // below.
  const auto page = static_cast<std::uint32_t>(c.invocation.Integer("page", 1, UINT32_MAX).value_or(1));
  std::uint32_t width = 0, height = 0, xres = 0, yres = 0;
  if (f.codec.GetPageInfo(page - 1, width, height, xres, yres) != 0)
    throw std::runtime_error("the file has no page " + std::to_string(page));
  if (f.codec.DecodePage(page - 1) != 0) return pdfcodecs::rc::kCorruptData;
  const std::uint8_t* rows = f.codec.GetPageData(page - 1);
  if (!rows) return pdfcodecs::rc::kCorruptData;
  // The codec's rows use 1 = black with the stride DJBig2Image::StrideFor gives, which may be
  // wider than the packed width.
  return WriteRows(c.out, rows, DJBig2Image::StrideFor(width), width, height, true, c.invocation.Flag("pnm"));
}

QKRESULT Decode(const FilterCall& c) {
  if (c.invocation.Flag("file")) {
    // The globals stream belongs only to the embedded path, so pairing it with --file is refused
    // instead of being ignored.
    if (c.invocation.Has("JBIG2Globals")) throw UsageError("--JBIG2Globals is for PDF streams, not with --file");
    return DecodeFile(c);
  }
  if (c.invocation.Has("page")) throw UsageError("--page needs --file: a PDF stream holds one page");
  return DecodeEmbedded(c);
}

// What a segment type is called; null for a reserved type.
const char* SegmentKind(std::uint8_t type) {
  switch (type) {
    case 0: return "symbol dictionary";
    case 4: return "intermediate text region";
    case 6: return "immediate text region";
    case 7: return "immediate lossless text region";
    case 16: return "pattern dictionary";
    case 20: return "intermediate halftone region";
    case 22: return "immediate halftone region";
    case 23: return "immediate lossless halftone region";
    case 36: return "intermediate generic region";
    case 38: return "immediate generic region";
    case 39: return "immediate lossless generic region";
    case 40: return "intermediate refinement region";
    case 42: return "immediate refinement region";
    case 43: return "immediate lossless refinement region";
    case 48: return "page information";
    case 49: return "end of page";
    case 50: return "end of stripe";
    case 51: return "end of file";
    case 52: return "profiles";
    case 53: return "tables";
    case 62: return "extension";
    default: return nullptr;
  }
}

// Falls back to "reserved type N" for any type SegmentKind does not name.
std::string KindText(std::uint8_t type) {
  const char* kind = SegmentKind(type);
  return kind ? std::string(kind) : std::string("reserved type ").append(std::to_string(type));
}

// The kinds in order of first use, then with --segments one line per
// segment: number, kind (type), page, referred-to segments, data length.
void ReportSegments(const FilterCall& c, const DJbig2Codec& codec) {
  const std::uint32_t count = codec.GetSegmentCount();
  // One flag for each possible value of the 8-bit segment type.
  std::vector<bool> seen(256, false);
  std::string kinds;
  DJbig2Codec::SegmentInfo info{};
  // Both loops stop at the first index GetSegmentInfo cannot fill, even when that index is below
  // count.
  for (std::uint32_t i = 0; i < count && codec.GetSegmentInfo(i, info); ++i) {
    // Each kind is listed once, in the order it first appears.
    if (seen[info.type]) continue;
    seen[info.type] = true;
    if (!kinds.empty()) kinds += ", ";
    kinds += KindText(info.type);
  }
  std::fprintf(c.report, "segment kinds: %s\n", kinds.empty() ? "none" : kinds.c_str());
  if (!c.invocation.Flag("segments")) return;
  for (std::uint32_t i = 0; i < count && codec.GetSegmentInfo(i, info); ++i) {
    std::string referred;
    for (std::uint32_t r = 0; r < info.referred_count; ++r) {
      if (r) referred += ' ';
      referred += std::to_string(info.referred[r]);
    }
    const std::string length =
        info.data_length == 0xFFFFFFFFu ? std::string("unknown length") : std::to_string(info.data_length) + " bytes";
    std::fprintf(c.report, "segment %u: %s (type %u), page %u, refers to %s, %s\n", info.number,
                 KindText(info.type).c_str(), info.type, info.page, referred.empty() ? "none" : referred.c_str(),
                 length.c_str());
  }
}

QKRESULT Info(const FilterCall& c) {
  LoadedFile f;
  LoadFile(c, f);
  // Bit 0 of the file flags separates sequential (set) from random-access (clear); data without
  // kFileId is reported as an embedded stream whatever the flags.
  const char* organisation = !f.has_header                  ? "embedded stream"
                             : (f.codec.GetFileFlags() & 1) ? "sequential"
                                                            : "random-access";
  std::fprintf(c.report, "organisation: %s\n", organisation);
  ReportSegments(c, f.codec);
  const std::uint32_t pages = f.codec.GetPagesCount();
  for (std::uint32_t i = 0; i < pages; ++i) {
    std::uint32_t width = 0, height = 0, xres = 0, yres = 0;
    // Pages whose info cannot be read are skipped, so gaps can appear in the printed page numbers.
    if (f.codec.GetPageInfo(i, width, height, xres, yres) != 0) continue;
    std::fprintf(c.report, "page %u: %u x %u, %u x %u dpi\n", i + 1, width, height, xres, yres);
  }
  // Every line of the report has been printed before a failed PreDecode is turned into an error.
  return f.predecode < 0 ? pdfcodecs::rc::kCorruptData : 0;
}

// The page to encode as PDF rows (0 = black), with its size.
struct PageRows {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rows;
};

PageRows ReadPageRows(const FilterCall& c) {
  PageRows page;
  if (c.in->Seek(0, c.position) < 0) throw std::runtime_error("cannot seek the input");
  std::uint64_t size = c.length;
  if (c.invocation.Flag("pnm")) {
    if (c.invocation.Has("Width") || c.invocation.Has("Height"))
      throw UsageError("with --pnm, Width and Height come from the PBM header");
    const PnmHeader h = ReadPnmHeader(c.in);
    if (h.kind != '4') throw UsageError("JBIG2 encoding takes a PBM (P4) image");
    page.width = h.width;
    page.height = h.height;
    size = static_cast<std::uint64_t>(h.RowBytes()) * h.height;
    // The PBM has to hold RowBytes * height bytes after its header; for example, a 10 x 4 P4 needs
    // 2 * 4 = 8 bytes past header_size.
    if (size > c.length - h.header_size) throw std::runtime_error("the PBM file is shorter than its header says");
  } else {
    const auto width = c.invocation.Integer("Width", 1, UINT32_MAX);
    if (!width) throw UsageError("raw rows need --Width (or give a PBM with --pnm)");
    page.width = static_cast<std::uint32_t>(*width);
    const std::uint64_t packed = (page.width + 7) / 8;
    // Without --Height the height is as many whole rows as the input holds; for example, 100 bytes
    // at width 20 (3 bytes a row) give 33 rows, and size below becomes min(100, 99) = 99.
    page.height = static_cast<std::uint32_t>(c.invocation.Integer("Height", 1, UINT32_MAX).value_or(size / packed));
    size = std::min<std::uint64_t>(size, packed * page.height);
  }
  page.rows = ReadBytes(c.in, size);
  // PBM bits use 1 = black, so they are inverted into the 0 = black rows that the PDF filters
  // take.
  if (c.invocation.Flag("pnm"))
    for (auto& b : page.rows) b = static_cast<std::uint8_t>(~b);
  return page;
}

QKRESULT Encode(const FilterCall& c) {
  const auto mode = static_cast<std::uint32_t>(c.invocation.Integer("mode", 0, 2).value_or(0));
  const bool random_access = c.invocation.Flag("random-access");
  // --random-access implies --file; both write a whole file through DJbig2Codec instead of a
  // filter.
  const bool file = c.invocation.Flag("file") || random_access;
  const bool streaming = c.invocation.Flag("streaming");
  if (streaming && file) throw UsageError("--streaming writes an embedded stream: not with --file or --random-access");
  const PageRows page = ReadPageRows(c);
  if (!file) {
    DSizedMemoryBlock rows;
    rows.Create(0, 0);
    // The filters read the page from a QKIO, so the rows are copied into a memory block first.
    if (QKRESULT r = WriteBytes(&rows, page.rows.data(), page.rows.size())) return r;
    return streaming ? JBIG2Encode2(c.out, &rows, page.width, page.height, 0, mode)
                     : JBIG2Encode(c.out, &rows, page.width, page.height, 0, mode);
  }
  const std::uint64_t packed = (page.width + 7) / 8;
  // AddPage reads packed * height bytes, so fewer rows than the height calls for end with
  // kEndOfData.
  if (page.rows.size() < packed * page.height) return pdfcodecs::rc::kEndOfData;
  // The codec takes 1 = black, the reverse of the PDF rows, so a copy is inverted back.
  std::vector<std::uint8_t> black_is_1(page.rows);
  for (auto& b : black_is_1) b = static_cast<std::uint8_t>(~b);
  DJbig2Codec codec;
  // The mode (0 to 2) goes to InitEncoder shifted into bits 4 and 5.
  codec.InitEncoder(mode << 4);
  if (codec.AddPage(black_is_1.data(), page.width, page.height, static_cast<std::int32_t>(packed)) != 0)
    return pdfcodecs::rc::kOutOfMemory;
  std::uint32_t flags = DJbig2Codec::kFileHeader | DJbig2Codec::kEndOfFile;
  // Only the sequential organisation sets kSequential; both file forms carry a header and an
  // end-of-file segment.
  if (!random_access) flags |= DJbig2Codec::kSequential;
  return codec.Encode(c.out, flags);
}

}  // namespace

// Adds the JBIG2Decode entry with its decode, encode and info handlers and the options each one
// accepts.
void RegisterJbig2Filters(std::vector<FilterEntry>& table) {
  table.push_back({
      .name = "JBIG2Decode",
      .abbreviation = "JBIG2",
      .decode = Decode,
      .encode = Encode,
      .info = Info,
      .decode_options = {"JBIG2Globals", "pnm", "file", "page"},
      .encode_options = {"mode", "streaming", "pnm", "file", "random-access", "Width", "Height"},
      .info_options = {"segments"},
      .summary =
          "JBIG2 bi-level images: a PDF stream's first page (--JBIG2Globals FILE), or with --file a whole file's "
          "--page N; --pnm writes a PBM; info --segments lists the segments. Encoding (--mode 0 page, 1 bounding "
          "box, 2 symbols) writes a PDF stream (--streaming: the streaming encoder), or with --file / "
          "--random-access a whole file",
  });
}

}  // namespace pdfcodec
