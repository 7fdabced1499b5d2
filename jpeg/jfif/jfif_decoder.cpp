/*
 * Decodes JPEG as a resumable marker state machine behind the DJFIFDecoder interface, whose
 * methods all work on one heap-allocated DecoderState and answer out of memory or zero when that
 * allocation failed. Run searches for a marker, reads its segment, records what callers may query
 * (type bits, frame size and precision, JFIF density, Adobe transform) and, while the flags ask
 * for it, hands tables, frame and scan headers to the Engine and feeds it the entropy-coded data
 * between markers. Every return from Run goes through Suspended; a caller supplies input with
 * SetInputBuffer and output with a SetOutputBuffer overload, and calls ProcessDecode again after
 * kJfifNeedInput or kJfifNeedOutput.
 */
#include "pdfcodecs/jpeg/jfif_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "jpeg/jfif/jfif_engine.h"
#include "jpeg/jfif/jfif_input.h"
#include "jpeg/jfif/jfif_segments.h"
#include "pdfcodecs/result_codes.h"

namespace pdfcodecs::jfif {

enum class State {
  kSearch = 1,     // looking for the next marker
  kSegment = 3,    // reading a marker segment
  kScanStart = 4,  // SOS read: bind the output and start the scan
  kEntropy = 5,    // entropy-coded data
  kAfterData = 6,  // the data stopped at a marker (restart or other)
  kEnd = 7,        // EOI of a buffered frame: write it
  kFinished = 8,
};

struct DecoderState : MKAllocated {
  State state = State::kSearch;
  std::uint32_t type = 0;
  std::uint32_t flags = 0;
  InputReader in;
  Segment current;  // the segment being read; nothing keeps the ones before it
  std::uint32_t restart_markers = 0;
  Engine engine;
  ScanHeader scan;
  bool have_frame = false;
  std::uint32_t precision = 0, width = 0, height = 0, components = 0;
  std::uint32_t x_dpi = 0, y_dpi = 0;
  bool adobe = false;
  std::uint8_t adobe_transform = 0;
  DBlockData output;
  bool linear = false;

