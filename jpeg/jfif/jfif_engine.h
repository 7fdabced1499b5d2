// The JFIF decoding engine: tables, frame and scan set-up, Huffman decoding
// of sequential and progressive scans, dequantisation, inverse DCT,
// replication upsampling and output through DBlockData.
//
// Sequential frames whose first scan holds every component are written
// MCU row by MCU row as they decode. Progressive frames, and sequential
// frames split into several scans, keep every component's coefficients
// for the whole image and are written by Finish at the end of the image.
#pragma once

#include <cstdint>
#include <new>
#include <cstddef>
#include <vector>

#include "jpeg/jfif/jfif_bit_reader.h"
#include "jpeg/jfif/jfif_huffman.h"
#include "jpeg/jfif/jfif_idct.h"
#include "jpeg/jfif/jfif_input.h"
#include "jpeg/jfif/jfif_tables.h"
#include "pdfcodecs/jpeg/block_data.h"
#include "pdfcodecs/platform/memory.h"
#include "pdfcodecs/platform/result.h"

namespace pdfcodecs::jfif {

// Bound on what a frame may make the engine hold at once: the coefficient
// store of a progressive or multi-scan frame (2 bytes per coefficient) is
// at most this many bytes, so a 16-byte header cannot ask for gigabytes.
inline constexpr std::uint64_t kMaxCoefficientBytes = std::uint64_t{256} << 20;
// The largest width or height a frame may declare.
inline constexpr std::uint32_t kMaxDimension = 65500;

struct FrameHeader {
  std::uint8_t marker = 0;
  std::uint8_t precision = 0;
  std::uint16_t height = 0, width = 0;
  std::uint32_t count = 0;
  struct Component {
    std::uint8_t id, h, v, quant;
  } components[255];
};

struct ScanHeader {
  std::uint32_t count = 0;
  struct Component {
    std::uint8_t id, dc, ac;
  } components[4];
  std::uint8_t ss = 0, se = 0, ah = 0, al = 0;
};

// Engine storage comes from the runtime allocator; a failure throws
// std::bad_alloc, which the decoder turns into 0x820503e8.
template <typename T>
struct MkAllocator {
  using value_type = T;
  MkAllocator() = default;
  template <typename U>
  MkAllocator(const MkAllocator<U>&) {}
  T* allocate(std::size_t n) {
    void* p = n > SIZE_MAX / sizeof(T) ? nullptr : MKallocI(n * sizeof(T), 0xFF);
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) { MKfree(p); }
  template <typename U>
  bool operator==(const MkAllocator<U>&) const { return true; }
};
template <typename T>
using MkVector = std::vector<T, MkAllocator<T>>;

class Engine {
 public:
  // Copies are deep; the output block pointer is the owner's to set again.

  // SOI: forget the frame, keep nothing of the previous image but tables.
  void StartImage();
  void SetRestartInterval(std::uint32_t mcus) { restart_interval_ = mcus; }
  void SetQuantTable(unsigned id, const std::uint16_t natural[64]);
  void SetHuffmanTable(unsigned table_class, unsigned id, const HuffmanSpec& definition);
  // 0x820504b0 for a frame this engine does not decode (arithmetic coding,
  // lossless, differential, precision other than 8); 0x820502bc for a
  // frame it refuses (a second frame, zero or oversized dimensions).
  QKRESULT SetFrame(const FrameHeader& frame);
  // Binds a scan; 0x820502bc when it cannot be decoded.
  QKRESULT StartScan(const ScanHeader& scan, DBlockData* output);
  // 0x02050000 scan complete, 0x02052711 input needed, 0x02052714 the data
  // ran into a marker, 0x02052716 restart marker due, 0x02052712 output full
  // (or an out-of-memory code).
  QKRESULT Decode(InputReader& in);
  void Restart();
  // A restart marker met before the interval's MCUs are all decoded: the
  // rest of the interval decodes as empty blocks, so that the marker is
  // taken where it belongs and the MCU count stays aligned with the data.
  bool IntervalUnfinished() const { return scan_active_ && restart_interval_ != 0 && restarts_left_ != 0; }
  void SkipRestOfInterval() { interval_error_ = true; }
  // After a marker other than RSTn inside a scan: the rest of the scan
  // decodes as empty blocks (sequential frames), or the scan just ends.
  bool ScanUnfinished() const { return scan_active_ && mcu_row_ < scan_mcus_y_; }
  void TruncateScan() { truncated_ = true; }
  bool Buffered() const { return buffered_; }
  bool HasFrame() const { return has_frame_; }
  // At the end of the image: writes a buffered frame. 0x02050000 or
  // 0x02052712 (output full: call again).
  QKRESULT Finish();
  void SetOutput(DBlockData* output) { output_ = output; }
  std::uint32_t DataErrors() const { return data_errors_; }

