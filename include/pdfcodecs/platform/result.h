// Result codes of the runtime layer and the HRESULT-like layout they share
// with the codec library.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

// A 32-bit result: negative = failure, 0 and above = success or status.
// Bits 23..16 are the facility and bits 15..0 the code within it; bit 25 is
// set in every code of the runtime and the codec library (0x82..., 0x42...,
// 0x02...), and bit 30 marks informational codes.
using QKRESULT = std::int32_t;

constexpr bool QK_FAILED(QKRESULT r) { return r < 0; }
constexpr bool QK_SUCCEEDED(QKRESULT r) { return r >= 0; }

constexpr std::uint32_t QKResultFacility(QKRESULT r) {
  return (static_cast<std::uint32_t>(r) >> 16) & 0xFFu;
}

// Codes the runtime itself returns (facilities 2 and 4).
namespace pdfcodecs::platform::rc {
inline constexpr QKRESULT kEndOfData = static_cast<QKRESULT>(0x820203eaU);
inline constexpr QKRESULT kInvalidArgument = static_cast<QKRESULT>(0x82020057U);
inline constexpr QKRESULT kNotSupported = static_cast<QKRESULT>(0x82020032U);
inline constexpr QKRESULT kIoError = static_cast<QKRESULT>(0x8202001fU);
inline constexpr QKRESULT kOutOfMemory = static_cast<QKRESULT>(0x820403e8U);
}  // namespace pdfcodecs::platform::rc

// A stream operation's 64-bit result: negative means failure, and then the
// upper 32 bits carry the result code (the lower 32 bits may carry a count,
// as end-of-data does with the bytes still available).
constexpr std::int64_t QKIOFailure(QKRESULT code, std::uint32_t low = 0) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(code)) << 32) | low);
}

constexpr QKRESULT QKIOResultCode(std::int64_t result) {
  return static_cast<QKRESULT>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(result) >> 32));
}

constexpr std::uint32_t QKIOResultLow(std::int64_t result) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(result));
}
