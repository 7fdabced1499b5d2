// The result codes the codec library returns. Layout as in platform/result.h:
// negative = failure; facility 5 is this library's ("Codecs"), 4 and 2 are
// the runtime's.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/result.h"

namespace pdfcodecs {

inline constexpr std::uint32_t kFacility = 5;
inline constexpr const char* kFacilityName = "Codecs";

constexpr QKRESULT Code(std::uint32_t value) { return static_cast<QKRESULT>(value); }

namespace rc {
inline constexpr QKRESULT kOk = 0;
inline constexpr QKRESULT kInvalidArgument = Code(0x82050001);
inline constexpr QKRESULT kWrapperFailure = Code(0x82050002);        // JPEG / JPEG 2000 wrappers
inline constexpr QKRESULT kUnsupportedFormat = Code(0x82050003);     // JPEG 2000 encoder, JFIF check
inline constexpr QKRESULT kNoSuchPage = Code(0x82050004);            // JBIG2 page query
inline constexpr QKRESULT kJpegFailure = Code(0x82050005);           // JPEG wrapper
inline constexpr QKRESULT kNoDirectAccess = Code(0x82050009);        // DBuffer over a plain stream
inline constexpr QKRESULT kNotStarted = Code(0x82050010);            // LZW coder driven before start
inline constexpr QKRESULT kNeedInput = Code(0x42050018);             // LZW coder status
inline constexpr QKRESULT kOutputFull = Code(0x42050019);            // LZW coder status
inline constexpr QKRESULT kDataEnded = Code(0x4205001a);             // LZW coder status
inline constexpr QKRESULT kJpeg2000Failure = Code(0x82050013);       // JPEG 2000 wrapper
inline constexpr QKRESULT kCorruptData = Code(0x82050017);
inline constexpr QKRESULT kCorruptAfterOutput = Code(0x42050017);    // Flate: some output, then corrupt
inline constexpr QKRESULT kJfifFailure = Code(0x820502bc);
inline constexpr QKRESULT kOutOfMemory = Code(0x820503e8);
inline constexpr QKRESULT kJbig2EncodeFailure = Code(0x820503ea);
inline constexpr QKRESULT kNotImplemented = Code(0x820504b0);
inline constexpr QKRESULT kRuntimeCorruptData = Code(0x82040017);    // facility 4
inline constexpr QKRESULT kRuntimeOutOfMemory = Code(0x820403e8);    // facility 4
inline constexpr QKRESULT kEndOfData = Code(0x820203ea);             // facility 2
inline constexpr QKRESULT kDone = Code(0x02050000);
inline constexpr QKRESULT kJfifNeedInput = Code(0x02052711);
inline constexpr QKRESULT kJfifNeedOutput = Code(0x02052712);
inline constexpr QKRESULT kJfifFinished = Code(0x02052713);
inline constexpr QKRESULT kJfifMarker = Code(0x02052714);
inline constexpr QKRESULT kJfifUndecided = Code(0x02052715);
inline constexpr QKRESULT kJfifRestartEnd = Code(0x02052716);
inline constexpr QKRESULT kJfifTablesShort = Code(0x42052711);
}  // namespace rc

static_assert(rc::kEndOfData == pdfcodecs::platform::rc::kEndOfData);
static_assert(rc::kRuntimeOutOfMemory == pdfcodecs::platform::rc::kOutOfMemory);

// A short English description of a code, for tools and logs of callers; the
// library itself never prints. Unknown codes give "unknown result code".
PDFCODECS_API const char* DescribeResult(QKRESULT code);

}  // namespace pdfcodecs
