// The libjpeg driver behind JPEG_Core, built twice from jpeg_engine_impl.h:
// once against the system's 8-bit libjpeg and once against the renamed
// 12-bit build. Every call catches the library's errors (setjmp/longjmp in
// error_exit) and reports them as a false/kFailed result; nothing unwinds
// through the library's C frames.
#pragma once

#include <cstdint>

#include "pdfcodecs/jpeg/jpeg_core.h"
#include "pdfcodecs/platform/memory.h"

namespace pdfcodecs::jpeg {

// What a frame header tells.
struct JpegHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t components = 0;
  std::uint32_t precision = 0;
  JPEG_COLOR_SPACE space = JPEG_CS_UNKNOWN;
};

// Size of the rows that decompression delivers.
struct OutputShape {
  std::uint32_t width = 0;
  std::uint32_t components = 0;
};

enum class HeaderResult { kImage, kTablesOnly, kFailed };

// The quantisation and Huffman tables a decompressor holds, to carry them
// from one library build to the other between abbreviated images.
struct JpegTables {
  static constexpr int kSlots = 4;
  bool has_quant[kSlots] = {};
  std::uint16_t quant[kSlots][64] = {};
  bool has_dc[kSlots] = {};
  bool has_ac[kSlots] = {};
  std::uint8_t dc_bits[kSlots][17] = {};
  std::uint8_t dc_values[kSlots][256] = {};
  std::uint8_t ac_bits[kSlots][17] = {};
  std::uint8_t ac_values[kSlots][256] = {};
};

// Block size of the source and destination managers.
inline constexpr std::uint32_t kIoBlock = 4096;

class JpegEngine : public MKAllocated {
 public:
  virtual ~JpegEngine() = default;
  virtual std::uint32_t Bits() const = 0;

  // Decompression: Open creates the decompressor and installs the source
  // (through JPEG_Core::d_src_init_src); no data are read yet.
  virtual bool OpenDecompressor() = 0;
  virtual HeaderResult ReadHeader(bool require_image, JpegHeader* header) = 0;
  // blue_first with RGB output: each pixel as B, G, R. A source space other
  // than JPEG_CS_UNKNOWN replaces the one the markers gave.
  virtual bool StartDecompress(JPEG_COLOR_SPACE source_space, JPEG_COLOR_SPACE out_space, bool blue_first,
                               OutputShape* shape) = 0;
  virtual bool RowsRemain() const = 0;
  // Reads one scanline into bytes (shape.width * shape.components), a byte
  // per sample (12-bit samples: their high 8 bits).
  virtual bool ReadRow(unsigned char* bytes) = 0;
  // Ends the image but keeps the decompressor and its tables.
  virtual bool FinishDecompress() = 0;
  virtual void InstallSource(jpeg_decompress_struct* cinfo) = 0;
  // The bytes the library has buffered but not parsed yet; the library
  // forgets them and asks its source again when it needs more.
  virtual std::uint32_t TakeUnreadInput(const unsigned char** data) = 0;
  virtual void ExportTables(JpegTables* tables) const = 0;
  virtual bool ImportTables(const JpegTables& tables) = 0;

  // Compression: Open creates the compressor with the destination and the
  // image parameters, defaults and quality (baseline tables).
  virtual bool OpenCompressor(std::uint32_t color, std::uint32_t width, std::uint32_t height,
                              unsigned char quality) = 0;
  virtual bool WriteTablesOnly() = 0;
  virtual bool StartCompress(bool write_all_tables) = 0;
  // One row of bytes (width * components), widened to the library's samples.
  virtual bool WriteRow(const unsigned char* bytes) = 0;
  virtual bool FinishCompress() = 0;
  virtual void InstallDestination(jpeg_compress_struct* cinfo) = 0;
};

// Null when out of memory.
JpegEngine* CreateEngine8(JPEG_Core* owner);
JpegEngine* CreateEngine12(JPEG_Core* owner);

// What the engines may use of their owner.
struct EngineAccess {
  // Next block of compressed data: the read-ahead bytes first, then
  // DecoderFillData into buffer. Returns the count (0 = end of data).
  static std::uint32_t NextInput(JPEG_Core* owner, unsigned char* buffer, std::uint32_t capacity,
                                 const unsigned char** data);
  static void Output(JPEG_Core* owner, unsigned char* data, std::uint32_t count);
  static void NextRow(JPEG_Core* owner, unsigned char* row, std::uint32_t count);
  // The data ended before the image: the source stands in an end marker.
  static void NoteInputEndedEarly(JPEG_Core* owner) { owner->input_ended_early_ = true; }
};

}  // namespace pdfcodecs::jpeg
