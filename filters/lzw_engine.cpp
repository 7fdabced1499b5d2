#include "pdfcodecs/filters/lzw_engine.h"

#include <algorithm>
#include <cstring>

#include "filters/lzw_code_format.h"

namespace {

using pdfcodecs::lzw::kClearCode;
using pdfcodecs::lzw::kEndCode;
using pdfcodecs::lzw::kFirstFree;
using pdfcodecs::lzw::kNarrowestCode;
using pdfcodecs::lzw::kWidestCode;
// (Constants go to std::min and friends as copies: taking the address of a
// class constant would make it a unique symbol, and those keep the library
// from ever being unloaded.)

// Table entries: every 12-bit code and one more, the slot every entry lands
// on once the table is full. A string is at most one byte longer than the
// table has entries before it.
constexpr std::uint32_t kTableEntries = pdfcodecs::lzw::kCodeCount + 2;
constexpr std::uint32_t kStringBytes = pdfcodecs::lzw::kCodeCount + 1;
constexpr std::uint32_t kNone = 0xFFFF;  // no child or sibling (encoder)
constexpr std::uint32_t kHistoryKept = 65536;
constexpr std::uint32_t kHistoryBytes = 2 * kHistoryKept + kStringBytes;

// The code readers' bit buffer, one pair per bit order.
inline void PushByteMsb(std::uint32_t& buffer, std::uint32_t& count, std::uint8_t byte) {
  buffer = buffer << 8 | byte;
  count += 8;
}
inline std::uint32_t PopCodeMsb(std::uint32_t& buffer, std::uint32_t& count, std::uint32_t width) {
  count -= width;
  const std::uint32_t code = buffer >> count;
  buffer &= (1u << count) - 1;
  return code;
}
inline void PushByteLsb(std::uint32_t& buffer, std::uint32_t& count, std::uint8_t byte) {
  buffer |= static_cast<std::uint32_t>(byte) << count;
  count += 8;
}
inline std::uint32_t PopCodeLsb(std::uint32_t& buffer, std::uint32_t& count, std::uint32_t width) {
  const std::uint32_t code = buffer & ((1u << width) - 1);
  buffer >>= width;
  count -= width;
  return code;
}

// Width after next_code: the early-change form widens when the code about
// to be assigned would no longer fit.
std::uint32_t WidthAt(std::uint32_t switch_value, std::uint32_t width) {
  if (switch_value == 512) return std::max(width, 10u);
  if (switch_value == 1024) return std::max(width, 11u);
  if (switch_value == 2048) return std::max(width, 12u);
  return width;
}

// memcpy for the short strings LZW is made of: one or two overlapping word
// moves instead of a library call. The ranges must not overlap.
inline void CopyString(std::uint8_t* __restrict dest, const std::uint8_t* __restrict src, std::uint32_t n) {
  if (n > 128) {
    std::memcpy(dest, src, n);
  } else if (n > 16) {
    // Whole 16-byte moves, the last one overlapping the one before.
    for (std::uint32_t i = 0; i + 16 < n; i += 16) std::memcpy(dest + i, src + i, 16);
    std::memcpy(dest + n - 16, src + n - 16, 16);
  } else if (n >= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, src, 8);
    std::memcpy(&tail, src + n - 8, 8);
    std::memcpy(dest, &head, 8);
    std::memcpy(dest + n - 8, &tail, 8);
  } else if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, src, 4);
    std::memcpy(&tail, src + n - 4, 4);
    std::memcpy(dest, &head, 4);
    std::memcpy(dest + n - 4, &tail, 4);
  } else {
    for (std::uint32_t i = 0; i < n; ++i) dest[i] = src[i];
  }
}

