// pdfcodec handlers for CCITTFaxDecode (CCF). With --pnm, decode writes a
// PBM (1 = black, whatever --BlackIs1 says) and encode reads one, taking
// Columns and Rows from its header. Rows are streamed through small QKIO
// adapters (and a temporary file when the height is not known up front);
// the image is never held in memory.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "filter_table.h"
#include "pdfcodecs/fax/ccitt_codec.h"
#include "pdfcodecs/fax/ccitt_filters.h"
#include "pdfcodecs/platform/file_stream.h"
#include "pnm.h"
#include "streams.h"

namespace pdfcodec {
namespace {

constexpr std::int64_t kDefaultColumns = 1728;  // the PDF default

struct FaxOptions {
  int K;
  bool end_of_line, byte_align, end_of_block, black_is_1;
  std::int64_t columns, rows;
};

FaxOptions ReadOptions(const Invocation& inv) {
  FaxOptions o;
  o.K = static_cast<int>(inv.Integer("K", INT32_MIN, INT32_MAX).value_or(0));
  o.end_of_line = inv.Boolean("EndOfLine").value_or(false);
  o.byte_align = inv.Boolean("EncodedByteAlign").value_or(false);
  o.end_of_block = inv.Boolean("EndOfBlock").value_or(true);
  o.black_is_1 = inv.Boolean("BlackIs1").value_or(false);
  o.columns = inv.Integer("Columns", 1, kCcittMaxWidth).value_or(kDefaultColumns);
  o.rows = inv.Integer("Rows", 0, INT32_MAX).value_or(0);
  return o;
}

// A read-only window [start, start + size) of another stream, its bytes
// optionally inverted (PBM and BlackIs1 rows have 1 = black; the encoder
// takes white as 1 bits).
class RowSource : public QKIO {
 public:
  RowSource(QKIO* base, std::int64_t start, std::int64_t size, bool invert)
      : base_(base), start_(start), size_(size), invert_(invert) {}
  std::int64_t GetPos() override { return pos_; }
  std::int64_t GetSize() override { return size_; }
  std::int64_t Seek(std::int32_t mode, std::int64_t position) override {
    std::int64_t r = base_->Seek(mode, start_ + position);
    if (r >= 0) pos_ = position;
    return r;
  }
  std::int64_t Read(void* buffer, std::uint32_t count) override {
    if (static_cast<std::int64_t>(count) > size_ - pos_)
      return QKIOFailure(pdfcodecs::platform::rc::kEndOfData, static_cast<std::uint32_t>(size_ - pos_));
    std::int64_t r = base_->Read(buffer, count);
    if (r < 0) return r;
    if (invert_)
      for (std::uint32_t i = 0; i < count; ++i) static_cast<std::uint8_t*>(buffer)[i] ^= 0xFF;
    pos_ += count;
    return r;
  }
  std::int64_t Write(const void*, std::uint32_t) override { return QKIOFailure(pdfcodecs::platform::rc::kNotSupported); }

 private:
  QKIO* base_;
  std::int64_t start_, size_, pos_ = 0;
  bool invert_;
};

// Clears the bits right of the width in the last byte of every row: the
// decoder pads rows with the colour that would follow, a PBM with 0 bits.
class PbmRowMask {
 public:
  PbmRowMask(std::uint64_t width) : stride_((width + 7) / 8), mask_(static_cast<std::uint8_t>(0xFF << (stride_ * 8 - width))) {}
  std::uint64_t Stride() const { return stride_; }
  // Masks bytes that lie at offsets [offset, offset + count) of the rows.
  void Apply(std::uint8_t* bytes, std::size_t count, std::uint64_t offset) const {
    for (std::uint64_t row_end = (offset / stride_ + 1) * stride_ - 1; row_end < offset + count; row_end += stride_)
      bytes[row_end - offset] &= mask_;
  }

 private:
  std::uint64_t stride_;
  std::uint8_t mask_;
};

// Passes the first limit bytes of decoded rows on to another stream, masked
// as a PBM wants them, and drops the rest.
class PbmRowSink : public QKIO {
 public:
  PbmRowSink(QKIO* base, std::uint64_t limit, const PbmRowMask& mask) : base_(base), limit_(limit), mask_(mask) {}
  std::int64_t GetPos() override { return static_cast<std::int64_t>(written_); }
  std::int64_t GetSize() override { return static_cast<std::int64_t>(written_); }
  std::int64_t Seek(std::int32_t, std::int64_t) override { return 0; }
  std::int64_t Read(void*, std::uint32_t) override { return QKIOFailure(pdfcodecs::platform::rc::kNotSupported); }
  std::int64_t Write(const void* buffer, std::uint32_t count) override {
    const std::uint64_t n = std::min<std::uint64_t>(count, limit_ - written_);
    if (n) {
      const auto* bytes = static_cast<const std::uint8_t*>(buffer);
      chunk_.assign(bytes, bytes + n);
      mask_.Apply(chunk_.data(), chunk_.size(), written_);
      std::int64_t r = base_->Write(chunk_.data(), static_cast<std::uint32_t>(n));
      if (r < 0) return r;
      written_ += n;
    }
    return count;
  }
  std::uint64_t Written() const { return written_; }

