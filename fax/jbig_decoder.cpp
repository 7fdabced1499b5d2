// DJBIGDecoder over JBIG-KIT's decoder. JBIG-KIT parses, predicts and
// decodes; this file screens the header's image size, keeps the library's
// blocks on the object's own list and translates its result codes.
#include "pdfcodecs/fax/jbig_decoder.h"

// jbig.h declares C functions without saying so.
extern "C" {
#include <jbig.h>
}

#include <algorithm>
#include <cstring>
#include <new>

#include "fax/jbigkit_memory.h"

namespace {

// The bi-level image header at the start of every image.
constexpr std::uint32_t kHeaderBytes = 20;
constexpr std::uint32_t kUnknownHeight = 0xFFFFFFFFu;

std::uint32_t BigEndian32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// JBIG-KIT keeps its error class in the high nibble, and numbers three of
// them differently from the codes this decoder answers.
std::int32_t Translate(int code) {
  switch (code >> 4) {
    case JBG_EINVAL >> 4:
      return kJbigInvalid;
    case JBG_EIMPL >> 4:
      return kJbigUnsupported;
    case JBG_ENOCONT >> 4:
      return kJbigNotContinued;
    default:
      return code >> 4;  // 0 to 5 are the same
  }
}

}  // namespace

struct DJBIGDecoder::State {
  jbg_dec_state jbig{};  // zeroed: jbg_dec_init leaves the plane tables unset
  pdfcodecs::fax::jbigkit::Blocks blocks;
  std::uint64_t memory_limit = kDefaultMemoryLimit;
  unsigned char header[kHeaderBytes];
  std::uint32_t header_bytes = 0;  // of the first image's header, kept to screen it
  std::int32_t final_result = -1;  // once 3..8 happened
  bool spent = false;              // the library's state is unusable after an escape

  // One call of jbg_dec_in with the escape armed; returns its translated
  // result, or 3 when an allocation failed (or the budget ran out).
  std::int32_t Feed(unsigned char* data, std::size_t len, std::size_t* used);
  // The planes' bytes at full resolution against the memory limit.
  bool HeaderFits() const;
};

std::int32_t DJBIGDecoder::State::Feed(unsigned char* data, std::size_t len, std::size_t* used) {
  std::jmp_buf escape;
  pdfcodecs::fax::jbigkit::Owner owner(blocks);
  blocks.escape = &escape;
  *used = 0;
  // Only plain C frames of JBIG-KIT lie between here and a jump back.
  if (setjmp(escape) != 0) {
    blocks.escape = nullptr;
    spent = true;
    return kJbigOutOfMemory;
  }
  const int code = jbg_dec_in(&jbig, data, len, used);
  blocks.escape = nullptr;
  return Translate(code);
}

bool DJBIGDecoder::State::HeaderFits() const {
  const std::uint32_t planes = header[2];
  const std::uint32_t width = BigEndian32(header + 4);
  const std::uint32_t height = BigEndian32(header + 8);
  if (width > INT32_MAX || height > INT32_MAX) return false;  // sizes are answered as 32-bit signed
  const std::uint64_t plane_bytes = (std::uint64_t{width} + 7) / 8 * height;  // < 2^60
  return planes == 0 || plane_bytes <= memory_limit / planes;
}

DJBIGDecoder::DJBIGDecoder() : state_(nullptr) {
  void* memory = MKallocI(sizeof(State), 255);
  if (!memory) return;
  state_ = new (memory) State;
  if (!state_->blocks.Ready()) {
    state_->~State();
    MKfree(memory);
    state_ = nullptr;
    return;
  }
  jbg_dec_init(&state_->jbig);  // allocates nothing
  SetMemoryLimit(kDefaultMemoryLimit);
}

DJBIGDecoder::~DJBIGDecoder() {
  if (!state_) return;
  if (!state_->spent) {
    pdfcodecs::fax::jbigkit::Owner owner(state_->blocks);
    jbg_dec_free(&state_->jbig);
  }
  state_->~State();  // frees whatever the library still held
  MKfree(state_);
}

void DJBIGDecoder::SetMaxSize(std::uint32_t maxWidth, std::uint32_t maxHeight) {
  if (!state_) return;
  if (maxWidth) state_->jbig.xmax = maxWidth;
  if (maxHeight) state_->jbig.ymax = maxHeight;
}

void DJBIGDecoder::SetMemoryLimit(std::uint64_t bytes) {
  if (!state_) return;
  state_->memory_limit = bytes;
  // Besides the planes: the lower resolution layer being refined (a quarter
  // of a plane) and the per-plane tables.
  state_->blocks.SetBudget(bytes + bytes / 2 + (std::uint64_t{1} << 20));
}

std::int32_t DJBIGDecoder::Decode_in(unsigned char* data, std::uint32_t len, std::uint32_t* used) {
  if (used) *used = 0;
  if (!state_) return kJbigOutOfMemory;
  State& s = *state_;
  if (s.final_result >= 0) return s.final_result;
  if (len == 0 || !data) return kJbigNeedInput;

  std::uint32_t consumed = 0;
  std::int32_t result = kJbigNeedInput;
  if (s.header_bytes < kHeaderBytes) {
    // Hold the first header back until its size can be checked, so that a
    // refused image never reaches the library.
    const std::uint32_t take = std::min(len, kHeaderBytes - s.header_bytes);
    std::memcpy(s.header + s.header_bytes, data, take);
    s.header_bytes += take;
    consumed = take;
    if (s.header_bytes == kHeaderBytes) {
      if (BigEndian32(s.header + 8) == kUnknownHeight || !s.HeaderFits()) {
        result = kJbigUnsupported;
      } else {
        std::size_t header_used = 0;
        result = s.Feed(s.header, kHeaderBytes, &header_used);
      }
    }
  }
  if (result == kJbigNeedInput && consumed < len) {
    std::size_t fed = 0;
    result = s.Feed(data + consumed, len - consumed, &fed);
    consumed += static_cast<std::uint32_t>(fed);
  }
  if (used) *used = consumed;
  if (result >= kJbigOutOfMemory) s.final_result = result;
  return result;
}

unsigned char* DJBIGDecoder::GetImage(std::int32_t plane) const {
  if (!state_ || state_->spent || state_->jbig.d < 0) return nullptr;
  if (plane < 0 || plane >= state_->jbig.planes) return nullptr;
  // After a refused header the plane tables may not exist yet.
  if (!state_->jbig.lhp[0] || !state_->jbig.lhp[1]) return nullptr;
  return jbg_dec_getimage(&state_->jbig, plane);
}

unsigned char** DJBIGDecoder::GetImage() const {
  const unsigned char* first = GetImage(0);
  if (!first) return nullptr;
  for (unsigned char** planes : state_->jbig.lhp)
    if (planes && planes[0] == first) return planes;
  return nullptr;
}

std::int32_t DJBIGDecoder::GetWidth() const {
  if (!state_ || state_->spent || state_->jbig.d < 0) return -1;
  return static_cast<std::int32_t>(jbg_dec_getwidth(&state_->jbig));
}

std::int32_t DJBIGDecoder::GetHeight() const {
  if (!state_ || state_->spent || state_->jbig.d < 0) return -1;
  return static_cast<std::int32_t>(jbg_dec_getheight(&state_->jbig));
}

std::int32_t DJBIGDecoder::GetPlanes() const {
  if (!state_ || state_->spent || state_->jbig.d < 0) return -1;
  return state_->jbig.planes;
}
