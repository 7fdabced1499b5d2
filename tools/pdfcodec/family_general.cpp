// pdfcodec handlers for RunLength, LZW and Flate, with the TIFF predictor
// (Predictor 2) and the PNG predictors (Predictor 10..15) that PDF readers
// and writers apply around LZW and Flate.
// Rows stream through small QKIO adapters: nothing holds the whole data.
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "filter_table.h"
#include "pdfcodecs/filters/flate.h"
#include "pdfcodecs/filters/lzw_filters.h"
#include "pdfcodecs/filters/png_predictors.h"
#include "pdfcodecs/filters/run_length.h"
#include "pdfcodecs/filters/tiff_predictor.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/result_codes.h"

namespace pdfcodec {
namespace {

// The row layout of --Predictor/--Colors/--BitsPerComponent/--Columns.
struct RowLayout {
  std::int64_t predictor = 1;
  // Bytes of one row before prediction, rounded up to whole bytes; a PNG row's type byte is not
  // included.
  std::uint32_t row_bytes = 0;
  std::uint32_t columns = 1;
  std::uint8_t colors = 1;
  std::uint8_t bits_per_component = 8;
  std::uint8_t bits_per_pixel = 8;

  // Predictor 1 is neither PNG nor TIFF, and ReadLayout refuses 3..9, so Predicted() is false only
  // for 1.
  bool Png() const { return predictor >= 10; }
  bool Tiff() const { return predictor == 2; }
  bool Predicted() const { return Png() || Tiff(); }
  // A PNG row carries its filter type in a byte of its own.
  std::uint32_t TypeBytes() const { return Png() ? 1 : 0; }
  // The rows' filter choice when encoding: 10..14 one type, 15 the best.
  std::uint8_t Mask() const {
    // Indexed by predictor - 10, so it may be used only when Png() holds: 10 gives None, 14 Paeth,
    // 15 All.
    static constexpr std::uint8_t kMasks[] = {kPngMaskNone, kPngMaskSub, kPngMaskUp, kPngMaskAverage,
                                              kPngMaskPaeth, kPngMaskAll};
    return kMasks[predictor - 10];
  }
};

RowLayout ReadLayout(const Invocation& inv) {
  RowLayout layout;
  // The range check allows 1..15; the next test narrows it to 1, 2 or 10..15.
  layout.predictor = inv.Integer("Predictor", 1, 15).value_or(1);
  if (layout.predictor != 1 && layout.predictor != 2 && layout.predictor < 10)
    throw UsageError("--Predictor must be 1, 2 (TIFF) or one of the PNG predictors 10..15");
  const std::int64_t colors = inv.Integer("Colors", 1, 32).value_or(1);
  const std::int64_t bits = inv.Integer("BitsPerComponent", 1, 16).value_or(8);
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
    throw UsageError("--BitsPerComponent must be 1, 2, 4, 8 or 16");
  const std::int64_t columns = inv.Integer("Columns", 1, 1 << 24).value_or(1);
  layout.columns = static_cast<std::uint32_t>(columns);
  layout.colors = static_cast<std::uint8_t>(colors);
  layout.bits_per_component = static_cast<std::uint8_t>(bits);
  layout.bits_per_pixel = static_cast<std::uint8_t>(colors * bits);
  // Bits are summed over the whole row before rounding up: 3 colours at 4 bits over 5 columns is
  // 60 bits, so 8 row bytes.
  layout.row_bytes = static_cast<std::uint32_t>((colors * bits * columns + 7) / 8);
  return layout;
}

// Undoes the predictor on the decoded bytes written to it and passes the
// restored rows on to the real output.
class UnpredictingWriter : public QKIO {
 public:
  // row_ has room for the type byte when PNG; previous_ starts as a zero row, which the PNG Up,
  // Average and Paeth filters take as the row above the first one.
  UnpredictingWriter(QKIO* out, const RowLayout& layout)
      : out_(out), layout_(layout), row_(layout.row_bytes + layout.TypeBytes()), previous_(layout.row_bytes, 0) {}

