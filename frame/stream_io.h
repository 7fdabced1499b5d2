// Thin wrappers over QKIO calls that turn a 64-bit stream result into the
// 32-bit code a filter returns (0 on success).
#pragma once

#include <cstdint>

#include "pdfcodecs/platform/qkio.h"

namespace pdfcodecs::frame {

inline QKRESULT CodeOf(std::int64_t stream_result) {
  return stream_result < 0 ? QKIOResultCode(stream_result) : 0;
}

inline QKRESULT SeekInput(QKIO* in, std::int64_t position) { return CodeOf(in->Seek(0, position)); }

inline QKRESULT ReadExactly(QKIO* in, void* buffer, std::uint32_t count) {
  return CodeOf(in->Read(buffer, count));
}

inline QKRESULT WriteAll(QKIO* out, const void* buffer, std::uint32_t count) {
  return CodeOf(out->Write(buffer, count));
}

}  // namespace pdfcodecs::frame
