#include "pdfcodecs/filters/lzw_engine.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kWidestCode = 12;
// (Class constants go to std::min and friends as copies: taking their
// address would make them unique symbols, and those keep the library from
// ever being unloaded.)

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

}  // namespace

LZW_base::LZW_base()
    : code_reader_(&LZW_base::GetNextCode),
      table_(static_cast<Entry*>(MKallocI(sizeof(Entry) * kTableEntries, 0xFF))),
      string_(static_cast<std::uint8_t*>(MKallocI(kStringBytes, 0xFF))),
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
  width_ = 9;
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
  width_ = 9;
}

bool LZW_base::GetNextCode(std::uint32_t& code) {
  while (bit_count_ < width_) {
    const std::uint8_t* byte = GetNextByte();
    if (!byte) return false;
    PushByteMsb(*byte);
  }
  code = PopCodeMsb();
  return true;
}

bool LZW_base::GetNextCodeAldus(std::uint32_t& code) {
  while (bit_count_ < width_) {
    const std::uint8_t* byte = GetNextByte();
    if (!byte) return false;
    PushByteLsb(*byte);
  }
  code = PopCodeLsb();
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
  const Entry* const table = table_;
  std::uint32_t pos = length - 1;
  std::uint32_t c = code;
  while (pos > 0 && c >= 256) {
    out[pos--] = table[c].byte;
    c = table[c].word1;
  }
  out[pos] = c < 256 ? static_cast<std::uint8_t>(c) : table[c].byte;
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
  if (!(this->*code_reader_)(code)) return -1;
  return DecodeCode(code);
}