 private:
  QKIO* base_;
  std::uint64_t limit_, written_ = 0;
  const PbmRowMask& mask_;
  std::vector<std::uint8_t> chunk_;  // one block of the pump at most
};

// Writes white (0) rows until total bytes have been written.
QKRESULT PadWithWhite(QKIO* out, std::uint64_t written, std::uint64_t total) {
  const std::uint8_t zeros[4096] = {};
  while (written < total) {
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(sizeof zeros, total - written));
    std::int64_t r = out->Write(zeros, n);
    if (r < 0) return QKIOResultCode(r);
    written += n;
  }
  return 0;
}

QKRESULT DecodeToPbm(const FilterCall& c, const FaxOptions& o) {
  const PbmRowMask mask(static_cast<std::uint64_t>(o.columns));
  const std::uint64_t stride = mask.Stride();
  auto decode = [&](QKIO* out) {
    return Decompress_CCITT_2(out, c.in, c.position, static_cast<std::int64_t>(c.length), o.K, o.end_of_line,
                              o.byte_align, static_cast<int>(o.columns), static_cast<int>(o.rows), o.end_of_block, 1);
  };
  if (o.rows > 0) {
    // The height is known: stream the rows, cut or padded to it.
    const std::uint64_t total = stride * static_cast<std::uint64_t>(o.rows);
    if (QKRESULT r = WriteBytes(c.out, PnmHeaderText('4', static_cast<std::uint32_t>(o.columns), static_cast<std::uint32_t>(o.rows))))
      return r;
    PbmRowSink sink(c.out, total, mask);
    QKRESULT result = decode(&sink);
    if (result < 0) return result;
    return PadWithWhite(c.out, sink.Written(), total);
  }
  // The height is what the data holds: spool the rows to a temporary
  // file, then write the header and copy them over.
  QKFileStream spool;
  std::FILE* temp = std::tmpfile();
  if (!temp || spool.Attach(::dup(::fileno(temp)), true) < 0) {
    if (temp) std::fclose(temp);
    throw std::runtime_error("cannot create a temporary file");
  }
  std::fclose(temp);
  QKRESULT result = decode(&spool);
  if (result < 0) return result;
  const auto size = static_cast<std::uint64_t>(spool.GetSize());
  const std::uint64_t height = (size + stride - 1) / stride;
  if (QKRESULT r = WriteBytes(c.out, PnmHeaderText('4', static_cast<std::uint32_t>(o.columns), static_cast<std::uint32_t>(height))))
    return r;
  if (spool.Seek(0, 0) < 0) throw std::runtime_error("cannot read the temporary file back");
  PbmRowSink sink(c.out, height * stride, mask);
  std::vector<std::uint8_t> block(1 << 16);
  for (std::uint64_t done = 0; done < size;) {
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(block.size(), size - done));
    if (std::int64_t r = spool.Read(block.data(), n); r < 0) return QKIOResultCode(r);
    if (std::int64_t r = sink.Write(block.data(), n); r < 0) return QKIOResultCode(r);
    done += n;
  }
  return PadWithWhite(c.out, size, height * stride);
}

QKRESULT Decode(const FilterCall& c) {
  const FaxOptions o = ReadOptions(c.invocation);
  if (c.invocation.Flag("pnm")) return DecodeToPbm(c, o);
  return Decompress_CCITT_2(c.out, c.in, c.position, static_cast<std::int64_t>(c.length), o.K, o.end_of_line,
                            o.byte_align, static_cast<int>(o.columns), static_cast<int>(o.rows), o.end_of_block,
                            o.black_is_1);
}

QKRESULT Encode(const FilterCall& c) {
  FaxOptions o = ReadOptions(c.invocation);
  std::int64_t start = c.position;
  std::int64_t size = static_cast<std::int64_t>(c.length);
  bool invert = o.black_is_1;
  if (c.invocation.Flag("pnm")) {
    if (c.invocation.Has("Columns") || c.invocation.Has("Rows"))
      throw UsageError("with --pnm, Columns and Rows come from the PBM header");
    if (c.in->Seek(0, c.position) < 0) throw std::runtime_error("cannot seek the input");
    const PnmHeader h = ReadPnmHeader(c.in);
    if (h.kind != '4') throw UsageError("CCITT encoding takes a PBM (P4) image");
    if (h.width > kCcittMaxWidth) throw std::runtime_error("the image is wider than the codec accepts");
    o.columns = h.width;
    o.rows = h.height;
    start += static_cast<std::int64_t>(h.header_size);
    size = static_cast<std::int64_t>(h.RowBytes()) * h.height;
    if (size > static_cast<std::int64_t>(c.length) - static_cast<std::int64_t>(h.header_size))
      throw std::runtime_error("the PBM file is shorter than its header says");
    invert = true;  // PBM: 1 = black
  } else if (!c.invocation.Has("Rows")) {
    o.rows = size / ((o.columns + 7) / 8);  // every whole row of the input
  }
  RowSource rows(c.in, start, size, invert);
  return Compress_CCITT(c.out, &rows, static_cast<std::uint32_t>(o.columns), static_cast<std::uint32_t>(o.rows), o.K,
                        o.end_of_line, o.byte_align, o.end_of_block);
}

}  // namespace

void RegisterFaxFilters(std::vector<FilterEntry>& table) {
  // Decoding and encoding take the same parameters.
  const std::vector<std::string> options = {"K", "EndOfLine", "EncodedByteAlign", "Columns", "Rows", "EndOfBlock", "BlackIs1", "pnm"};
  table.push_back({
      .name = "CCITTFaxDecode",
      .abbreviation = "CCF",
      .decode = Decode,
      .encode = Encode,
      .decode_options = options,
      .encode_options = options,
      .summary = "CCITT Group 3 and 4 fax (bi-level images)",
  });
}

}  // namespace pdfcodec