// Appends n decoded bytes, which begin at decoded byte number `at`, to the
// history (see kHistoryKept): the same bytes Remember would have added one
// string at a time, in a single copy.
void AppendHistory(std::uint8_t* history, std::uint64_t& base, std::uint64_t at, const std::uint8_t* src,
                   std::uint64_t n, std::uint64_t kept, std::uint64_t capacity) {
  std::uint64_t end = at - base;
  if (end + n > capacity) {
    if (n >= kept) {
      src += n - kept;
      base = at + (n - kept);
      n = kept;
      end = 0;
    } else {
      const std::uint64_t keep = std::min(end, kept);
      const std::uint64_t drop = end - keep;
      std::memmove(history, history + drop, keep);
      base += drop;
      end = keep;
    }
  }
  std::memcpy(history + end, src, n);
}

// Writes the length bytes of a code's string at dest, from its end along
// the prefix chain. The walk is bounded by the length, so a hostile table
// (an entry naming itself as prefix) cannot loop or overrun.
template <typename Table>
[[gnu::always_inline]] inline void WalkChain(const Table* table, std::uint32_t code, std::uint32_t length,
                                             std::uint8_t* __restrict dest) {
  std::uint32_t pos = length - 1;
  std::uint32_t c = code;
  while (pos > 0 && c >= 256) {
    dest[pos--] = table[c].byte;
    c = table[c].word1;
  }
  dest[pos] = c < 256 ? static_cast<std::uint8_t>(c) : table[c].byte;
}

// The decoder's running state, as references: to the coder's members, or to
// the copies a decoding loop keeps in locals. The steps below are the one
// decoding step both loops run.
struct DecoderState {
  std::uint32_t& next_code;
  std::uint32_t& string_length;
  bool& string_exact;         // the current string equals its code's chain
  std::uint64_t& string_start;
  std::uint64_t& produced;
  std::uint8_t& first_byte;
  std::uint32_t& previous_code;
  std::int32_t& first_code;
  std::uint32_t& width;
};

// The table entry a code adds: the previous string plus this string's first
// byte; in the output, the bytes where the previous string began.
struct NewEntry {
  std::uint32_t length;
  bool exact;
  std::uint64_t position;
};

[[gnu::always_inline]] inline NewEntry BeginCode(const DecoderState& s) {
  // Once the table is full every further entry lands on its last slot,
  // which 12-bit codes cannot name.
  if (s.next_code > kTableEntries - 1) s.next_code = kTableEntries - 1;
  return {std::min(s.string_length + 1, kStringBytes), s.string_exact && s.string_length + 1 <= kStringBytes,
          s.string_start};
}

// Builds the string of a code other than clear and end-of-data at dest;
// prev holds the previous string. expand(code, dest) writes the string of a
// code in the table, sets the string length and says whether the string is
// exact. Returns the code as the table takes it.
template <typename Expand>
[[gnu::always_inline]] inline std::uint32_t BuildString(const DecoderState& s, const NewEntry& entry,
                                                        std::uint32_t code, std::uint8_t* dest,
                                                        const std::uint8_t* prev, Expand&& expand) {
  if (code < 256) {
    dest[0] = static_cast<std::uint8_t>(code);
    s.string_length = 1;
    s.string_exact = true;
  } else if (code < s.next_code) {
    s.string_exact = expand(code, dest);
  } else {
    // Equal to the next code: the string plus its own first byte (the KwKwK
    // case). Beyond it: not in the table, taken as the next code, and the
    // string is repeated. (first_byte is the previous string's first byte,
    // or the last one before a clear.)
    if (dest != prev) CopyString(dest, prev, s.string_length);
    if (code == s.next_code) {
      if (s.string_length < kStringBytes) dest[s.string_length++] = s.first_byte;
      s.string_exact = entry.exact;
    } else {
      code = s.next_code;
      s.string_exact = false;
    }
  }
  return code;
}

// Counts the string at dest as produced, adds the code's entry to the table
// (none for the first code after a clear) and widens the codes when due.
template <typename Table>
[[gnu::always_inline]] inline void FinishCode(const DecoderState& s, Table* table, const NewEntry& entry,
                                              std::uint32_t code, const std::uint8_t* dest,
                                              std::uint32_t early_change) {
  s.string_start = s.produced;
  s.produced += s.string_length;
  if (s.string_length > 0) s.first_byte = dest[0];
  if (s.first_code) {
    s.first_code = 0;
    s.previous_code = code;
    return;
  }
  table[s.next_code] = {entry.length, s.previous_code, s.first_byte, entry.exact, entry.position};
  ++s.next_code;
  s.width = std::min(WidthAt(s.next_code + early_change, s.width), kWidestCode);
  s.previous_code = code;
}

}  // namespace

