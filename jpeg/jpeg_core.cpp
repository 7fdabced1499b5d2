/*
 * JPEG_Core drives a libjpeg engine built for 8 or 12 bits, picked from the precision in the frame
 * header found by reading ahead. Input comes from DecoderFillData through EngineAccess::NextInput,
 * which replays read-ahead bytes first. Decoded rows go out through DecoderGetData. Encoding pulls
 * rows with EncoderGetData and writes through EncoderWriteData. Decoding moves from kIdle to
 * kHeaderRead to kDecompressing, and DropEngine returns everything to kIdle. For abbreviated
 * streams, DecodeChunck keeps one engine, and the tables it has taken in, from chunk to chunk.
 */
#include "pdfcodecs/jpeg/jpeg_core.h"

#include <algorithm>
#include <cstring>

#include "jpeg/frame_precision_scan.h"
#include "jpeg/jpeg_engine.h"
#include "jpeg/pixel_rows.h"
#include "pdfcodecs/result_codes.h"

using namespace pdfcodecs;
using jpeg::EngineAccess;
using jpeg::HeaderResult;
using jpeg::JpegHeader;

namespace {

// How far ahead of the library the frame header is looked for. Headers are
// tables and application segments of at most 64 KiB each; a stream whose
// frame header lies further on is decoded at the precision already set.
constexpr std::uint32_t kMaxLookahead = 1u << 20;

// libjpeg refuses larger images (JPEG_MAX_DIMENSION); checked here before
// any row buffer is sized from caller arguments.
constexpr std::uint32_t kMaxDimension = 65500;

// Only 12 selects the 12-bit build; any other value, such as 16 or 0, maps to 8.
std::uint32_t EngineBitsFor(std::uint32_t precision) { return precision == 12 ? 12 : 8; }

}  // namespace

namespace pdfcodecs::jpeg {

// Bytes read ahead and not yet replayed are handed over in one piece, pointing into lookahead_
// rather than buffer. After that, each call asks DecoderFillData for up to capacity bytes. The
// count is clamped to capacity, and a throwing hook counts as end of input.
std::uint32_t EngineAccess::NextInput(JPEG_Core* owner, unsigned char* buffer,
                                      std::uint32_t capacity, const unsigned char** data) {
  if (owner->lookahead_pos_ < owner->lookahead_size_) {
    *data = owner->lookahead_ + owner->lookahead_pos_;
    const std::uint32_t count = owner->lookahead_size_ - owner->lookahead_pos_;
    owner->lookahead_pos_ = owner->lookahead_size_;
    return count;
  }
  std::uint32_t count = 0;
  try {
    count = owner->DecoderFillData(buffer, capacity);
  } catch (...) {
    count = 0;  // nothing may unwind through the library
  }
  *data = buffer;
  return std::min(count, capacity);
}

// Exceptions from the encoder hooks stop here; CompressRows checks DataHooksFailed after each row
// instead.
void EngineAccess::Output(JPEG_Core* owner, unsigned char* data, std::uint32_t count) {
  try {
    owner->EncoderWriteData(data, count);
  } catch (...) {
  }
}

void EngineAccess::NextRow(JPEG_Core* owner, unsigned char* row, std::uint32_t count) {
  try {
    owner->EncoderGetData(row, count);
  } catch (...) {
  }
}

}  // namespace pdfcodecs::jpeg

JPEG_Core::JPEG_Core() = default;

// Only the stream description is copied. The new object has no engine, row buffer or read-ahead
// and starts in kIdle.
JPEG_Core::JPEG_Core(const JPEG_Core& other)
    : color_(other.color_),
      width_(other.width_),
      height_(other.height_),
      components_(other.components_),
      space_(other.space_),
      bits_(other.bits_),
      source_space_(other.source_space_) {}

JPEG_Core& JPEG_Core::operator=(const JPEG_Core& other) {
  if (this != &other) {
    // The target's own engine and buffers are released; nothing of other's engine is shared.
    DropEngine();
    color_ = other.color_;
    width_ = other.width_;
    height_ = other.height_;
    components_ = other.components_;
    space_ = other.space_;
    bits_ = other.bits_;
    source_space_ = other.source_space_;
  }
  return *this;
}