  QKRESULT Run();
  QKRESULT Suspended(QKRESULT code) { return in.Suspend() ? code : rc::kOutOfMemory; }
  // Segments are handed to the engine only while one of the flag bits in 0x0C is set; otherwise
  // they are just recorded.
  bool Applying() const { return (flags & 0x0C) != 0; }
  // Header mode stops Run right after the segment that completes both a frame header and an APP0
  // segment, and only when the low four flag bits hold exactly the header-mode value; a stream
  // without APP0 runs on.
  bool HeaderModeSatisfied() const {
    return (flags & 0x0F) == DJFIFDecoder::kFlagHeaderMode && (type & DJFIFDecoder::kTypeFrameRead) &&
           (type & DJFIFDecoder::kTypeApp0Read);
  }
  // Without the decode-image flag the engine gets no output and decodes the data without writing
  // pixels.
  DBlockData* ImageOutput() { return (flags & DJFIFDecoder::kFlagDecodeImage) ? &output : nullptr; }
  QKRESULT Record(Segment& segment);
  QKRESULT Apply(const Segment& segment);
  // Finds the next marker, dropping what comes before it; false when the
  // input ends first. Fill bytes and stuffed zeros are skipped.
  bool NextMarker(std::uint8_t& marker);
};

// Leaves the input at the 0xFF of the marker it returns, and the caller consumes both bytes. A
// 0xFF followed by another 0xFF drops only the first, so the second is tried as a marker prefix;
// 0xFF 0x00 is skipped whole.
bool DecoderState::NextMarker(std::uint8_t& marker) {
  for (;;) {
    if (!in.Available()) return false;
    const std::uint8_t* p = in.Data();
    const auto* ff = static_cast<const std::uint8_t*>(std::memchr(p, 0xFF, in.Available()));
    if (!ff) {
      in.Advance(in.Available());
      return false;
    }
    in.Advance(static_cast<std::size_t>(ff - p));
    // A 0xFF that is the last available byte stays unconsumed so that the next input decides what
    // follows it.
    if (in.Available() < 2) return false;
    const std::uint8_t next = in.Data()[1];
    if (next == 0xFF) {
      in.Advance(1);
    } else if (next == 0x00) {
      in.Advance(2);
    } else {
      marker = next;
      return true;
    }
  }
}

// What the decoder keeps from a segment whatever the flags say.
QKRESULT DecoderState::Record(Segment& s) {
  // Type bits accumulate over every frame header of the stream, for example 0xC7 sets lossless and
  // differential, while dimensions and precision come only from the first frame after SOI; a frame
  // header that ParseFrame rejects changes nothing.
  const std::uint8_t m = s.marker;
  if (IsFrameMarker(m)) {
    FrameHeader frame;
    if (ParseFrame(m, s.data, frame)) {
      if (m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE) type |= DJFIFDecoder::kTypeProgressive;
      if (m == 0xC3 || m == 0xC7 || m == 0xCB || m == 0xCF) type |= DJFIFDecoder::kTypeLossless;
      if ((m >= 0xC5 && m <= 0xC7) || (m >= 0xCD && m <= 0xCF)) type |= DJFIFDecoder::kTypeDifferential;
      if (m >= 0xC9) type |= DJFIFDecoder::kTypeArithmetic;
      if (m == 0xC0) type |= DJFIFDecoder::kTypeBaseline;
      if (!have_frame) {
        precision = frame.precision;
        width = frame.width;
        height = frame.height;
        components = frame.count;
        have_frame = true;
      }
      type |= DJFIFDecoder::kTypeFrameRead;
    }
  } else if (m == 0xE0) {
    ParseJfifDensity(s.data, x_dpi, y_dpi);
    type |= DJFIFDecoder::kTypeApp0Read;
  } else if (m == 0xEE) {
    if (ParseAdobe(s.data, adobe_transform)) adobe = true;
  } else if (m == 0xDE) {
    type |= DJFIFDecoder::kTypeDhp;
  }
  return rc::kDone;
}

QKRESULT DecoderState::Apply(const Segment& s) {
  switch (s.marker) {
    case 0xC4:
      return ParseHuffmanTables(s.data, [this](unsigned c, unsigned id, const HuffmanSpec& definition) {
        engine.SetHuffmanTable(c, id, definition);
      });
    case 0xDB:
      return ParseQuantTables(s.data, [this](unsigned id, const std::uint16_t* natural) {
        engine.SetQuantTable(id, natural);
      });
    case 0xDD:
      // The restart interval is two big-endian bytes: 0x00 0x10 gives 16 MCUs; a shorter segment
      // leaves the interval as it was.
      if (s.data.size() >= 2) engine.SetRestartInterval(std::uint32_t{s.data[0]} << 8 | s.data[1]);
      return rc::kDone;
    case 0xDA:
      return ParseScan(s.data, scan) ? rc::kDone : rc::kJfifFailure;
    default:
      break;
  }
  if (IsFrameMarker(s.marker)) {
    FrameHeader frame;
    if (!ParseFrame(s.marker, s.data, frame)) return rc::kJfifFailure;
    return engine.SetFrame(frame);
  }
  return rc::kDone;
}

QKRESULT DecoderState::Run() {
  for (;;) {
    switch (state) {
      case State::kSearch: {
        // While the reader still reports a pending skip, no marker can be searched for, so Run
        // waits for more input.
        if (in.SkipPending()) return Suspended(rc::kJfifNeedInput);
        std::uint8_t marker = 0;
        if (!NextMarker(marker)) return Suspended(rc::kJfifNeedInput);
        in.Advance(2);
        if (!IsStandaloneMarker(marker)) {
          current = Segment(marker);
          state = State::kSegment;
          break;
        }
        if (marker >= 0xD0 && marker <= 0xD7) {
          ++restart_markers;  // outside a scan: nothing to restart
        } else if (marker == 0xD8) {
          // SOI clears have_frame so that the next image's frame header provides the dimensions
          // again; the engine is reset only when it is being fed.
          have_frame = false;
          if (Applying()) engine.StartImage();
        } else if (marker == 0xD9) {
          type |= DJFIFDecoder::kTypeEoiRead;
          // Progressive and buffered images are held as coefficients until EOI and written in
          // kEnd; for any other image decoding ends here.
          if (Applying() && ((type & DJFIFDecoder::kTypeProgressive) || engine.Buffered())) {
            state = State::kEnd;
          } else {
            state = State::kFinished;
            return Suspended(rc::kJfifFinished);
          }
        }
        break;
      }
      case State::kSegment: {
        // Read returns false until the whole segment is in; the next call continues the same
        // segment.
        if (!current.Read(in)) return Suspended(rc::kJfifNeedInput);
        Segment& s = current;
        Record(s);
        if (HeaderModeSatisfied()) {
          state = State::kFinished;
          return Suspended(rc::kJfifFinished);
        }
        // The state is already kSearch when Apply runs, so after an Apply error a later call
        // searches on from the next marker.
        state = State::kSearch;
        if (!Applying() || s.skipped) break;
        const QKRESULT applied = Apply(s);
        if (applied < 0) return Suspended(applied);
        if (s.marker == 0xDA) state = State::kScanStart;
        break;
      }
      case State::kScanStart: {
        // Decoding the image needs an attached output before the scan can start; Run waits in this
        // state until one exists.
        if ((flags & DJFIFDecoder::kFlagDecodeImage) && output.IsEmpty()) return Suspended(rc::kJfifNeedOutput);
        // A rectangular output takes one byte per component, and at least one; a linear output
        // keeps its own settings.
        if (!output.IsLinear()) output.bytes_per_pixel = std::max<std::uint32_t>(components, 1);
        const QKRESULT started = engine.StartScan(scan, ImageOutput());
        if (started < 0) {
          state = State::kSearch;
          return Suspended(started);
        }
        state = State::kEntropy;
        break;
      }
      case State::kEntropy: {
        // Rebound on every entry because the flags that decide ImageOutput can change between
        // calls.
        engine.SetOutput(ImageOutput());
        const QKRESULT result = engine.Decode(in);
        if (result == rc::kDone) {
          state = State::kSearch;
        } else if (result == rc::kJfifMarker || result == rc::kJfifRestartEnd) {
          state = State::kAfterData;
        } else {
          return Suspended(result);
        }
        break;
      }
      case State::kAfterData: {
        std::uint8_t marker = 0;
        if (!NextMarker(marker)) return Suspended(rc::kJfifNeedInput);
        // A restart marker met before the interval's MCU count is used up is not consumed here:
        // the engine is told to skip the rest of the interval and entropy decoding resumes.
        if (marker >= 0xD0 && marker <= 0xD7 && engine.IntervalUnfinished()) {
          engine.SkipRestOfInterval();
          state = State::kEntropy;
        } else if (marker >= 0xD0 && marker <= 0xD7) {
          // A restart marker at the interval's end is consumed, and Restart clears the bit reader,
          // the EOB run and the DC predictors for the next interval.
          in.Advance(2);
          ++restart_markers;
          engine.Restart();
          state = State::kEntropy;
        } else if (engine.ScanUnfinished() && !engine.Buffered()) {
          // The scan ends early: its remaining rows are written empty.
          engine.TruncateScan();
          state = State::kEntropy;
        } else {
          state = State::kSearch;
        }
        break;
      }
      case State::kEnd: {
        // Finish writes the buffered image row by row and may stop with kJfifNeedOutput; this
        // state repeats until it reports kDone.
        engine.SetOutput(ImageOutput());
        const QKRESULT result = engine.Finish();
        if (result != rc::kDone) return Suspended(result);
        state = State::kFinished;
        break;
      }
      case State::kFinished:
        return Suspended(rc::kJfifFinished);
    }
  }
}

}  // namespace pdfcodecs::jfif