LZW_base::LZW_base()
    : code_reader_(&LZW_base::GetNextCode),
      free_node_(kFirstFree),
      table_(static_cast<Entry*>(MKallocI(sizeof(Entry) * kTableEntries, 0xFF))),
      width_(kNarrowestCode),
      string_(static_cast<std::uint8_t*>(MKallocI(kStringBytes, 0xFF))),
      next_code_(kFirstFree),
      history_(nullptr) {
  if (table_) {
    std::memset(table_, 0, sizeof(Entry) * kTableEntries);
    for (std::uint32_t i = 0; i < 256; ++i) table_[i] = {1, 0, static_cast<std::uint8_t>(i), 1, 0};
  }
  if (string_) std::memset(string_, 0, kStringBytes);
}

LZW_base::~LZW_base() {
  MKfree(table_);
  MKfree(string_);
  MKfree(history_);
}

void LZW_base::PutByte(std::uint8_t) {}

void LZW_base::StartDecompress(std::int32_t early_change) {
  early_change_ = early_change;
  bit_count_ = 0;
  bit_buffer_ = 0;
  // The encoder reuses the first words of entries 0..255 as child links.
  if (table_) {
    for (std::uint32_t i = 0; i < 256; ++i) table_[i] = {1, 0, static_cast<std::uint8_t>(i), 1, 0};
  }
  // Only decoding needs the history; without it strings come from the
  // table alone.
  if (!history_) history_ = static_cast<std::uint8_t*>(MKallocI(kHistoryBytes, 0xFF));
  produced_ = string_start_ = history_base_ = 0;
  string_exact_ = true;
  ClearTable();
}

void LZW_base::StartCompress() {
  bit_count_ = 0;
  bit_buffer_ = 0;
  code_byte_count_ = 0;
  InitTree_enc();
  prefix_ = 0;
  next_code_ = kFirstFree;
  width_ = kNarrowestCode;
  first_code_ = 1;
}

void LZW_base::SetAldusType(std::int32_t aldus) {
  lsb_first_ = aldus != 0;
  code_reader_ = lsb_first_ ? &LZW_base::GetNextCodeAldus : &LZW_base::GetNextCode;
}

std::int32_t LZW_base::NeedBytesForNextCode() const {
  if (bit_count_ >= width_) return 0;
  return static_cast<std::int32_t>((width_ - bit_count_ - 1) / 8 + 1);
}

void LZW_base::ClearTable() {
  next_code_ = kFirstFree;
  string_length_ = 0;
  first_code_ = 1;
  width_ = kNarrowestCode;
}

bool LZW_base::GetNextCode(std::uint32_t& code) {
  while (bit_count_ < width_) {
    const std::uint8_t* byte = GetNextByte();
    if (!byte) return false;
    PushByteMsb(bit_buffer_, bit_count_, *byte);
  }
  code = PopCodeMsb(bit_buffer_, bit_count_, width_);
  return true;
}

bool LZW_base::GetNextCodeAldus(std::uint32_t& code) {
  while (bit_count_ < width_) {
    const std::uint8_t* byte = GetNextByte();
    if (!byte) return false;
    PushByteLsb(bit_buffer_, bit_count_, *byte);
  }
  code = PopCodeLsb(bit_buffer_, bit_count_, width_);
  return true;
}