JPEG_Core::~JPEG_Core() { DropEngine(); }

// Default data hooks: no output, no rows and no input. With DecoderFillData returning 0, a decode
// sees an empty stream.
void JPEG_Core::EncoderWriteData(unsigned char*, std::uint32_t) {}
void JPEG_Core::EncoderGetData(unsigned char*, std::uint32_t) {}
std::uint32_t JPEG_Core::DecoderFillData(unsigned char*, std::uint32_t) { return 0; }
void JPEG_Core::DecoderGetData(unsigned char*, std::uint32_t) {}

bool JPEG_Core::DataHooksFailed() const { return false; }

// Library callbacks are forwarded to the current engine and do nothing when there is none.
void JPEG_Core::d_src_init_src(jpeg_decompress_struct* cinfo) {
  if (engine_) engine_->InstallSource(cinfo);
}

void JPEG_Core::d_dst_init_dst(jpeg_compress_struct* cinfo) {
  if (engine_) engine_->InstallDestination(cinfo);
}

void JPEG_Core::SetBits(std::uint32_t bits) { bits_ = bits; }

// Besides the engine and buffers, this forgets that common tables were read or written. The next
// DecodeChunck therefore prepares a new engine, and EncodeData refuses to run.
void JPEG_Core::DropEngine() {
  delete engine_;
  engine_ = nullptr;
  MKfree(byte_row_);
  byte_row_ = nullptr;
  row_bytes_ = 0;
  MKfree(lookahead_);
  lookahead_ = nullptr;
  lookahead_size_ = lookahead_pos_ = lookahead_capacity_ = 0;
  tables_read_ = false;
  tables_written_ = false;
  state_ = DecodeState::kIdle;
}

// Reads compressed data ahead until the frame header shows the precision;
// the bytes are replayed to the library afterwards.
QKRESULT JPEG_Core::ReadAhead(std::uint32_t* precision) {
  jpeg::FramePrecisionScan scan;
  for (;;) {
    // The scan is given the whole read-ahead on each pass. kNoFrame leaves *precision as the
    // caller set it.
    switch (scan.Scan(lookahead_, lookahead_size_)) {
      case jpeg::FramePrecisionScan::Status::kFound:
        *precision = scan.Precision();
        return 0;
      case jpeg::FramePrecisionScan::Status::kNoFrame:
        return 0;
      case jpeg::FramePrecisionScan::Status::kNeedMore:
        break;
    }
    // At 1 MiB, at end of input, or when a hook throws, the search stops without error and keeps
    // the precision it has; only a failed allocation is reported.
    if (lookahead_size_ >= kMaxLookahead) return 0;
    if (lookahead_capacity_ - lookahead_size_ < jpeg::kIoBlock) {
      // Growth keeps at least one kIoBlock free and doubles when that is larger; an empty buffer
      // gets exactly kIoBlock.
      const std::uint32_t capacity = std::max(lookahead_capacity_ * 2, lookahead_size_ + jpeg::kIoBlock);
      auto* grown = static_cast<unsigned char*>(MKreallocI(lookahead_, capacity, 0));
      if (!grown) return rc::kOutOfMemory;
      lookahead_ = grown;
      lookahead_capacity_ = capacity;
    }
    std::uint32_t count = 0;
    try {
      count = std::min(DecoderFillData(lookahead_ + lookahead_size_, jpeg::kIoBlock), jpeg::kIoBlock);
    } catch (...) {
      count = 0;
    }
    if (count == 0) return 0;
    lookahead_size_ += count;
  }
}

QKRESULT JPEG_Core::CreateEngine(std::uint32_t bits) {
  delete engine_;
  // The old engine is deleted before the new one is made, so on failure engine_ is null.
  engine_ = EngineBitsFor(bits) == 12 ? jpeg::CreateEngine12(this) : jpeg::CreateEngine8(this);
  return engine_ ? 0 : rc::kOutOfMemory;
}