using pdfcodecs::jfif::DecoderState;
using pdfcodecs::jfif::State;
namespace rc = pdfcodecs::rc;

namespace {
// A decoder whose state could not be allocated answers 0x820503e8.
DecoderState* NewState() {
  // A failed allocation yields a null state instead of an exception, and every public method then
  // answers out of memory or zero.
  try {
    return new DecoderState;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
}  // namespace

DJFIFDecoder::DJFIFDecoder() : state_(NewState()) {}

DJFIFDecoder::DJFIFDecoder(const DJFIFDecoder& other) : state_(nullptr) {
  try {
    // Copies the whole state, including flags and position in the stream; a failed copy leaves a
    // null state.
    if (other.state_) state_ = new DecoderState(*other.state_);
  } catch (const std::bad_alloc&) {
    state_ = nullptr;
  }
}

DJFIFDecoder& DJFIFDecoder::operator=(const DJFIFDecoder& other) {
  if (this == &other) return *this;
  // Copy and swap: the old state is deleted with the temporary, and a failed copy leaves this
  // decoder with a null state.
  DJFIFDecoder copy(other);
  std::swap(state_, copy.state_);
  return *this;
}

DJFIFDecoder::~DJFIFDecoder() { delete state_; }

void DJFIFDecoder::Reset() {
  // A fresh state also clears the flags, so SetFlags has to be called again after Reset.
  delete state_;
  state_ = NewState();
}

QKRESULT DJFIFDecoder::CheckStreamFormat(unsigned char* data, std::uint32_t n) {
  // Looks at up to four bytes: a lone 0xFF is undecided, FF D8 and FF D8 FF E0 are accepted, and
  // FF D8 FF 00 or FF D8 FF FF is rejected because of the fourth byte.
  if (n == 0 || !data || data[0] != 0xFF) return rc::kUnsupportedFormat;
  if (n == 1) return rc::kJfifUndecided;
  if (n == 2) {
    if (data[1] == 0xD8) return rc::kDone;
    return data[1] == 0x00 || data[1] == 0xFF ? rc::kUnsupportedFormat : rc::kJfifUndecided;
  }
  if (data[1] != 0xD8 || data[2] != 0xFF) return rc::kUnsupportedFormat;
  if (n >= 4 && (data[3] == 0x00 || data[3] == 0xFF)) return rc::kUnsupportedFormat;
  return rc::kDone;
}

QKRESULT DJFIFDecoder::SetInputBuffer(unsigned char* data, std::uint32_t size, std::uint32_t position) {
  if (!state_) return rc::kOutOfMemory;
  if (!state_->in.SetBuffer(data, size, position)) return rc::kOutOfMemory;
  if (state_->in.SkipPending()) return rc::kJfifNeedInput;
  // New input after the end of an image lets Run search for further markers instead of reporting
  // finished again.
  if (state_->state == State::kFinished) state_->state = State::kSearch;
  return rc::kDone;
}

QKRESULT DJFIFDecoder::SetOutputBuffer(unsigned char* data, unsigned int size) {
  if (!state_) return rc::kOutOfMemory;
  state_->output.Attach(data, size);
  state_->linear = true;
  return rc::kDone;
}

QKRESULT DJFIFDecoder::SetOutputBuffer(unsigned char* data, std::uint32_t stride, std::uint32_t left,
                                       std::uint32_t top, std::uint32_t width, std::uint32_t height) {
  if (!state_) return rc::kOutOfMemory;
  // Right and bottom are clamped to INT32_MAX so that they fit the block's signed fields; the
  // bytes per pixel come from the component count known so far, or 1 before any frame.
  const std::uint32_t right = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{left} + width, INT32_MAX));
  const std::uint32_t bottom = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{top} + height, INT32_MAX));
  state_->output.Attach(data, stride, std::min<std::uint32_t>(left, INT32_MAX), std::min<std::uint32_t>(top, INT32_MAX),
                        right, bottom, std::max<std::uint32_t>(state_->components, 1));
  state_->linear = false;
  return static_cast<QKRESULT>(0xFFFFFFFF);
}

