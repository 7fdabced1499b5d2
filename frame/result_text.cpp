/*
 * Gives each result code of the codecs and of the stream platform a fixed English description for
 * messages.
 */
#include "pdfcodecs/result_codes.h"

namespace pdfcodecs {

// Codes not listed here, whatever their facility, get "unknown result code".
const char* DescribeResult(QKRESULT code) {
  switch (code) {
    case rc::kOk: return "success";
    case rc::kInvalidArgument: return "invalid argument";
    case rc::kWrapperFailure: return "the image codec failed";
    case rc::kUnsupportedFormat: return "unsupported image format";
    case rc::kNoSuchPage: return "no such page";
    case rc::kJpegFailure: return "the JPEG codec failed";
    case rc::kNoDirectAccess: return "the stream offers no direct access";
    case rc::kNotStarted: return "the coder was not started";
    case rc::kNeedInput: return "the coder needs more input";
    case rc::kOutputFull: return "the coder's output buffer is full";
    case rc::kDataEnded: return "the coded data has ended";
    case rc::kJpeg2000Failure: return "the JPEG 2000 codec failed";
    case rc::kCorruptData: return "corrupt or truncated data";
    case rc::kCorruptAfterOutput: return "data corrupt or truncated after some output";
    case rc::kJfifFailure: return "the JFIF decoder failed";
    case rc::kOutOfMemory: return "out of memory";
    case rc::kJbig2EncodeFailure: return "the JBIG2 encoder failed";
    case rc::kNotImplemented: return "not implemented";
    case rc::kRuntimeCorruptData: return "corrupt data or a codec that refused to start";
    // The runtime's out-of-memory code has the same text as rc::kOutOfMemory, so the text alone
    // does not tell the two apart.
    case rc::kRuntimeOutOfMemory: return "out of memory";
    case rc::kEndOfData: return "the data ends too early";
    case rc::kDone: return "done";
    // Platform codes share this switch, which compiles only while no platform code equals a codec
    // code, because duplicate case values are ill-formed.
    case pdfcodecs::platform::rc::kInvalidArgument: return "invalid stream argument";
    case pdfcodecs::platform::rc::kNotSupported: return "operation not supported by the stream";
    case pdfcodecs::platform::rc::kIoError: return "input/output error";
    default: return "unknown result code";
  }
}

}  // namespace pdfcodecs
