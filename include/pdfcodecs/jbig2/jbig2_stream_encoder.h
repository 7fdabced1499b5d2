// DJBIG2_Codec: a streaming JBIG2 encoder of one generic region per page.
// Per page: StartPage, SetInBuffer with the rows in pieces of any size
// until it answers 0, Encode, EndPage; at the end Finish. The output
// (embedded form: page information, then an immediate lossless generic
// region) is drained with GetAvailOut and SetOutBuffer at any point.
// Input rows are (width + 7) / 8 bytes with 0 = black, as in PDF.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/memory.h"

class PDFCODECS_API DJBIG2_Codec : public MKAllocated {
 public:
  // Mode bits of StartPage.
  static constexpr std::uint32_t kBoundingBox = 1;  // code only the box of the black pixels
  static constexpr std::uint32_t kSymbols = 2;      // symbol coding: not written here (Encode answers -1)

  DJBIG2_Codec();
  ~DJBIG2_Codec();
  DJBIG2_Codec(const DJBIG2_Codec&) = delete;
  DJBIG2_Codec& operator=(const DJBIG2_Codec&) = delete;

  // Both values are stored only; 0.
  std::int32_t InitEncoder(std::uint32_t first, std::int32_t second);
  // Not supported: -1.
  std::int32_t AddInfo(const unsigned short* first, const unsigned short* second);
  // Writes the page information segment; 0, or -1 when the page bitmap
  // cannot be made (a width or height of 0, too large, out of memory).
  std::int32_t StartPage(std::uint32_t width, std::uint32_t height, std::uint32_t mode, std::uint32_t x_resolution,
                         std::uint32_t y_resolution, std::uint32_t page_flags);
  // 1: all taken, the page needs more; 0: the page is complete (any rest of
  // the piece is ignored).
  std::int32_t SetInBuffer(const unsigned char* data, std::uint32_t size);
  // Codes the page as a generic region: 0; -1 in symbol mode when the page
  // has symbols (the output is then unusable), or without a page.
  std::int32_t Encode();
  // Ends the page, with an end-of-page segment when asked; 0.
  std::int32_t EndPage(int end_of_page_segment);
  // With a non-zero argument appends an end-of-file segment; 0.
  std::int32_t Finish(int end_of_file_segment);
  std::uint32_t GetAvailOut() const;
  // Moves min(pending, size) bytes to buffer; 0.
  std::int32_t SetOutBuffer(unsigned char* buffer, std::uint32_t size);

 private:
  struct State;
  State* state_;
};