  std::int64_t GetPos() override { return written_; }
  std::int64_t GetSize() override { return written_; }
  std::int64_t Seek(std::int32_t, std::int64_t) override { return QKIOFailure(pdfcodecs::rc::kInvalidArgument); }
  std::int64_t Read(void*, std::uint32_t) override { return QKIOFailure(pdfcodecs::rc::kInvalidArgument); }
  // Bytes are gathered until a whole row, type byte included, is present, so writers may split
  // rows anywhere; each completed row is restored and passed on at once.
  std::int64_t Write(const void* buffer, std::uint32_t count) override {
    auto bytes = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
      std::uint32_t n = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(row_.size() - filled_));
      std::memcpy(row_.data() + filled_, bytes, n);
      filled_ += n;
      bytes += n;
      count -= n;
      written_ += n;
      if (filled_ == row_.size()) {
        if (std::int64_t failed = EmitRow(); failed < 0) return failed;
      }
    }
    // Returns 0, not the byte count, once every byte is taken; an output failure is returned as
    // soon as the row it ended is emitted.
    return 0;
  }
  // A last row cut short is restored as far as it goes.
  std::int64_t Finish() { return filled_ > layout_.TypeBytes() ? EmitRow() : 0; }

 private:
  std::int64_t EmitRow() {
    const std::uint32_t type_bytes = layout_.TypeBytes();
    // length excludes the type byte and is below row_bytes only for a short last row.
    const auto length = static_cast<std::uint32_t>(filled_ - type_bytes);
    std::uint8_t* data = row_.data() + type_bytes;
    if (layout_.Tiff()) {
      // A short last row: its whole pixels.
      const auto pixels = static_cast<std::uint32_t>(std::uint64_t{length} * 8 / layout_.bits_per_pixel);
      UnPredict_TIFF_row(std::min(pixels, layout_.columns), layout_.colors, layout_.bits_per_component, data);
    } else {
      // The filter type comes from the row's first byte; previous_ then keeps the restored row for
      // the next row's Up, Average and Paeth.
      UnPredict_PNG_row(length, layout_.bits_per_pixel, data, previous_.data(), row_[0]);
      std::memcpy(previous_.data(), data, length);
    }
    // Reset before the write so a failed write leaves no partial row for Finish to emit again.
    filled_ = 0;
    std::int64_t result = out_->Write(data, length);
    return result < 0 ? result : 0;
  }

  QKIO* out_;
  RowLayout layout_;
  std::vector<std::uint8_t> row_;
  std::vector<std::uint8_t> previous_;
  std::size_t filled_ = 0;
  std::int64_t written_ = 0;
};

// Serves the input range as predicted rows (PNG: a type byte and the
// filtered row; TIFF: the differenced row), one row read and predicted at a
// time; a short last row is padded with zeros.
class PredictingReader : public QKIO {
 public:
  PredictingReader(QKIO* in, std::int64_t position, std::uint64_t length, const RowLayout& layout)
      : in_(in), position_(position), remaining_(length), layout_(layout),
        row_(layout.row_bytes + layout.TypeBytes()) {
    // The last row is counted even when short: 10 input bytes with 4-byte PNG rows make 3 rows,
    // served as 3 * 5 = 15 bytes.
    const std::uint64_t rows = (length + layout.row_bytes - 1) / layout.row_bytes;
    size_ = rows * row_.size();
    // Five zeroed rows, one per PNG filter type 0..4, each starting with its type byte, handed to
    // Predict_PNG_row through set_.
    for (std::uint8_t t = 0; t < 5; ++t) {
      set_rows_[t].assign(layout.row_bytes + 1, 0);
      set_rows_[t][0] = t;
      set_[t] = set_rows_[t].data();
    }
    // Starting as if a row had been served in full makes the first Read fetch the first row.
    served_in_row_ = row_.size();
  }

