// DJBIGDecoder: a JBIG1 (ITU-T T.82) decoder over JBIG-KIT, fed the data
// stream piece by piece. DJbigCodec is the same decoder under its second
// name.
//
// Every block the decoder allocates comes from MKallocI and is freed with
// MKfree, tracked per object, so that two decoders may run on two threads.
// The image size comes from the data's header: images whose planes would
// take more than the memory limit are refused before anything is allocated.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/memory.h"

// Results of Decode_in.
inline constexpr std::int32_t kJbigComplete = 0;     // the image is complete
inline constexpr std::int32_t kJbigPaused = 1;       // a size or layer limit was reached; feed on to continue
inline constexpr std::int32_t kJbigNeedInput = 2;
inline constexpr std::int32_t kJbigOutOfMemory = 3;  // an allocation failed; the object is spent
inline constexpr std::int32_t kJbigAborted = 4;      // an ABORT marker segment
inline constexpr std::int32_t kJbigUnknownMarker = 5;
inline constexpr std::int32_t kJbigNotContinued = 6; // a header that does not continue the previous one
inline constexpr std::int32_t kJbigInvalid = 7;      // invalid header fields or data
inline constexpr std::int32_t kJbigUnsupported = 8;  // valid but not supported, or larger than the memory limit

class PDFCODECS_API DJBIGDecoder : public MKAllocated {
 public:
  // The memory limit's default: 256 MiB of planes at full resolution, an
  // A0 page at 1200 dpi in one plane with room to spare.
  static constexpr std::uint64_t kDefaultMemoryLimit = std::uint64_t{256} << 20;

  DJBIGDecoder();
  ~DJBIGDecoder();
  // The planes belong to one object: copies are not offered.
  DJBIGDecoder(const DJBIGDecoder&) = delete;
  DJBIGDecoder& operator=(const DJBIGDecoder&) = delete;

  // Decoding pauses (result 1) before the image grows beyond this size; a
  // 0 argument leaves that limit as it is. The limits then reset to none.
  void SetMaxSize(std::uint32_t maxWidth, std::uint32_t maxHeight);
  // The most bytes all planes of the full-resolution image may take
  // (planes x bytes a row x height); larger images give result 8.
  void SetMemoryLimit(std::uint64_t bytes);

  // Feeds the next len bytes of the data stream; *used (may be null)
  // receives the bytes consumed. After result 0 the bytes past *used belong
  // to whatever follows the image. Results 3 to 8 are final: the object
  // keeps what was decoded so far and answers the same to further calls.
  std::int32_t Decode_in(unsigned char* data, std::uint32_t len, std::uint32_t* used);

  // One plane (rows padded to whole bytes, leftmost pixel in the top bit,
  // 1 = black) at the highest resolution completed so far; null before any
  // layer is complete or for a plane that does not exist.
  unsigned char* GetImage(std::int32_t plane) const;
  // Every plane's image, or null.
  unsigned char** GetImage() const;
  // The size of the image GetImage returns; -1 before the header is read.
  std::int32_t GetWidth() const;
  std::int32_t GetHeight() const;
  // The number of planes; -1 before the header is read.
  std::int32_t GetPlanes() const;

  struct PDFCODECS_LOCAL State;  // the library decoder's state and this object's blocks

 private:
  State* state_;
};

class PDFCODECS_API DJbigCodec : public DJBIGDecoder {
 public:
  DJbigCodec() = default;
};