[[gnu::always_inline]] inline std::int32_t LZW_base::DecodeInto(std::uint32_t code, std::uint8_t* dest,
                                                                 const std::uint8_t* prev) {
  if (code == kEndCode) {
    string_length_ = 0;
    return 1;
  }
  if (code == kClearCode) {
    ClearTable();
    return 0;
  }
  // Once the table is full every further entry lands on its last slot,
  // which 12-bit codes cannot name.
  if (next_code_ > kTableEntries - 1) next_code_ = kTableEntries - 1;
  const std::uint32_t entry_length = std::min(string_length_ + 1, std::uint32_t{kStringBytes});
  // The new entry is the previous string plus this string's first byte:
  // in the output, the bytes where the previous string began.
  const bool entry_exact = string_exact_ && string_length_ + 1 <= kStringBytes;
  const std::uint64_t entry_position = string_start_;

  if (code < 256) {
    dest[0] = static_cast<std::uint8_t>(code);
    string_length_ = 1;
    string_exact_ = true;
  } else if (code < next_code_) {
    string_exact_ = ExpandCode(code, dest);
  } else {
    // Equal to the next code: the string plus its own first byte (the KwKwK
    // case). Beyond it: not in the table, taken as the next code, and the
    // string is repeated. (first_byte_ is the previous string's first byte,
    // or the last one before a clear.)
    if (dest != prev) CopyString(dest, prev, string_length_);
    if (code == next_code_) {
      if (string_length_ < kStringBytes) dest[string_length_++] = first_byte_;
      string_exact_ = entry_exact;
    } else {
      code = next_code_;
      string_exact_ = false;
    }
  }
  Remember(dest);
  string_start_ = produced_;
  produced_ += string_length_;
  if (string_length_ > 0) first_byte_ = dest[0];
  if (first_code_) {
    first_code_ = 0;
    previous_code_ = code;
    return 0;
  }
  table_[next_code_] = {entry_length, previous_code_, first_byte_, entry_exact, entry_position};
  ++next_code_;
  width_ = std::min(WidthAt(next_code_ + static_cast<std::uint32_t>(early_change_), width_), kWidestCode);
  previous_code_ = code;
  return 0;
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
    return 7;
  }
  const std::uint8_t byte = *input;
  if (first_code_) {
    first_code_ = 0;
    prefix_ = byte;
    return 0;
  }
  last_lookup_ = IsInTable_enc(byte);
  if (last_lookup_ >= 0) {
    prefix_ = static_cast<std::uint32_t>(last_lookup_);
    return 0;
  }
  WriteCode(prefix_);
  InsertNode_enc(prefix_, byte);
  ++next_code_;
  prefix_ = byte;
  WidenAfterEntry(next_code_);
  if (next_code_ == 4096) {
    WriteCode(prefix_);
    WriteCode(kClearCode);
    InitTree_enc();
    next_code_ = kFirstFree;
    width_ = 9;
    first_code_ = 1;
  }
  return 0;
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
  if (!input_) return -2;
  if (!output_) return -3;
  if (!table_ || !string_) return -1;
  if (detect_) {
    if (!Gather(2)) {
      state_ = kWaitingForInput;
      return 1;
    }
    // A clear code written least significant bit first starts 0x00 0x01.
    const bool aldus = carry_[carry_position_] == 0x00 && carry_[carry_position_ + 1] == 0x01;
    SetAldusType(aldus);
    if (aldus) early_change_ = 0;
    detect_ = 0;
  }
  if (state_ == kPartlyDelivered && !DeliverString()) return 2;
  if (!Gather(static_cast<std::uint32_t>(NeedBytesForNextCode()))) {
    state_ = kWaitingForInput;
    return 1;
  }
  state_ = kRunning;
  std::int32_t result = DecompNextCode();
  while (result == 0) {
    if (!DeliverString()) {
      state_ = kPartlyDelivered;
      return 2;
    }
    bool pending;
    result = DecodeDirect(pending);
    if (result != 0 || pending) continue;
    const auto need = static_cast<std::uint32_t>(NeedBytesForNextCode());
    if (InputLeft() < need && !Gather(need)) {
      state_ = kWaitingForInput;
      return 1;
    }
    result = DecompNextCode();
  }
  if (result == 1) return output_used_ >= output_size_ ? 5 : 3;
  return result;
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
  if (carry_position_ != carry_count_) return 0;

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
  std::int32_t result = 0;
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
      while (bit_count < width) {
        bit_buffer |= static_cast<std::uint32_t>(input[input_used++]) << bit_count;
        bit_count += 8;
      }
      code = bit_buffer & ((1u << width) - 1);
      bit_buffer >>= width;
      bit_count -= width;
    } else {
      while (bit_count < width) {
        bit_buffer = bit_buffer << 8 | input[input_used++];
        bit_count += 8;
      }
      bit_count -= width;
      code = bit_buffer >> bit_count;
      bit_buffer &= (1u << bit_count) - 1;
    }
    std::uint8_t* const dest = output + output_used;
    if (code == kEndCode) {
      string_length = 0;
      prev = dest;
      result = 1;
      break;
    }
    if (code == kClearCode) {
      next_code = kFirstFree;
      string_length = 0;
      first_code = 1;
      width = 9;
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
    // Once the table is full every further entry lands on its last slot.
    if (next_code > kTableEntries - 1) next_code = kTableEntries - 1;
    const std::uint32_t entry_length = std::min(string_length + 1, std::uint32_t{kStringBytes});
    const bool entry_exact = string_exact && string_length + 1 <= kStringBytes;
    const std::uint64_t entry_position = string_start;

    if (code < 256) {
      dest[0] = static_cast<std::uint8_t>(code);
      string_length = 1;
      string_exact = true;
    } else if (code < next_code) {
      const Entry& entry = table[code];
      const std::uint32_t length = std::clamp<std::uint32_t>(entry.word0, 1, std::uint32_t{kStringBytes});
      const bool exact = entry.exact && entry.word0 == length;
      string_length = length;
      if (exact && entry.position >= run_produced) {
        CopyString(dest, output + run_start + (entry.position - run_produced), length);
      } else if (exact && history && entry.position >= history_base && entry.position + length <= run_produced) {
        CopyString(dest, history + (entry.position - history_base), length);
      } else {
        std::uint32_t pos = length - 1;
        std::uint32_t c = code;
        while (pos > 0 && c >= 256) {
          dest[pos--] = table[c].byte;
          c = table[c].word1;
        }
        dest[pos] = c < 256 ? static_cast<std::uint8_t>(c) : table[c].byte;
      }
      string_exact = exact;
    } else {
      // The KwKwK case, or a code beyond the table taken as the next one.
      if (dest != prev) CopyString(dest, prev, string_length);
      if (code == next_code) {
        if (string_length < kStringBytes) dest[string_length++] = first_byte;
        string_exact = entry_exact;
      } else {
        code = next_code;
        string_exact = false;
      }
    }
    string_start = produced;
    produced += string_length;
    if (string_length > 0) first_byte = dest[0];
    output_used += string_length;
    prev = dest;
    if (first_code) {
      first_code = 0;
      previous_code = code;
      continue;
    }
    table[next_code] = {entry_length, previous_code, first_byte, entry_exact, entry_position};
    ++next_code;
    width = std::min(WidthAt(next_code + early, width), kWidestCode);
    previous_code = code;
  }
  flush();
  store();
  if (prev != string_) std::memcpy(string_, prev, string_length);
  return result;
}

std::int32_t LZWControl::Compress() {
  if (!input_) return -2;
  if (!output_) return -3;
  if (state_ == kEndWritten) return DeliverCodeBytes() ? 6 : 8;
  if (!DeliverCodeBytes()) return 2;
  if (InputLeft() == 0 && !finish_) return 1;
  for (;;) {
    if (CompressNextChar() == 7) state_ = kEndWritten;
    if (!DeliverCodeBytes()) return finish_ ? 8 : 2;
    if (InputLeft() == 0 && !finish_) return 1;
    if (finish_) return 6;
  }
}
