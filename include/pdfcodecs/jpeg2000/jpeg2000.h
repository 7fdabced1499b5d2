// JPEG 2000 wrapper over OpenJPEG. The class does no I/O of its own: four
// virtual hooks move the compressed and decoded bytes, and a subclass binds
// them to real streams (JPEG2000_IO does that for the JPX filter functions).
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/memory.h"
#include "pdfcodecs/platform/result.h"

enum JPEG2000_Fmt {
  JPEG2000_FMT_JP2 = 0,        // JP2 file format (boxes)
  JPEG2000_FMT_CODESTREAM = 1, // raw JPEG 2000 code stream
  JPEG2000_FMT_UNKNOWN = 2,
};

class PDFCODECS_API JPEG2000 : public MKAllocated {
 public:
  JPEG2000() = default;
  JPEG2000(const JPEG2000&) = default;
  JPEG2000& operator=(const JPEG2000&) = default;
  virtual ~JPEG2000() = default;

  // Data hooks; the base class moves nothing and answers 0.
  // Reads up to count bytes of compressed input; returns the count read.
  virtual int Input_Read(char* buffer, int count);
  // origin 0 = start of the JPEG 2000 data, 1 = current position, 2 = end.
  // Returns 0 on success, 1 when the seek failed.
  virtual std::int32_t Input_Seek(std::int32_t offset, int origin);
  // Writes count bytes of output; returns the count written.
  virtual int Output_Write(char* buffer, int count);
  // Positions the output (origins as for Input_Seek); 0 success, 1 failure.
  virtual std::int32_t Output_Seek(std::int32_t offset, int origin);

  // Format of the data at the current input position.
  JPEG2000_Fmt GetFormat();

  // Reads the header at the start of the data without decoding: components,
  // height, width, stored depth (precision - 1), enumerated colour space
  // (16 sRGB, 17 grey, 18 sYCC, 0 unknown or ICC) and 1 for a raw code
  // stream. Returns 0x02050000, or 0x82050002 when the header is unreadable.
  QKRESULT GetPageInfo(std::uint16_t* components, std::uint32_t* height, std::uint32_t* width,
                       std::uint8_t* depth, std::uint32_t* color_space, int* raw_stream);

  // Decodes the whole image from the start of the data and writes it through
  // Output_Write: one component as 8-bit grey rows (1-bit images packed 8
  // pixels a byte), three as B,G,R bytes. Returns 0x02050000 or a failure:
  // 0x82050002 undecodable, 0x82050003 a layout that cannot be written
  // (2 or more than 3 components), 0x82050013 conversion or output failed.
  QKRESULT Decode();

  // Encodes width x height pixels of components (1 or 3) bytes each, B,G,R
  // for three; bits_per_pixel 1, 8 or 24. rate is the target size in percent
  // of the raw image size; 0 sets no target and keeps every bit (lossless).
  // Returns 0x02050000 or a failure code.
  QKRESULT Encode(JPEG2000_Fmt format, std::uint32_t width, std::uint32_t height, std::uint32_t bits_per_pixel,
                  std::uint32_t components, std::uint8_t* data, std::uint32_t rate);
};