QKRESULT DJFIFDecoder::SetOutputBuffer(unsigned char* data, std::uint32_t stride, tagRECT& rect) {
  // Negative edges become 0 and an inverted rectangle becomes empty: (-5, 10, 20, 5) gives left 0,
  // top 10, width 20 and height 0.
  const std::int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
  const std::int32_t right = std::max(rect.right, left), bottom = std::max(rect.bottom, top);
  return SetOutputBuffer(data, stride, static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top),
                         static_cast<std::uint32_t>(right - left), static_cast<std::uint32_t>(bottom - top));
}

QKRESULT DJFIFDecoder::InitLinearOutputBuffer() {
  if (!state_) return rc::kOutOfMemory;
  // A rectangular output is replaced by an unattached one sized to the image with one byte per
  // component; an output that is already linear stays as it is.
  if (!state_->output.IsLinear()) {
    state_->output.Reset();
    state_->output.right = static_cast<std::int32_t>(state_->width);
    state_->output.bottom = static_cast<std::int32_t>(state_->height);
    state_->output.bytes_per_pixel = std::max<std::uint32_t>(state_->components, 1);
  }
  state_->linear = true;
  return rc::kDone;
}

QKRESULT DJFIFDecoder::ProcessDecode() {
  if (!state_) return rc::kOutOfMemory;
  try {
    // Allocation failures inside Run come back as out of memory; the state keeps the point that
    // Run reached.
    return state_->Run();
  } catch (const std::bad_alloc&) {
    return rc::kOutOfMemory;
  }
}

