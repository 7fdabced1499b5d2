// QKCCITTCodec: a resumable ITU-T T.4 / T.6 (CCITT Group 3 and 4) decoder
// and encoder between two caller buffers. Whenever the source runs dry or
// the destination fills up, even inside a code or a run of pixels, it keeps
// what is left to do and returns; given a new buffer it continues there.
// Rows are kept as lists of changing positions; pixels exist only in the
// destination (decoding) or the source (encoding). Inside the codec 1 means
// black only with kCcittBlackIs1; otherwise white pixels are 1 bits.
// The exported names here, spellings included (`GetDecPosReaded`), are fixed
// by the library's interface: callers link against them, so do not rename or
// "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/fax/bit_stream.h"
#include "pdfcodecs/fax/run_list.h"
#include "pdfcodecs/platform/memory.h"

// Option flags (SetFlags).
inline constexpr std::uint32_t kCcittEncodedAlign8 = 0x0001;   // EncodedByteAlign
inline constexpr std::uint32_t kCcittEncodedAlign16 = 0x0002;
inline constexpr std::uint32_t kCcittEncodedAlign32 = 0x0004;  // the widest set wins
inline constexpr std::uint32_t kCcittDecodedPad8 = 0x0008;     // decoded rows padded to bytes
inline constexpr std::uint32_t kCcittDecodedPad16 = 0x0010;
inline constexpr std::uint32_t kCcittDecodedPad32 = 0x0020;
inline constexpr std::uint32_t kCcittBlackIs1 = 0x0040;
inline constexpr std::uint32_t kCcittEndOfLine = 0x0080;
inline constexpr std::uint32_t kCcittEndOfBlock = 0x0100;      // encoder only
inline constexpr std::uint32_t kCcittKPositive = 0x0200;       // with 0x0400: K > 0
inline constexpr std::uint32_t kCcittTwoDimensional = 0x0400;  // K != 0
inline constexpr std::uint32_t kCcittNoEolSearch = 0x0800;
inline constexpr std::uint32_t kCcittRowMode = 0x2000;
inline constexpr std::uint32_t kCcittEolEveryRow = 0x4000;     // encoder only

// The widest row the codec accepts. Its run lists hold one entry per
// changing element, so a row costs at most 2 x 4 x (width + 8) bytes:
// 8 MiB at this bound, which still covers 1200 dpi scans over 70 feet wide
// (real fax and scan widths reach tens of thousands of pixels).
inline constexpr std::uint32_t kCcittMaxWidth = 1u << 20;

// Block state of the decoder.
enum StateDecCCITT : std::int32_t {
  kCcittDecodeRow = 0,
  kCcittSourceUsed = 1,
  kCcittEndOfBlock1D = 2,
  kCcittEndOfBlock2D = 3,
  kCcittEolRead = 4,
  kCcittRowComplete = 5,
  kCcittRowWritten = 6,
  kCcittWritingRow = 7,
  kCcittEncodedAlign = 8,
  kCcittDecodedAlign = 9,  // also the EOL search between rows
  kCcittTagBit = 10,
  kCcittStartRow = 11,
};

// An output or input step interrupted by a buffer boundary.
enum tpComm : std::int32_t {
  kCcittNoStep = 0,
  kCcittWriteField = 1,
  kCcittWriteRun = 2,
  kCcittSkipSource = 3,
};

class PDFCODECS_API QKCCITTCodec : public MKAllocated {
 public:
  // Answers of Decode.
  static constexpr std::uint32_t kRowDone = 0;     // row mode: one row finished
  static constexpr std::uint32_t kNeedInput = 1;
  static constexpr std::uint32_t kOutputFull = 2;
  static constexpr std::uint32_t kEndOfBlock = 3;

  QKCCITTCodec();
  ~QKCCITTCodec();
  QKCCITTCodec(const QKCCITTCodec& other);
  QKCCITTCodec& operator=(const QKCCITTCodec& other);  // the copy owns its own run lists