// Writes the code's string at dest: copied from the history when it is
// there (an exact entry's bytes equal its chain), else from the entry's
// end along the prefix chain. The walk is bounded by the string buffer's
// size, so a hostile table (an entry naming itself as prefix) cannot loop
// or overrun. Returns whether the string is exactly the chain's.
[[gnu::always_inline]] inline bool LZW_base::ExpandCode(std::uint32_t code, std::uint8_t* dest) {
  std::uint8_t* __restrict out = dest;  // the string never overlaps the coder's state
  const Entry& entry = table_[code];
  const std::uint32_t length = std::clamp<std::uint32_t>(entry.word0, 1, std::uint32_t{kStringBytes});
  const bool exact = entry.exact && entry.word0 == length;
  string_length_ = length;
  if (exact && history_ && entry.position >= history_base_) {
    CopyString(out, history_ + (entry.position - history_base_), length);
    return true;
  }
  WalkChain(table_, code, length, out);
  return exact;
}

[[gnu::always_inline]] inline void LZW_base::Remember(const std::uint8_t* string) {
  if (!history_) return;
  std::uint64_t end = produced_ - history_base_;
  if (end + string_length_ > kHistoryBytes) {
    // Keep the last kHistoryKept bytes, moved to the front.
    const std::uint64_t drop = end - kHistoryKept;
    std::memmove(history_, history_ + drop, kHistoryKept);
    history_base_ += drop;
    end = kHistoryKept;
  }
  CopyString(history_ + end, string, string_length_);
}

std::int32_t LZW_base::DecompNextCode() {
  std::uint32_t code;
  if (!(this->*code_reader_)(code)) return kNoCompleteCode;
  return DecodeCode(code);
}

[[gnu::always_inline]] inline std::int32_t LZW_base::DecodeInto(std::uint32_t code, std::uint8_t* dest,
                                                                 const std::uint8_t* prev) {
  if (code == kEndCode) {
    string_length_ = 0;
    return kEndOfDataCode;
  }
  if (code == kClearCode) {
    ClearTable();
    return kCodeDone;
  }
  const DecoderState state{next_code_,    string_length_, string_exact_, string_start_, produced_,
                           first_byte_,   previous_code_, first_code_,   width_};
  const NewEntry entry = BeginCode(state);
  code = BuildString(state, entry, code, dest, prev,
                     [this](std::uint32_t c, std::uint8_t* to) { return ExpandCode(c, to); });
  Remember(dest);
  FinishCode(state, table_, entry, code, dest, static_cast<std::uint32_t>(early_change_));
  return kCodeDone;
}

void LZW_base::PutByteForCompressor(std::uint8_t byte) { code_bytes_[code_byte_count_++] = byte; }

void LZW_base::WriteCode(std::uint32_t code) {
  bit_buffer_ |= code << (32 - bit_count_ - width_);
  bit_count_ += width_;
  while (bit_count_ >= 8) {
    PutByteForCompressor(static_cast<std::uint8_t>(bit_buffer_ >> 24));
    bit_buffer_ <<= 8;
    bit_count_ -= 8;
  }
}

void LZW_base::InitTree_enc() {
  if (!table_) return;
  for (std::uint32_t i = 0; i < 256; ++i) table_[i] = {kNone, kNone, static_cast<std::uint8_t>(i), 0, 0};
  // The free list runs through the sibling words of entries 258..4097.
  for (std::uint32_t i = kFirstFree; i < kTableEntries - 1; ++i) table_[i] = {kNone, i + 1, 0, 0, 0};
  table_[kTableEntries - 1] = {kNone, kNone, 0, 0, 0};
  free_node_ = kFirstFree;
}

void LZW_base::InsertNode_enc(std::uint32_t parent, std::uint8_t byte) {
  if (free_node_ == kNone) return;
  const std::uint32_t node = free_node_;
  free_node_ = table_[node].word1;
  table_[node] = {kNone, kNone, byte, 0, 0};
  std::uint32_t* link = &table_[parent].word0;
  while (*link != kNone) link = &table_[*link].word1;
  *link = node;
}

std::int32_t LZW_base::IsInTable_enc(std::uint8_t byte) const {
  for (std::uint32_t child = table_[prefix_].word0; child != kNone; child = table_[child].word1) {
    if (table_[child].byte == byte) return static_cast<std::int32_t>(child);
  }
  return -1;
}