// A fresh decompressor for the precision the stream's frame header shows
// (or the one set, when the header cannot be found ahead).
QKRESULT JPEG_Core::OpenDecoder() {
  // Read-ahead from an earlier stream is discarded; the bytes ReadAhead gathers now reach the
  // library first through NextInput.
  DropEngine();
  input_ended_early_ = false;
  std::uint32_t precision = bits_;
  QKRESULT failed = ReadAhead(&precision);
  if (!failed) failed = CreateEngine(precision);
  if (!failed && !engine_->OpenDecompressor()) failed = rc::kOutOfMemory;  // its only failure
  if (failed) DropEngine();
  return failed;
}

void JPEG_Core::TakeHeader(const JpegHeader& header) {
  // color_ is 0 for grey and 1 for any other space. bits_ keeps the build precision (8 or 12), not
  // the header's raw value.
  color_ = header.space == JPEG_CS_GRAYSCALE ? 0 : 1;
  width_ = header.width;
  height_ = header.height;
  components_ = header.components;
  space_ = header.space;
  bits_ = EngineBitsFor(header.precision);
}

QKRESULT JPEG_Core::ReadPageInfo(std::uint32_t* color, std::uint32_t* width, std::uint32_t* height) {
  // Only a call in kIdle opens the stream; later calls answer from the stored header. Any failure
  // other than running out of memory becomes kWrapperFailure.
  if (state_ == DecodeState::kIdle) {
    if (QKRESULT failed = OpenDecoder()) return failed == rc::kOutOfMemory ? failed : rc::kWrapperFailure;
    JpegHeader header;
    if (engine_->ReadHeader(true, &header) != HeaderResult::kImage) {
      DropEngine();
      return rc::kWrapperFailure;
    }
    TakeHeader(header);
    state_ = DecodeState::kHeaderRead;
  }
  if (color) *color = color_;
  if (width) *width = width_;
  if (height) *height = height_;
  return rc::kDone;
}

QKRESULT JPEG_Core::GetStreamInfo(QKIO*, std::uint32_t& width, std::uint32_t& height,
                                  std::uint32_t& components, std::uint32_t& bits,
                                  JPEG_COLOR_SPACE& space) {
  // This is a one-off look at the stream: the engine is dropped whatever the result, leaving the
  // object in kIdle, while the stored header fields are updated as in ReadPageInfo.
  if (QKRESULT failed = OpenDecoder()) return failed == rc::kOutOfMemory ? failed : rc::kWrapperFailure;
  JpegHeader header;
  const bool read = engine_->ReadHeader(true, &header) == HeaderResult::kImage;
  DropEngine();
  if (!read) return rc::kWrapperFailure;
  TakeHeader(header);
  width = header.width;
  height = header.height;
  components = header.components;
  bits = bits_;
  space = header.space;
  return 0;
}

QKRESULT JPEG_Core::StartDecoding(JPEG_COLOR_SPACE out_space, RowOrder order) {
  jpeg::OutputShape shape;
  if (!engine_->StartDecompress(source_space_, out_space, order == RowOrder::kBgr, &shape)) return rc::kJpegFailure;
  const std::uint32_t bytes = shape.width * shape.components;  // both bounded by libjpeg
  // The CMYK-to-RGB step needs four bytes per pixel; otherwise rows are passed on as decoded.
  if (order == RowOrder::kRgbFromCmyk && shape.components != 4) order = RowOrder::kAsDecoded;
  MKfree(byte_row_);
  // The buffer is sized for the decoded row, but the row handed out can be shorter. With
  // kRgbFromCmyk, a 100-pixel row is decoded into 400 bytes and passed on as 300.
  byte_row_ = static_cast<unsigned char*>(MKallocI(std::max<std::uint32_t>(bytes, 1), 0xFF));
  if (!byte_row_) return rc::kOutOfMemory;
  row_bytes_ = order == RowOrder::kRgbFromCmyk ? shape.width * 3 : bytes;
  row_order_ = order;
  state_ = DecodeState::kDecompressing;
  return 0;
}