// Only the low six type bits are reported.
std::uint32_t DJFIFDecoder::GetTypeJPEG() const { return state_ ? state_->type & 0x3F : 0; }
std::uint32_t DJFIFDecoder::GetFlags() const { return state_ ? state_->flags : 0; }
std::uint32_t DJFIFDecoder::IsFlags(std::uint32_t mask) const { return GetFlags() & mask; }
std::uint32_t DJFIFDecoder::SetFlags(std::uint32_t mask, std::uint32_t value) {
  if (!state_) return 0;
  // Bits inside mask take their value from value and the others stay: flags 1010, mask 0110 and
  // value 0100 give 1100.
  state_->flags = (state_->flags & ~mask) | (mask & value);
  return state_->flags;
}
bool DJFIFDecoder::IsAdobeMarkerFound() const { return state_ && state_->adobe; }
std::uint32_t DJFIFDecoder::GetAdobeMarkerValue() const { return state_ ? state_->adobe_transform : 0; }
std::uint32_t DJFIFDecoder::GetBitsPerChannel() const { return state_ ? state_->precision : 0; }
std::uint32_t DJFIFDecoder::WidthImage() const { return state_ ? state_->width : 0; }
std::uint32_t DJFIFDecoder::HeightImage() const { return state_ ? state_->height : 0; }
std::uint32_t DJFIFDecoder::GetXDpi() const { return state_ ? state_->x_dpi : 0; }
std::uint32_t DJFIFDecoder::GetYDpi() const { return state_ ? state_->y_dpi : 0; }
std::uint32_t DJFIFDecoder::GetDimColorSpace() const { return GetComponentsCount(); }
std::uint32_t DJFIFDecoder::GetComponentsCount() const { return state_ ? state_->components : 0; }
std::uint32_t DJFIFDecoder::GetLastWritten() const { return 0; }
std::uint32_t DJFIFDecoder::GetDataErrors() const { return state_ ? state_->engine.DataErrors() : 0; }

DJFIFDecoder::JColorSpace DJFIFDecoder::GetColorSpace() const {
  // An Adobe segment with transform 0 marks untransformed colour, so three components are RGB and
  // four CMYK; otherwise, including when no Adobe segment was found, they are YCbCr and YCCK.
  const bool plain = IsAdobeMarkerFound() && GetAdobeMarkerValue() == 0;
  switch (GetComponentsCount()) {
    case 1: return kGray;
    case 3: return plain ? kRGB : kYCbCr;
    case 4: return plain ? kCMYK : kYCCK;
    default: return kUnknown;
  }
}