void LZW_base::WidenAfterEntry(std::uint32_t next_code) {
  width_ = std::min(WidthAt(next_code, width_), kWidestCode);
}

std::int32_t LZW_base::CompressNextChar() {
  const std::uint8_t* input = GetNextByte();
  if (!input) {
    if (!first_code_) {
      WriteCode(prefix_);
      // A decoder adds one more entry after this code (unless it is the
      // first code after a clear) and reads the end-of-data code in the
      // width that entry gives, so the code is written in that width.
      if (next_code_ > kFirstFree) WidenAfterEntry(next_code_ + 1);
    }
    WriteCode(kEndCode);
    WriteCode(0);  // pushes the last bits out as whole bytes
    return kInputEnded;
  }
  const std::uint8_t byte = *input;
  if (first_code_) {
    first_code_ = 0;
    prefix_ = byte;
    return kCodeDone;
  }
  last_lookup_ = IsInTable_enc(byte);
  if (last_lookup_ >= 0) {
    prefix_ = static_cast<std::uint32_t>(last_lookup_);
    return kCodeDone;
  }
  WriteCode(prefix_);
  InsertNode_enc(prefix_, byte);
  ++next_code_;
  prefix_ = byte;
  WidenAfterEntry(next_code_);
  if (next_code_ == pdfcodecs::lzw::kCodeCount) {
    WriteCode(prefix_);
    WriteCode(kClearCode);
    InitTree_enc();
    next_code_ = kFirstFree;
    width_ = kNarrowestCode;
    first_code_ = 1;
  }
  return kCodeDone;
}

// ---------------------------------------------------------------------------

LZWControl::LZWControl() { Init(); }

void LZWControl::Init() {
  input_ = nullptr;
  output_ = nullptr;
  input_size_ = output_size_ = 0;
  input_used_ = output_used_ = 0;
  carry_count_ = carry_position_ = 0;
}

const std::uint8_t* LZWControl::GetNextByte() {
  if (finish_) return nullptr;
  if (carry_position_ < carry_count_) return &carry_[carry_position_++];
  if (input_used_ < input_size_) return &input_[input_used_++];
  return nullptr;
}

void LZWControl::PutByte(std::uint8_t byte) {
  if (output_used_ < output_size_) output_[output_used_++] = byte;
}

void LZWControl::SetInBuffer(const std::uint8_t* input, std::uint32_t size) {
  input_ = input;
  input_size_ = size;
  input_used_ = 0;
}

void LZWControl::SetOutBuffer(std::uint8_t* output, std::uint32_t size) {
  output_ = output;
  output_size_ = size;
  output_used_ = 0;
}

std::int32_t LZWControl::StartDecompress(std::int32_t early_change) {
  if (!table_ || !string_) return -1;
  LZW_base::StartDecompress(early_change);
  detect_ = 1;
  finish_ = 0;
  carry_count_ = carry_position_ = 0;
  output_position_ = 0;
  state_ = input_size_ < 2 ? kWaitingForInput : kRunning;
  return 0;
}

std::int32_t LZWControl::StartCompress() {
  if (!table_ || !string_) return -1;
  LZW_base::StartCompress();
  output_position_ = 0;
  finish_ = 0;
  state_ = kEncoding;
  WriteCode(kClearCode);
  return 0;
}

std::int32_t LZWControl::FinishCompress() {
  finish_ = 1;
  return 0;
}

bool LZWControl::Gather(std::uint32_t n) {
  std::uint32_t waiting = carry_count_ - carry_position_;
  if (waiting >= n) return true;
  std::memmove(carry_, carry_ + carry_position_, waiting);
  carry_count_ = waiting;
  carry_position_ = 0;
  while (carry_count_ < n && input_used_ < input_size_) carry_[carry_count_++] = input_[input_used_++];
  return carry_count_ >= n;
}