 private:
  struct Component {
    std::uint8_t id, h, v, quant;
    DequantTable dequant;
    bool dequant_latched = false;  // taken at the component's own first scan
    std::int32_t dc_pred;
    std::uint32_t blocks_w, blocks_h;  // the component's blocks over the whole MCU grid
    std::uint32_t used_w, used_h;      // blocks holding samples (non-interleaved scans)
    MkVector<std::int16_t> coefficients;
    MkVector<std::uint32_t> column_of;  // output x -> sample column (replication)
  };
  enum class ScanKind { kSequential, kDcFirst, kDcRefine, kAcFirst, kAcRefine };
  // The component's dequantisation from its current table (Annex K when undefined).
  void TakeQuantTable(std::uint32_t index);
  struct Checkpoint {
    const std::uint8_t* pos;
    BitReader bits;
    std::int32_t dc_pred[4];
    std::uint32_t eob_run;
  };

  template <ScanKind kind>
  QKRESULT RunScan(InputReader& in);
  template <ScanKind kind>
  bool DecodeBlock(std::uint32_t scan_component, std::int16_t* block);
  std::int16_t* BlockAt(Component& c, std::uint32_t mcu_row, std::uint32_t row_in_mcu, std::uint32_t col);
  bool AllocateCoefficients();
  // Inverse DCT of one MCU row into the sample planes; Interleave then
  // upsamples and interleaves its rows into dest.
  void TransformRow(std::uint32_t mcu_row);
  void Interleave(std::uint8_t* dest, std::size_t stride, std::uint32_t rows) const;
  QKRESULT FlushRow();
  bool RowWanted(std::uint32_t mcu_row) const;

  // Tables.
  std::uint16_t quant_[16][64] = {};
  bool quant_defined_[16] = {};
  HuffmanSpec huffman_spec_[2][16] = {};
  bool huffman_defined_[2][16] = {};
  std::uint32_t restart_interval_ = 0;

  // Frame.
  bool has_frame_ = false;
  bool progressive_ = false;
  bool buffered_ = false;
  bool layout_fixed_ = false;
  std::uint32_t width_ = 0, height_ = 0;
  std::uint32_t hmax_ = 1, vmax_ = 1;
  std::uint32_t mcus_x_ = 0, mcus_y_ = 0;
  MkVector<Component> components_;

  // Scan.
  bool scan_active_ = false;
  ScanKind kind_ = ScanKind::kSequential;
  std::uint32_t scan_count_ = 0;
  std::uint32_t scan_index_[4] = {};
  HuffmanDecoder scan_dc_[4];
  HuffmanDecoder scan_ac_[4];
  std::uint32_t ss_ = 0, se_ = 63, ah_ = 0, al_ = 0;
  std::uint32_t scan_mcus_x_ = 0, scan_mcus_y_ = 0;
  std::uint32_t mcu_row_ = 0, mcu_col_ = 0;
  std::uint32_t restarts_left_ = 0;
  std::uint32_t eob_run_ = 0;
  bool interval_error_ = false;  // a bad code: blocks stay empty until the next restart
  bool truncated_ = false;       // no more data for this scan
  std::uint32_t data_errors_ = 0;
  BitReader bits_;
  std::int16_t saved_block_[64] = {};

  // Output.
  DBlockData* output_ = nullptr;
  MkVector<std::uint8_t> planes_;  // one MCU row of samples per component
  MkVector<std::size_t> plane_offset_;
  MkVector<std::uint8_t> row_pixels_;  // one MCU row, components interleaved
  DBlockData row_block_;               // a view of row_pixels_
  bool row_pending_ = false;
  bool row_interleaved_ = false;  // row_pixels_ holds the pending row
  std::uint32_t finish_row_ = 0;
  bool image_written_ = false;
};

}  // namespace pdfcodecs::jfif
