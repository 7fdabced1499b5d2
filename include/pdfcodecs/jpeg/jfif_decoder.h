// DJFIFDecoder: the library's own JPEG decoder, independent of libjpeg. A
// push decoder: the caller hands the compressed stream in buffers of any
// size and calls ProcessDecode after each; the decoder answers that it needs
// input (0x02052711), needs output space (0x02052712) or is finished
// (0x02052713). It writes component samples as the stream carries them,
// one byte per component per pixel, components interleaved in frame order,
// with no colour conversion (GetColorSpace says how to read them), into a
// linear buffer filled front to back or into a rectangle of a frame buffer.
//
// Baseline and extended sequential Huffman frames and progressive Huffman
// frames of 8-bit precision decode. Arithmetic-coded, lossless and
// differential frames, and other precisions, are recognised (GetTypeJPEG,
// GetBitsPerChannel) and refused with 0x820504b0 when decoding is asked for.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/jpeg/block_data.h"
#include "pdfcodecs/platform/memory.h"
#include "pdfcodecs/platform/result.h"

namespace pdfcodecs::jfif {
struct DecoderState;
}

class PDFCODECS_API DJFIFDecoder : public MKAllocated {
 public:
  enum JColorSpace { kUnknown = 0, kGray = 1, kYCbCr = 2, kYCCK = 3, kRGB = 4, kCMYK = 5 };

  // Type flags (GetTypeJPEG returns the low six bits).
  static constexpr std::uint32_t kTypeProgressive = 0x01;
  static constexpr std::uint32_t kTypeLossless = 0x02;
  static constexpr std::uint32_t kTypeDifferential = 0x04;
  static constexpr std::uint32_t kTypeArithmetic = 0x08;
  static constexpr std::uint32_t kTypeBaseline = 0x10;
  static constexpr std::uint32_t kTypeDhp = 0x20;
  static constexpr std::uint32_t kTypeFrameRead = 0x100;
  static constexpr std::uint32_t kTypeApp0Read = 0x200;
  static constexpr std::uint32_t kTypeEoiRead = 0x400;
  // Caller flags: low four bits 1 = header mode (stop once the frame
  // header and APP0 are read); 0x04 apply segments; 0x08 decode image data.
  static constexpr std::uint32_t kFlagHeaderMode = 0x01;
  static constexpr std::uint32_t kFlagApplySegments = 0x04;
  static constexpr std::uint32_t kFlagDecodeImage = 0x08;

  DJFIFDecoder();
  DJFIFDecoder(const DJFIFDecoder& other);
  DJFIFDecoder& operator=(const DJFIFDecoder& other);
  ~DJFIFDecoder();

  void Reset();
  // First bytes of a stream: 0x02050000 JPEG, 0x82050003 not JPEG,
  // 0x02052715 too few bytes to tell.
  static QKRESULT CheckStreamFormat(unsigned char* data, std::uint32_t size);
  // The next input buffer and the stream offset of its first byte, or
  // 0xFFFFFFFF when it continues the previous one. The buffer must stay
  // valid until the next call here; the decoder keeps what it still needs.
  QKRESULT SetInputBuffer(unsigned char* data, std::uint32_t size, std::uint32_t position);
  // Linear output: the next size bytes of image rows go to data.
  QKRESULT SetOutputBuffer(unsigned char* data, unsigned int size);
  // Rectangle output: row distance, then left, top, width and height in
  // image coordinates; returns 0xFFFFFFFF.
  QKRESULT SetOutputBuffer(unsigned char* data, std::uint32_t stride, std::uint32_t left, std::uint32_t top,
                           std::uint32_t width, std::uint32_t height);
  QKRESULT SetOutputBuffer(unsigned char* data, std::uint32_t stride, tagRECT& rect);
  QKRESULT InitLinearOutputBuffer();
  QKRESULT ProcessDecode();

  std::uint32_t GetTypeJPEG() const;
  std::uint32_t GetFlags() const;
  std::uint32_t IsFlags(std::uint32_t mask) const;
  std::uint32_t SetFlags(std::uint32_t mask, std::uint32_t value);
  bool IsAdobeMarkerFound() const;
  std::uint32_t GetAdobeMarkerValue() const;
  std::uint32_t GetBitsPerChannel() const;
  std::uint32_t WidthImage() const;
  std::uint32_t HeightImage() const;
  std::uint32_t GetXDpi() const;
  std::uint32_t GetYDpi() const;
  std::uint32_t GetDimColorSpace() const;
  std::uint32_t GetComponentsCount() const;
  JColorSpace GetColorSpace() const;
  // Always 0: no operation counts anything into it.
  std::uint32_t GetLastWritten() const;
  // Places in the entropy-coded data that could not be decoded (a code
  // outside its table); their blocks were left empty. 0 for clean data.
  std::uint32_t GetDataErrors() const;

 private:
  pdfcodecs::jfif::DecoderState* state_;
};
