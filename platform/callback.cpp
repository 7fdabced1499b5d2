/*
 * Counts ticks and calls, then takes the result from OnTick, which returns zero by default.
 */
#include "pdfcodecs/platform/callback.h"

DCallback::~DCallback() = default;

std::int32_t DCallback::Tick(std::uint32_t n) {
  ticks_ += n;
  ++calls_;
  return OnTick(n);
}

std::int32_t DCallback::OnTick(std::uint32_t) { return 0; }