  // False when the constructor (or an assignment) could not allocate the run
  // lists; SetSize, PreDecode and PreEncode then report out of memory.
  bool Allocated() const { return current_.Allocated() && reference_.Allocated(); }

  void SetFlags(std::uint32_t set, std::uint32_t clear) { flags_ = (flags_ & ~clear) | set; }
  std::uint32_t IsFlag(std::uint32_t mask) const { return flags_ & mask; }
  void SetPDFnK(int K);
  int GetPDFnK() const;

  // Stores the size and computes the row stride (set the flags first).
  // Returns 0x02050000, 0x82050001 for a width of 0 or above kCcittMaxWidth,
  // or 0x820503e8 when the run lists cannot grow to the width.
  std::uint32_t SetSize(std::uint32_t width, std::uint32_t height);
  void SetSrcBuffer(unsigned char* buffer, std::uint32_t size);
  void SetDstBuffer(unsigned char* buffer, std::uint32_t size);

  // Decoding: PreDecode, then Decode until 3 (or until the data runs out).
  // PreDecode returns 0x02050000, or a failure of SetSize or the allocation.
  std::uint32_t PreDecode();
  std::uint32_t Decode();
  std::uint32_t FinishBlock(int toByte);
  StateDecCCITT GetState() const { return state_; }
  std::uint32_t GetDecPosWritten() const { return a0_; }
  std::uint32_t GetDecPosReaded() const { return src_.BitPosFromBegin(); }

  // Encoding: PreEncode, then Encode until 0 (1: new source, 2: new
  // destination; in row mode 1 after every row).
  std::uint32_t PreEncode();
  std::uint32_t Encode();
  std::uint32_t GetEncPosWritten() const { return (dst_.BitPosFromBegin() + 7) / 8; }

 protected:
  PDFCODECS_LOCAL void SetCommandContinue(tpComm kind, std::uint32_t count, std::uint32_t value);
  PDFCODECS_LOCAL std::uint32_t RestoreCommand();
  PDFCODECS_LOCAL static std::uint32_t GetAlignedGap(int to8, int to16, int to32, std::uint64_t bitPos, int withEOL);

 private:
  enum class RowEnd { kNeedInput, kComplete, kEol };

  // Shared by both directions.
  bool Usable() const { return width_ != 0 && Allocated(); }
  PDFCODECS_LOCAL std::uint32_t EncodedGap(std::uint64_t bit_position) const;
  PDFCODECS_LOCAL std::uint32_t PixelBit(bool white) const;
  PDFCODECS_LOCAL std::uint32_t DecodedPadBits() const;
  PDFCODECS_LOCAL std::uint64_t SourceBitPosition() const;
  PDFCODECS_LOCAL std::uint64_t DestinationBitPosition() const;
  PDFCODECS_LOCAL bool PutBits(std::uint32_t value, std::uint32_t count);  // false: cut, pending kept
  PDFCODECS_LOCAL std::uint32_t ResetBlock();  // 0, or why the codec cannot start a block
  PDFCODECS_LOCAL void ResetRowPosition();  // a0, b1 search, colour and code reading at a row's start
  // The first changing element of row right of a0 (at or after the first
  // pixel at a row's start) whose colour is opposite to a0's, and the next
  // one; the width past the row's end. index: where the search starts.
  PDFCODECS_LOCAL void FindChanges(const pdfcodecs::fax::RunList& row, std::uint32_t& index, std::uint32_t& first,
                   std::uint32_t& second) const;

