// JPEG_Core: drives libjpeg for whole-image decoding and encoding and for
// abbreviated streams (tables first, image data later). It does no I/O of its
// own: compressed bytes and pixel rows pass through the virtual data hooks,
// which a subclass overrides (JPEG_CoreIO binds them to QKIO streams).
//
// One object decodes 8-bit and 12-bit streams: the frame header's precision
// picks the library build before decoding starts. Pixel rows exchanged with
// the hooks are bytes, one per sample, components interleaved, unpadded;
// 12-bit samples are delivered as their high 8 bits. Library errors end in a
// result code, never in an exception.
// The exported names here, spellings included (`DecodeChunck`), are fixed by
// the library's interface: callers link against them, so do not rename or
// "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/jpeg/jpeg_color_space.h"
#include "pdfcodecs/platform/memory.h"
#include "pdfcodecs/platform/qkio.h"

// The library records (the same tag names in both builds).
struct jpeg_decompress_struct;
struct jpeg_compress_struct;

namespace pdfcodecs::jpeg {
class JpegEngine;
struct EngineAccess;
struct JpegHeader;
}  // namespace pdfcodecs::jpeg

class PDFCODECS_API JPEG_Core : public MKAllocated {
 public:
  JPEG_Core();
  // A copy takes the settings (precision, last header's size and colour
  // flag) but none of the live library objects: it starts idle.
  JPEG_Core(const JPEG_Core& other);
  JPEG_Core& operator=(const JPEG_Core& other);
  virtual ~JPEG_Core();

  // Decodes up to row_budget rows. mode 0: grey, RGB (as B, G, R) and CMYK
  // streams pass through, anything else is asked for as CMYK; mode != 0:
  // grey, RGB (as R, G, B), and CMYK/YCCK turned into RGB by s*K/255.
  // Returns 0 while rows remain, 0x02050000 when the image is done,
  // 0x82050002 when the header cannot be read, 0x82050005 on a data error.
  virtual QKRESULT Decode(int mode, std::uint32_t row_budget);
  // Encodes a whole image: colour 0 = grey rows of width bytes, otherwise
  // RGB rows of 3 * width bytes, read through EncoderGetData; the baseline
  // stream with all tables goes out through EncoderWriteData. 0x02050000,
  // or 0x82050005 when the library refuses (for example an empty image).
  virtual QKRESULT Encode(std::uint32_t color, std::uint32_t width, std::uint32_t height,
                          unsigned char quality);
  // Data hooks; the base versions do nothing (DecoderFillData returns 0,
  // which means end of data).
  virtual void EncoderWriteData(unsigned char* data, std::uint32_t count);
  virtual void EncoderGetData(unsigned char* row, std::uint32_t count);
  virtual std::uint32_t DecoderFillData(unsigned char* buffer, std::uint32_t capacity);
  virtual void DecoderGetData(unsigned char* row, std::uint32_t count);
  // True once the hooks can no longer deliver or take data (a failed
  // stream): encoding then stops instead of compressing the rest of a
  // picture that can no longer be written. The base version says false.
  virtual bool DataHooksFailed() const;
  // Install the source and destination managers on a library record; a
  // subclass may install its own instead.
  virtual void d_src_init_src(jpeg_decompress_struct* cinfo);
  virtual void d_dst_init_dst(jpeg_compress_struct* cinfo);

  // Precision for the next encode (8 or 12); decoding follows the stream.
  void SetBits(std::uint32_t bits);
  std::uint32_t Bits() const { return bits_; }

  // The colour space the compressed components are in, overriding what the
  // markers say (PDF's /ColorTransform: 0 means RGB or CMYK, 1 YCbCr or
  // YCCK); JPEG_CS_UNKNOWN, the default, follows the markers. Applies to
  // the decodes started after it is set.
  void SetSourceColorSpace(JPEG_COLOR_SPACE space) { source_space_ = space; }
  // True when the compressed data ended before the image did during the
  // last decode: the rest of the image was filled in.
  bool InputEndedEarly() const { return input_ended_early_; }

