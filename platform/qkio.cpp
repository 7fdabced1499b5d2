/*
 * Gives every QKIO the default behaviour for optional operations. Reserved slots and SetSize
 * report not-supported, GetDataAt returns null and stores not-supported in result, Collapse
 * succeeds without doing anything, and GetBlockSize reports zero.
 */
#include "pdfcodecs/platform/qkio.h"

namespace {
constexpr std::int64_t kUnsupported = QKIOFailure(pdfcodecs::platform::rc::kNotSupported);
}

QKIO::~QKIO() = default;
std::int64_t QKIO::Reserved2() { return kUnsupported; }
std::int64_t QKIO::Reserved4() { return kUnsupported; }
std::uint8_t* QKIO::GetDataAt(std::int32_t, std::int64_t, std::uint32_t, std::int64_t* result) {
  if (result) *result = kUnsupported;
  return nullptr;
}
std::int64_t QKIO::Reserved9() { return kUnsupported; }
std::int64_t QKIO::Reserved10() { return kUnsupported; }
std::int64_t QKIO::Reserved11() { return kUnsupported; }
std::int64_t QKIO::SetSize(std::int64_t) { return kUnsupported; }
std::int64_t QKIO::Collapse() { return 0; }
std::int64_t QKIO::Reserved14() { return kUnsupported; }
std::int64_t QKIO::Reserved15() { return kUnsupported; }
std::uint32_t QKIO::GetBlockSize() { return 0; }