  // Decoding steps.
  PDFCODECS_LOCAL std::uint32_t RunDecoder();
  PDFCODECS_LOCAL bool LookupCode(std::int32_t& value);
  PDFCODECS_LOCAL RowEnd Decode1DRow();
  PDFCODECS_LOCAL RowEnd Decode2DRow();
  PDFCODECS_LOCAL bool AppendChange(std::uint32_t position, bool may_complete = true);  // true: row complete
  PDFCODECS_LOCAL void CloseRow();
  PDFCODECS_LOCAL std::uint32_t OnEol();                       // next state's answer, or 0xFFFFFFFF to go on
  PDFCODECS_LOCAL std::uint32_t FlushRowRun();
  PDFCODECS_LOCAL void StartRow();
  PDFCODECS_LOCAL void FindB1B2(std::uint32_t& b1, std::uint32_t& b2);

  // Encoding steps.
  PDFCODECS_LOCAL std::uint32_t EncodeFax();
  // One function per encoder state (fax/ccitt_encoder_state.h).
  PDFCODECS_LOCAL std::uint32_t EncodeStartRow();
  PDFCODECS_LOCAL std::uint32_t EncodeScanRow();
  PDFCODECS_LOCAL std::uint32_t EncodeRow1D();
  PDFCODECS_LOCAL std::uint32_t EncodeModeStep();
  PDFCODECS_LOCAL std::uint32_t EncodeHorizontalRun(bool first);
  PDFCODECS_LOCAL std::uint32_t EncodeEndRow();
  PDFCODECS_LOCAL std::uint32_t EncodeEndOfBlock();
  PDFCODECS_LOCAL bool EncodesTwoD() const;
  PDFCODECS_LOCAL bool EncodesKPositive() const;
  PDFCODECS_LOCAL bool BuildRowRun();                          // false: the source ran out
  PDFCODECS_LOCAL bool PutRunCodes(bool white);                // false: destination full
  PDFCODECS_LOCAL void ChooseMode();
  PDFCODECS_LOCAL std::uint32_t RowRunLength(std::uint32_t index) const;

  std::uint32_t flags_ = 0;
  StateDecCCITT state_ = kCcittDecodeRow;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t rows_done_ = 0;
  tpComm pending_kind_ = kCcittNoStep;
  std::uint32_t pending_count_ = 0;
  std::uint32_t pending_value_ = 0;
  std::uint32_t row_stride_ = 0;
  pdfcodecs::fax::RunList current_;    // changing positions of the row in work
  std::uint32_t run_index_ = 0;        // next run to write out, or to code
  std::uint32_t a0_ = 0;               // start of the run in progress
  pdfcodecs::fax::RunList reference_;  // changing positions of the previous row
  std::uint32_t reference_index_ = 0;  // first reference entry right of a0
  std::uint32_t origin_ = 0;           // a0 for the b1 search (moves on pass codes)
  bool at_row_start_ = true;           // a0 still lies before the first pixel
  std::uint32_t horizontal_left_ = 0;  // 2, 1 or 0 runs of a horizontal pair to go
  bool row_is_1d_ = true;
  bool first_row_ = true;
  bool row_written_ = false;           // a row was written; padding is due
  bool row_complete_ = false;          // the current list holds a whole row
  bool eol_consumed_ = false;          // the row was closed by an EOL
  std::uint32_t zero_count_ = 0;
  std::uint64_t earlier_source_bytes_ = 0;
  std::uint64_t earlier_destination_bytes_ = 0;
  std::uint32_t colour_ = 1;           // 1 white, 0 black
  std::uint32_t eol_count_ = 0;
  std::uint32_t pending_run_ = 0;      // make-up codes read for the run in progress
  std::uint8_t tree_ = 0;              // code tree in use (white, black, modes)
  std::uint16_t node_ = 0;             // node reached in it
  QKBitStream src_;
  QKBitStream dst_;

  // Encoder.
  std::uint32_t encoder_state_;        // an EncoderState (fax/ccitt_encoder_state.h)
  std::uint32_t scan_position_ = 0;    // pixels of the source row counted
  std::uint32_t run_to_write_ = 0xFFFFFFFFu;
  std::uint32_t second_run_ = 0xFFFFFFFFu;
  bool horizontal_white_ = true;       // colour of the first run of a horizontal pair
};