  // Reads the header once; reports colour flag (0 = one grey component),
  // width and height. 0x02050000, or 0x82050002.
  QKRESULT ReadPageInfo(std::uint32_t* color, std::uint32_t* width, std::uint32_t* height);
  // Reads a header on a fresh decompressor (ending any decode in progress)
  // and releases it again. The stream argument is not used. 0, or
  // 0x82050002 with the outputs unchanged.
  QKRESULT GetStreamInfo(QKIO* unused, std::uint32_t& width, std::uint32_t& height,
                         std::uint32_t& components, std::uint32_t& bits, JPEG_COLOR_SPACE& space);
  // Decodes the whole image into the given colour space (RGB as B, G, R,
  // everything else a byte per sample). The streams are not used.
  QKRESULT DecodeImage(QKIO* unused_out, QKIO* unused_in, JPEG_COLOR_SPACE space);

  // Abbreviated streams: ReadCommonTables prepares a decompressor without
  // reading; each DecodeChunck reads any tables-only data and the next image
  // (RGB as R, G, B; CMYK/YCCK turned into RGB) and keeps the tables.
  QKRESULT ReadCommonTables();
  QKRESULT DecodeChunck(std::uint32_t unused1, std::uint32_t unused2);
  QKRESULT FinishDecompress();

  // Tables-only stream, then the image data without tables.
  QKRESULT EncodeTables(std::uint32_t color, std::uint32_t width, std::uint32_t height,
                        unsigned char quality);
  QKRESULT EncodeData();

 private:
  friend struct pdfcodecs::jpeg::EngineAccess;
  enum class DecodeState { kIdle, kHeaderRead, kDecompressing };

  enum class RowOrder { kAsDecoded, kBgr, kRgbFromCmyk };

  PDFCODECS_LOCAL QKRESULT ReadAhead(std::uint32_t* precision);
  PDFCODECS_LOCAL QKRESULT CreateEngine(std::uint32_t bits);
  PDFCODECS_LOCAL QKRESULT OpenDecoder();
  PDFCODECS_LOCAL QKRESULT ChooseChunkEngine();
  PDFCODECS_LOCAL void DropEngine();
  PDFCODECS_LOCAL void TakeHeader(const pdfcodecs::jpeg::JpegHeader& header);
  PDFCODECS_LOCAL QKRESULT StartDecoding(JPEG_COLOR_SPACE out_space, RowOrder order);
  PDFCODECS_LOCAL QKRESULT DecodeRows(std::uint32_t row_budget, bool* complete);
  PDFCODECS_LOCAL QKRESULT DecodeAllRows(bool keep_tables);
  PDFCODECS_LOCAL QKRESULT FinishImage(bool keep_tables);
  PDFCODECS_LOCAL QKRESULT StartCompressor(std::uint32_t color, std::uint32_t width, std::uint32_t height,
                           unsigned char quality);
  PDFCODECS_LOCAL QKRESULT CompressRows(bool write_all_tables);

  pdfcodecs::jpeg::JpegEngine* engine_ = nullptr;
  // Bytes read ahead to find the frame precision; the source hands them to
  // the library before asking DecoderFillData for more.
  unsigned char* lookahead_ = nullptr;
  std::uint32_t lookahead_size_ = 0;
  std::uint32_t lookahead_pos_ = 0;
  std::uint32_t lookahead_capacity_ = 0;
  unsigned char* byte_row_ = nullptr;  // one output or input row of bytes
  std::uint32_t row_bytes_ = 0;        // bytes of byte_row_ a hook sees
  RowOrder row_order_ = RowOrder::kAsDecoded;

  std::uint32_t color_ = 0;   // 0 = grey, 1 = anything else
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t components_ = 0;
  JPEG_COLOR_SPACE space_ = JPEG_CS_UNKNOWN;
  std::uint32_t bits_ = 8;
  bool tables_read_ = false;
  DecodeState state_ = DecodeState::kIdle;
  std::uint32_t encode_row_length_ = 0;
  std::uint32_t encode_height_ = 0;
  bool tables_written_ = false;  // EncodeTables ran; EncodeData may follow
  JPEG_COLOR_SPACE source_space_ = JPEG_CS_UNKNOWN;
  bool input_ended_early_ = false;
};