  std::int64_t GetPos() override { return static_cast<std::int64_t>(served_); }
  std::int64_t GetSize() override { return static_cast<std::int64_t>(size_); }
  std::int64_t Seek(std::int32_t, std::int64_t position) override {
    // Only a rewind to 0 before anything is served is allowed; it puts the underlying stream at
    // the range's start, where NextRow reads next.
    if (position != 0 || served_ != 0) return QKIOFailure(pdfcodecs::rc::kInvalidArgument);
    return in_->Seek(0, position_);
  }
  std::int64_t Write(const void*, std::uint32_t) override { return QKIOFailure(pdfcodecs::rc::kInvalidArgument); }
  std::int64_t Read(void* buffer, std::uint32_t count) override {
    // A read past the predicted size fails at once, reporting the bytes still available; otherwise
    // the buffer is filled completely and 0 is returned.
    if (served_ + count > size_) return QKIOFailure(pdfcodecs::rc::kEndOfData, static_cast<std::uint32_t>(size_ - served_));
    auto bytes = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
      if (served_in_row_ == row_.size()) {
        if (std::int64_t failed = NextRow(); failed < 0) return failed;
      }
      std::uint32_t n = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(row_.size() - served_in_row_));
      std::memcpy(bytes, row_.data() + served_in_row_, n);
      served_in_row_ += n;
      served_ += n;
      bytes += n;
      count -= n;
    }
    return 0;
  }

 private:
  std::int64_t NextRow() {
    // The zero fill comes before the read so a short last row ends in zeros rather than the
    // previous row's bytes.
    const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining_, layout_.row_bytes));
    const std::uint32_t type_bytes = layout_.TypeBytes();
    std::fill(row_.begin() + type_bytes, row_.end(), 0);
    std::int64_t result = in_->Read(row_.data() + type_bytes, n);
    if (result < 0) return result;
    remaining_ -= n;
    if (layout_.Tiff())
      Predict_TIFF_row(layout_.columns, layout_.colors, layout_.bits_per_component, row_.data());
    else
      Predict_PNG_row(layout_.row_bytes, layout_.bits_per_pixel, row_.data(), set_, layout_.Mask());
    served_in_row_ = 0;
    return 0;
  }

  QKIO* in_;
  std::int64_t position_;
  std::uint64_t remaining_;
  RowLayout layout_;
  std::uint64_t size_ = 0;
  std::uint64_t served_ = 0;
  std::vector<std::uint8_t> row_;
  std::size_t served_in_row_ = 0;
  std::vector<std::uint8_t> set_rows_[5];
  std::uint8_t* set_[5];
};

// Flate reports data that broke off after some output as a warning value.
QKRESULT WarnIfPartial(QKRESULT result) {
  // Only kCorruptAfterOutput prints the warning; the value is returned unchanged so the caller
  // still sees it.
  if (result == pdfcodecs::rc::kCorruptAfterOutput)
    std::fprintf(stderr, "pdfcodec: warning: the data is corrupt or truncated; the output is incomplete\n");
  return result;
}

// Runs a decoder, through the unpredicting writer when a predictor is given.
template <class Decode>
QKRESULT DecodeWithPredictor(const FilterCall& c, Decode decode) {
  RowLayout layout = ReadLayout(c.invocation);
  // Predictor 1 writes straight to the output with no row buffering.
  if (!layout.Predicted()) return decode(c.out);
  UnpredictingWriter writer(c.out, layout);
  QKRESULT result = decode(&writer);
  // A decoder failure skips Finish, so a partly filled row is dropped; otherwise a failure from
  // Finish overrides the decoder's result.
  if (result < 0) return result;
  std::int64_t finished = writer.Finish();
  return finished < 0 ? QKIOResultCode(finished) : result;
}