// Delivers up to row_budget rows; *complete when the image has no rows left.
QKRESULT JPEG_Core::DecodeRows(std::uint32_t row_budget, bool* complete) {
  *complete = false;
  const std::uint32_t pixels = row_bytes_ / 3;  // CMYK to RGB: 3 bytes a pixel out
  for (;;) {
    // The end is checked before the budget, so even a zero budget reports a finished image.
    if (!engine_->RowsRemain()) {
      *complete = true;
      return 0;
    }
    if (row_budget == 0) return 0;
    if (!engine_->ReadRow(byte_row_)) return rc::kJpegFailure;
    // The conversion runs in place, leaving RGB in the first row_bytes_ bytes of the buffer.
    if (row_order_ == RowOrder::kRgbFromCmyk) jpeg::CmykToRgb(byte_row_, pixels);
    try {
      // Exceptions from the row hook are dropped, and decoding goes on.
      DecoderGetData(byte_row_, row_bytes_);
    } catch (...) {
    }
    // The budget is counted down after each row, so a call that delivers the
    // last row still answers 0 and the next one reports the end.
    if (--row_budget == 0) return 0;
  }
}

QKRESULT JPEG_Core::DecodeAllRows(bool keep_tables) {
  bool complete = false;
  QKRESULT failed = 0;
  while (!failed && !complete) failed = DecodeRows(0xFFFFFFFFu, &complete);
  if (failed) {
    DropEngine();
    return failed;
  }
  return FinishImage(keep_tables);
}

QKRESULT JPEG_Core::FinishImage(bool keep_tables) {
  const bool finished = engine_->FinishDecompress();
  // With keep_tables, the engine, its tables and the read-ahead survive; only the row buffer goes,
  // and the state returns to kIdle so the next chunk reads a new header. Otherwise, or when
  // finishing fails, everything is dropped.
  if (finished && keep_tables) {
    MKfree(byte_row_);
    byte_row_ = nullptr;
    state_ = DecodeState::kIdle;
  } else {
    DropEngine();
  }
  return finished ? rc::kDone : rc::kJpegFailure;
}

QKRESULT JPEG_Core::Decode(int mode, std::uint32_t row_budget) {
  // One call can open the stream, start decompression and deliver rows; later calls continue from
  // the state already reached.
  if (state_ == DecodeState::kIdle) {
    const QKRESULT read = ReadPageInfo(nullptr, nullptr, nullptr);
    if (read != rc::kDone) return read;
  }
  if (state_ == DecodeState::kHeaderRead) {
    JPEG_COLOR_SPACE out;
    RowOrder order;
    if (mode == 0) {
      // Grey, RGB and CMYK pass through; the rest is asked for as CMYK,
      // which libjpeg gives only for YCCK.
      const bool keep = space_ == JPEG_CS_GRAYSCALE || space_ == JPEG_CS_RGB || space_ == JPEG_CS_CMYK;
      out = keep ? space_ : JPEG_CS_CMYK;
      order = RowOrder::kBgr;
    } else {
      // In any other mode, CMYK and YCCK sources are decoded as CMYK and turned into RGB rows,
      // grey stays grey, and the rest is asked for as RGB.
      out = space_ == JPEG_CS_CMYK || space_ == JPEG_CS_YCCK ? JPEG_CS_CMYK
            : space_ == JPEG_CS_GRAYSCALE                   ? JPEG_CS_GRAYSCALE
                                                            : JPEG_CS_RGB;
      order = RowOrder::kRgbFromCmyk;
    }
    // kBgr is kept only for RGB output, and kRgbFromCmyk only for CMYK output.
    if (out != JPEG_CS_RGB && order == RowOrder::kBgr) order = RowOrder::kAsDecoded;
    if (out != JPEG_CS_CMYK && order == RowOrder::kRgbFromCmyk) order = RowOrder::kAsDecoded;
    if (QKRESULT failed = StartDecoding(out, order)) {
      DropEngine();
      return failed;
    }
  }
  bool complete = false;
  if (QKRESULT failed = DecodeRows(row_budget, &complete)) {
    DropEngine();
    return failed;
  }
  // The call that finds no rows left finishes and drops the engine. A partly read image answers 0
  // and waits for the next call.
  return complete ? FinishImage(false) : 0;
}