bool LZWControl::DeliverString() {
  std::uint32_t n = std::min(string_length_ - output_position_, output_size_ - output_used_);
  std::memcpy(output_ + output_used_, string_ + output_position_, n);
  output_used_ += n;
  output_position_ += n;
  if (output_position_ < string_length_) return false;
  output_position_ = 0;
  return true;
}

bool LZWControl::DeliverCodeBytes() {
  std::uint32_t n = std::min(code_byte_count_ - output_position_, output_size_ - output_used_);
  std::memcpy(output_ + output_used_, code_bytes_ + output_position_, n);
  output_used_ += n;
  output_position_ += n;
  if (output_position_ < code_byte_count_) return false;
  output_position_ = 0;
  code_byte_count_ = 0;
  return true;
}

std::int32_t LZWControl::Decompress() {
  if (!input_) return kNoInputBuffer;
  if (!output_) return kNoOutputBuffer;
  if (!table_ || !string_) return kUnreadableCode;
  if (detect_) {
    if (!Gather(2)) {
      state_ = kWaitingForInput;
      return kNeedsInput;
    }
    // A clear code written least significant bit first starts 0x00 0x01.
    const bool aldus = carry_[carry_position_] == 0x00 && carry_[carry_position_ + 1] == 0x01;
    SetAldusType(aldus);
    if (aldus) early_change_ = 0;
    detect_ = 0;
  }
  if (state_ == kPartlyDelivered && !DeliverString()) return kOutputFull;
  if (!Gather(static_cast<std::uint32_t>(NeedBytesForNextCode()))) {
    state_ = kWaitingForInput;
    return kNeedsInput;
  }
  state_ = kRunning;
  std::int32_t result = DecompNextCode();
  while (result == kCodeDone) {
    if (!DeliverString()) {
      state_ = kPartlyDelivered;
      return kOutputFull;
    }
    bool pending;
    result = DecodeDirect(pending);
    if (result != kCodeDone || pending) continue;
    const auto need = static_cast<std::uint32_t>(NeedBytesForNextCode());
    if (InputLeft() < need && !Gather(need)) {
      state_ = kWaitingForInput;
      return kNeedsInput;
    }
    result = DecompNextCode();
  }
  if (result == kEndOfDataCode) return output_used_ >= output_size_ ? kEndOfDataOutputFull : kEndOfData;
  return kUnreadableCode;
}

// The hot path: while no bytes are carried and two input bytes (enough for
// any code) are there, codes are read straight from the input and strings
// built straight in the output. A string that does not fit is built in the
// string field instead and left for DeliverString (pending). Leaves with the
// current string in the string field.
std::int32_t LZWControl::DecodeDirect(bool& pending) {
  return lsb_first_ ? DecodeDirectLoop<true>(pending) : DecodeDirectLoop<false>(pending);
}