// Runs an encoder over the input range, or over its predicted rows.
// encode gets (input stream, count, position).
template <class Encode>
QKRESULT EncodeWithPredictor(const FilterCall& c, Encode encode) {
  RowLayout layout = ReadLayout(c.invocation);
  // The encoders take 32-bit counts, so the check comes before anything is read.
  if (c.length > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    throw UsageError("this filter takes at most 2147483647 input bytes; use --length");
  if (!layout.Predicted()) return encode(c.in, static_cast<std::int64_t>(c.length), c.position);
  PredictingReader rows(c.in, c.position, c.length, layout);
  // PNG rows grow by a type byte each and a short last row is padded, so the predicted size can
  // pass the limit even when the input does not.
  if (rows.GetSize() > std::numeric_limits<std::int32_t>::max())
    throw UsageError("the filtered rows exceed 2147483647 bytes; use --length");
  // Position 0 because the reader's offsets start at the range, not at c.position.
  return encode(&rows, rows.GetSize(), 0);
}

const std::vector<std::string> kPredictorOptions = {"Predictor", "Colors", "BitsPerComponent", "Columns"};

// Takes the list by value so the shared kPredictorOptions stays unchanged.
std::vector<std::string> With(std::vector<std::string> options, const std::string& extra) {
  options.push_back(extra);
  return options;
}

QKRESULT DecodeLzw(const FilterCall& c) {
  // EarlyChange defaults to 1, the PDF default.
  const auto early = static_cast<std::int32_t>(c.invocation.Integer("EarlyChange", 0, 1).value_or(1));
  return DecodeWithPredictor(c, [&](QKIO* out) {
    return LZWDecode(out, c.in, c.position, static_cast<std::int64_t>(c.length), early);
  });
}

QKRESULT EncodeLzw(const FilterCall& c) {
  return EncodeWithPredictor(c, [&](QKIO* in, std::int64_t count, std::int64_t position) {
    if (count == 0) {  // LZWEncode reads a count of 0 as "the whole stream"
      QKMemoryReader empty(nullptr, 0);
      return LZWEncode(c.out, &empty, 0, 0);
    }
    return LZWEncode(c.out, in, static_cast<std::int32_t>(count), position);
  });
}

QKRESULT DecodeFlate(const FilterCall& c) {
  const std::int32_t count = c.Count32();
  return WarnIfPartial(DecodeWithPredictor(c, [&](QKIO* out) { return InflateBuff(out, c.in, count, c.position); }));
}

QKRESULT EncodeFlate(const FilterCall& c) {
  // Level 0..9 with default 6; the count is narrowed to 32 bits, which EncodeWithPredictor has
  // already bounded.
  const auto level = static_cast<std::int32_t>(c.invocation.Integer("level", 0, 9).value_or(6));
  return EncodeWithPredictor(c, [&](QKIO* in, std::int64_t count, std::int64_t position) {
    return DeflateBuff(c.out, in, level, static_cast<std::int32_t>(count), position);
  });
}

}  // namespace

// RunLength takes no options; LZW decoding adds EarlyChange and Flate encoding adds level to the
// predictor options.
void RegisterGeneralFilters(std::vector<FilterEntry>& table) {
  table.push_back({
      .name = "RunLengthDecode",
      .abbreviation = "RL",
      .decode = [](const FilterCall& c) { return rle_decode(c.out, c.in, c.Count32(), c.position); },
      .encode = [](const FilterCall& c) { return rle_encode(c.out, c.in, c.Count32(), c.position); },
      .summary = "byte runs",
  });
  table.push_back({
      .name = "LZWDecode",
      .abbreviation = "LZW",
      .decode = DecodeLzw,
      .encode = EncodeLzw,
      .decode_options = With(kPredictorOptions, "EarlyChange"),
      .encode_options = kPredictorOptions,
      .summary = "LZW (9 to 12-bit codes), TIFF and PNG predictors",
  });
  table.push_back({
      .name = "FlateDecode",
      .abbreviation = "Fl",
      .decode = DecodeFlate,
      .encode = EncodeFlate,
      .decode_options = kPredictorOptions,
      .encode_options = With(kPredictorOptions, "level"),
      .summary = "zlib deflate, TIFF and PNG predictors",
  });
}

}  // namespace pdfcodec