QKRESULT JPEG_Core::DecodeImage(QKIO*, QKIO*, JPEG_COLOR_SPACE space) {
  if (state_ == DecodeState::kIdle) {
    const QKRESULT read = ReadPageInfo(nullptr, nullptr, nullptr);
    if (read != rc::kDone) return read;
  }
  if (state_ == DecodeState::kHeaderRead) {
    // Only the enumeration's spaces: libjpeg-turbo's extended ones have
    // other row layouts.
    const bool known = space >= JPEG_CS_UNKNOWN && space <= JPEG_CS_YCCK;
    QKRESULT failed = known ? StartDecoding(space, space == JPEG_CS_RGB ? RowOrder::kBgr : RowOrder::kAsDecoded)
                            : rc::kJpegFailure;
    if (failed) {
      DropEngine();
      return failed;
    }
  }
  return DecodeAllRows(false);
}

// Prepares an engine at the set precision for a series of abbreviated images; the tables arrive
// later, through the header reads in DecodeChunck.
QKRESULT JPEG_Core::ReadCommonTables() {
  DropEngine();
  if (QKRESULT failed = CreateEngine(bits_)) return failed;
  if (!engine_->OpenDecompressor()) {
    DropEngine();
    return rc::kOutOfMemory;
  }
  tables_read_ = true;
  return rc::kDone;
}

// Before each abbreviated image the frame header ahead picks the library
// build; when it changes, the tables read so far move to the other build.
QKRESULT JPEG_Core::ChooseChunkEngine() {
  // What was read but not parsed yet, the library's buffer first, then any
  // read-ahead it has not asked for, starts the new read-ahead.
  const unsigned char* held = nullptr;
  // The unread bytes are copied out before anything else, since the engine may be replaced below.
  const std::uint32_t held_count = engine_->TakeUnreadInput(&held);
  const std::uint32_t pending = lookahead_size_ - lookahead_pos_;
  unsigned char* fresh = nullptr;
  if (held_count + pending > 0) {
    fresh = static_cast<unsigned char*>(MKallocI(held_count + pending, 0xFF));
    if (!fresh) return rc::kOutOfMemory;
    if (held_count) std::memcpy(fresh, held, held_count);
    if (pending) std::memcpy(fresh + held_count, lookahead_ + lookahead_pos_, pending);
  }
  MKfree(lookahead_);
  lookahead_ = fresh;
  // Capacity equals size here, so ReadAhead grows the buffer before its first fill.
  lookahead_size_ = lookahead_capacity_ = held_count + pending;
  lookahead_pos_ = 0;

  // The current build is the default, so when no frame is found ahead the engine is kept.
  std::uint32_t precision = engine_->Bits();
  if (QKRESULT failed = ReadAhead(&precision)) return failed;
  if (EngineBitsFor(precision) == engine_->Bits()) return 0;
  jpeg::JpegTables tables;
  // The tables are exported before CreateEngine deletes the engine that holds them.
  engine_->ExportTables(&tables);
  if (QKRESULT failed = CreateEngine(precision)) return failed;
  // On failure, the new engine stays in place for the caller's DropEngine.
  if (!engine_->OpenDecompressor() || !engine_->ImportTables(tables)) return rc::kOutOfMemory;
  return 0;
}