// The same steps as DecodeInto, on copies of the coder's state held in
// locals: stores into the output may alias any member, so working on the
// members would reload them after every string.
template <bool kLsb>
std::int32_t LZWControl::DecodeDirectLoop(bool& pending) {
  pending = false;
  const std::uint8_t* prev = string_;
  if (carry_position_ != carry_count_) return kCodeDone;

  const std::uint8_t* const input = input_;
  const std::uint32_t input_size = input_size_;
  std::uint8_t* const output = output_;
  const std::uint32_t output_size = output_size_;
  Entry* const table = table_;
  std::uint8_t* const history = history_;
  const std::uint32_t early = static_cast<std::uint32_t>(early_change_);

  std::uint32_t input_used = input_used_;
  std::uint32_t output_used = output_used_;
  std::uint32_t bit_buffer = bit_buffer_;
  std::uint32_t bit_count = bit_count_;
  std::uint32_t width = width_;
  std::uint32_t next_code = next_code_;
  std::uint32_t string_length = string_length_;
  bool string_exact = string_exact_;
  std::uint64_t string_start = string_start_;
  std::uint64_t produced = produced_;
  std::uint64_t history_base = history_base_;
  std::uint8_t first_byte = first_byte_;
  std::uint32_t previous_code = previous_code_;
  std::int32_t first_code = first_code_;
  const DecoderState state{next_code,  string_length, string_exact, string_start, produced,
                           first_byte, previous_code, first_code,   width};
  std::int32_t result = kCodeDone;
  // The strings of this call lie in the output from here on; they go to the
  // history in one piece when the call ends, and until then an exact entry
  // whose string lies among them is copied from the output.
  const std::uint32_t run_start = output_used;
  const std::uint64_t run_produced = produced;
  auto flush = [&] {
    if (history && output_used > run_start) {
      AppendHistory(history, history_base, run_produced, output + run_start, output_used - run_start,
                    kHistoryKept, kHistoryBytes);
    }
  };

  auto store = [&] {
    input_used_ = input_used;
    output_used_ = output_used;
    bit_buffer_ = bit_buffer;
    bit_count_ = bit_count;
    width_ = width;
    next_code_ = next_code;
    string_length_ = string_length;
    string_exact_ = string_exact;
    string_start_ = string_start;
    produced_ = produced;
    history_base_ = history_base;
    first_byte_ = first_byte;
    previous_code_ = previous_code;
    first_code_ = first_code;
  };

  while (input_size - input_used >= 2) {
    std::uint32_t code;
    if constexpr (kLsb) {
      while (bit_count < width) PushByteLsb(bit_buffer, bit_count, input[input_used++]);
      code = PopCodeLsb(bit_buffer, bit_count, width);
    } else {
      while (bit_count < width) PushByteMsb(bit_buffer, bit_count, input[input_used++]);
      code = PopCodeMsb(bit_buffer, bit_count, width);
    }
    std::uint8_t* const dest = output + output_used;
    if (code == kEndCode) {
      string_length = 0;
      prev = dest;
      result = kEndOfDataCode;
      break;
    }
    if (code == kClearCode) {
      next_code = kFirstFree;
      string_length = 0;
      first_code = 1;
      width = kNarrowestCode;
      prev = dest;
      continue;
    }
    // The most this code can produce.
    const std::uint32_t longest =
        code < next_code ? std::min(table[code].word0, std::uint32_t{kStringBytes}) + 1 : string_length + 1;
    if (output_size - output_used < longest) {
      flush();
      store();
      pending = true;
      return DecodeInto(code, string_, prev);
    }
    const NewEntry entry = BeginCode(state);
    code = BuildString(state, entry, code, dest, prev, [&](std::uint32_t c, std::uint8_t* to) {
      // The string is copied from this call's output or the history when
      // it is there, else walked through the table.
      const Entry& e = table[c];
      const std::uint32_t length = std::clamp<std::uint32_t>(e.word0, 1, std::uint32_t{kStringBytes});
      const bool exact = e.exact && e.word0 == length;
      string_length = length;
      if (exact && e.position >= run_produced) {
        CopyString(to, output + run_start + (e.position - run_produced), length);
      } else if (exact && history && e.position >= history_base && e.position + length <= run_produced) {
        CopyString(to, history + (e.position - history_base), length);
      } else {
        WalkChain(table, c, length, to);
      }
      return exact;
    });
    FinishCode(state, table, entry, code, dest, early);
    output_used += string_length;
    prev = dest;
  }
  flush();
  store();
  if (prev != string_) std::memcpy(string_, prev, string_length);
  return result;
}

std::int32_t LZWControl::Compress() {
  if (!input_) return kNoInputBuffer;
  if (!output_) return kNoOutputBuffer;
  if (state_ == kEndWritten) return DeliverCodeBytes() ? kFinished : kFinishingOutputFull;
  if (!DeliverCodeBytes()) return kOutputFull;
  if (InputLeft() == 0 && !finish_) return kNeedsInput;
  for (;;) {
    if (CompressNextChar() == kInputEnded) state_ = kEndWritten;
    if (!DeliverCodeBytes()) return finish_ ? kFinishingOutputFull : kOutputFull;
    if (InputLeft() == 0 && !finish_) return kNeedsInput;
    if (finish_) return kFinished;
  }
}