QKRESULT JPEG_Core::DecodeChunck(std::uint32_t, std::uint32_t) {
  // The first chunk, or the first after a DropEngine, prepares the engine; later chunks reuse it
  // with the tables already taken in.
  if (!tables_read_) {
    const QKRESULT prepared = ReadCommonTables();
    if (prepared != rc::kDone) return prepared;
  }
  if (QKRESULT failed = ChooseChunkEngine()) {
    DropEngine();
    return failed;
  }
  JpegHeader header;
  HeaderResult result;
  // Tables-only data ahead of the image are taken in and kept; each one
  // uses up input, so this ends at the image or at the end of the data.
  while ((result = engine_->ReadHeader(false, &header)) == HeaderResult::kTablesOnly) {
  }
  if (result != HeaderResult::kImage) {
    DropEngine();
    return rc::kJpegFailure;
  }
  TakeHeader(header);
  // Chunks come out as grey or RGB, with CMYK and YCCK decoded as CMYK and converted; the caller
  // has no choice of space.
  const bool cmyk = space_ == JPEG_CS_CMYK || space_ == JPEG_CS_YCCK;
  const JPEG_COLOR_SPACE out = cmyk ? JPEG_CS_CMYK : space_ == JPEG_CS_GRAYSCALE ? JPEG_CS_GRAYSCALE : JPEG_CS_RGB;
  if (QKRESULT failed = StartDecoding(out, cmyk ? RowOrder::kRgbFromCmyk : RowOrder::kAsDecoded)) {
    DropEngine();
    return failed;
  }
  // keep_tables holds the engine and its tables for the next chunk.
  return DecodeAllRows(true);
}

// Ends any decode at once, discarding unread rows and the stream state.
QKRESULT JPEG_Core::FinishDecompress() {
  DropEngine();
  return rc::kDone;
}

QKRESULT JPEG_Core::StartCompressor(std::uint32_t color, std::uint32_t width, std::uint32_t height,
                                    unsigned char quality) {
  DropEngine();
  // The size is checked before anything is sized from the arguments; a colour width of 65500 gives
  // 196500-byte rows.
  if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension) return rc::kJpegFailure;
  if (QKRESULT failed = CreateEngine(bits_)) return failed;
  if (!engine_->OpenCompressor(color, width, height, quality)) {
    DropEngine();
    return rc::kJpegFailure;
  }
  // Any nonzero color means three bytes per pixel.
  color_ = color == 0 ? 0 : 1;
  width_ = width;
  encode_height_ = height;
  encode_row_length_ = width * (color_ ? 3 : 1);
  return 0;
}

QKRESULT JPEG_Core::CompressRows(bool write_all_tables) {
  // write_all_tables is false only when called from EncodeData, after EncodeTables has already
  // written the tables.
  QKRESULT failed = engine_->StartCompress(write_all_tables) ? 0 : rc::kJpegFailure;
  if (!failed) {
    byte_row_ = static_cast<unsigned char*>(MKallocI(encode_row_length_, 0xFF));
    if (!byte_row_) failed = rc::kOutOfMemory;
  }
  for (std::uint32_t row = 0; !failed && row < encode_height_; ++row) {
    EngineAccess::NextRow(this, byte_row_, encode_row_length_);
    // Rows are pulled one at a time through the hook and written straight away. A hook failure or
    // a refused row ends the image.
    if (DataHooksFailed() || !engine_->WriteRow(byte_row_)) failed = rc::kJpegFailure;
  }
  if (!failed && !engine_->FinishCompress()) failed = rc::kJpegFailure;
  // The engine is dropped whatever the outcome, so each image needs a new StartCompressor.
  DropEngine();
  return failed ? failed : rc::kDone;
}

QKRESULT JPEG_Core::Encode(std::uint32_t color, std::uint32_t width, std::uint32_t height,
                           unsigned char quality) {
  if (QKRESULT failed = StartCompressor(color, width, height, quality)) return failed;
  return CompressRows(true);
}

QKRESULT JPEG_Core::EncodeTables(std::uint32_t color, std::uint32_t width, std::uint32_t height,
                                 unsigned char quality) {
  if (QKRESULT failed = StartCompressor(color, width, height, quality)) return failed;
  // The engine stays open with tables_written_ set, so EncodeData can write the image that uses
  // these tables.
  if (!engine_->WriteTablesOnly()) {
    DropEngine();
    return rc::kJpegFailure;
  }
  tables_written_ = true;
  return rc::kDone;
}

QKRESULT JPEG_Core::EncodeData() {
  // EncodeData works only after a successful EncodeTables with no DropEngine since; clearing the
  // flag lets the tables serve just one image.
  if (!engine_ || !tables_written_) return rc::kJpegFailure;
  tables_written_ = false;
  return CompressRows(false);
}
