#include "pdfcodecs/text/format_parameters.h"

#include <cstddef>
#include <cstring>

#include "pdfcodecs/result_codes.h"

namespace {

constexpr std::size_t kHeader = offsetof(FormatParameterList, parameters);

std::size_t StringBytes(const char16_t* s) {
  std::size_t n = 0;
  if (s) {
    while (s[n]) ++n;
  }
  return (n + 1) * sizeof(char16_t);
}

// Bytes per element of the types whose elements hold no pointers; 0 for
// the others.
std::size_t PlainElement(std::int32_t type) {
  switch (type) {
    case 1:
    case 11:
      return 1;
    case 3:
      return 2;
    case 4:
      return 4;
    case 5:
    case 6:
      return 8;
    case 7:
      return 16;
    default:
      return 0;
  }
}

// The separate default value of types 6 and 7.
std::size_t DefaultValueBytes(std::int32_t type) { return type == 6 ? 4 : type == 7 ? 8 : 0; }

template <class T>
T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void Store(void* p, const T& v) {
  std::memcpy(p, &v, sizeof v);
}

// Adds up the flattened size. It gives up, instead of wrapping or
// recursing without end, once the size passes what the 32-bit result can
// report or the lists nest deeper than kFormatParameterMaxDepth (a list
// that contains itself does both). Giving up early also bounds the work on
// lists that share nested lists many times over.
class SizeCounter {
 public:
  // Total of the list, or 0 when it cannot be flattened.
  std::uint64_t Of(const FormatParameter* list, std::uint32_t count) {
    AddList(list, count, 0);
    return failed_ ? 0 : total_;
  }

 private:
  static constexpr std::uint64_t kLimit = 0x7FFFFFFF;

  // Counts are 32-bit and element sizes small: no product wraps 64 bits.
  void Add(std::uint64_t each, std::uint64_t factor = 1) {
    total_ += each * factor;
    if (total_ > kLimit) failed_ = true;
  }

  void AddList(const FormatParameter* list, std::uint32_t count, std::uint32_t depth) {
    if (depth > kFormatParameterMaxDepth) failed_ = true;
    Add(kHeader);
    if (!list || failed_) return;
    Add(sizeof(FormatParameter), count);
    for (std::uint32_t i = 0; i < count && !failed_; ++i) AddPayload(list[i], depth);
  }

  void AddPayload(const FormatParameter& p, std::uint32_t depth) {
    if (p.name) Add(StringBytes(p.name));
    if (!p.data) return;
    const auto* data = static_cast<const unsigned char*>(p.data);
    if (std::size_t element = PlainElement(p.type)) {
      Add(element, p.count);
      if (p.current) Add(DefaultValueBytes(p.type));
      return;
    }
    for (std::uint32_t i = 0; i < p.count && !failed_; ++i) {
      switch (p.type) {
        case 2:
          Add(sizeof(char16_t*) + StringBytes(Load<const char16_t*>(data + i * sizeof(char16_t*))));
          break;
        case 8:
          Add(sizeof(FormatValueString) +
              StringBytes(Load<FormatValueString>(data + i * sizeof(FormatValueString)).text));
          break;
        case 9: {
          auto item = Load<FormatValueList>(data + i * sizeof(FormatValueList));
          Add(sizeof item);
          AddList(item.list, item.count, depth + 1);
          break;
        }
        case 10: {
          auto item = Load<FormatValueListString>(data + i * sizeof(FormatValueListString));
          Add(sizeof item + StringBytes(item.text));
          AddList(item.list, item.count, depth + 1);
          break;
        }
        default:
          return;  // no payload
      }
    }
  }

  std::uint64_t total_ = 0;
  bool failed_ = false;
};

// Appends bytes at the block's running end.
class Appender {
 public:
  explicit Appender(unsigned char* base) : base_(base) {}
  unsigned char* Append(const void* bytes, std::size_t n) {
    unsigned char* at = base_ + end_;
    if (n) std::memcpy(at, bytes, n);
    end_ += n;
    return at;
  }
  // A zero-terminated 16-bit string (an empty one for null).
  const char16_t* AppendString(const char16_t* s) {
    static const char16_t kEmpty = 0;
    return reinterpret_cast<const char16_t*>(Append(s ? s : &kEmpty, StringBytes(s)));
  }
  unsigned char* Here() const { return base_ + end_; }
  void Zeros(std::size_t n) {
    std::memset(Here(), 0, n);
    end_ += n;
  }

 private:
  unsigned char* base_;
  std::size_t end_ = 0;
};

void FillRecords(Appender& out, const FormatParameter* list, std::uint32_t count);

// Copies one parameter's payload and points its record copy at it.
void FillPayload(Appender& out, unsigned char* record_at, const FormatParameter& p) {
  FormatParameter record = p;
  if (p.name) record.name = out.AppendString(p.name);
  if (p.data) {
    const auto* data = static_cast<const unsigned char*>(p.data);
    std::size_t element = PlainElement(p.type);
    if (!element) {
      element = p.type == 2    ? sizeof(char16_t*)
                : p.type == 8  ? sizeof(FormatValueString)
                : p.type == 9  ? sizeof(FormatValueList)
                : p.type == 10 ? sizeof(FormatValueListString)
                               : 0;
    }
    if (element) {
      unsigned char* items = out.Append(data, element * p.count);
      record.data = items;
      for (std::uint32_t i = 0; p.type == 2 && i < p.count; ++i) {
        unsigned char* slot = items + i * element;
        Store(slot, out.AppendString(Load<const char16_t*>(slot)));
      }
      for (std::uint32_t i = 0; p.type == 8 && i < p.count; ++i) {
        unsigned char* slot = items + i * element;
        auto item = Load<FormatValueString>(slot);
        item.text = out.AppendString(item.text);
        Store(slot, item);
      }
      for (std::uint32_t i = 0; (p.type == 9 || p.type == 10) && i < p.count; ++i) {
        unsigned char* slot = items + i * element;
        FormatValueListString item{};
        std::memcpy(&item, slot, element);
        if (p.type == 10) item.text = out.AppendString(item.text);
        FormatParameter* source = item.list;
        item.list = nullptr;
        if (source) {
          item.list = reinterpret_cast<FormatParameter*>(out.Here());
          FillRecords(out, source, item.count);
        }
        std::memcpy(slot, &item, element);
      }
      // current: the same element of the copy, or a copy of the default
      // value after the array; type 2 keeps it as it stands.
      if (p.current && (p.type == 6 || p.type == 7)) {
        record.current = out.Append(p.current, DefaultValueBytes(p.type));
      } else if (p.current && p.type != 2) {
        record.current = items + (static_cast<const unsigned char*>(p.current) - data);
      }
    }
  }
  Store(record_at, record);
}

void FillRecords(Appender& out, const FormatParameter* list, std::uint32_t count) {
  unsigned char* records = out.Append(list, sizeof(FormatParameter) * count);
  for (std::uint32_t i = 0; i < count; ++i) FillPayload(out, records + i * sizeof(FormatParameter), list[i]);
}

}  // namespace

std::int32_t Fill_FormatParameters(FormatParameterList* block, const FormatParameter* list, std::uint32_t count,
                                   std::uint32_t block_size) {
  const std::uint64_t size = SizeCounter().Of(list, list ? count : 0);
  if (size == 0) return pdfcodecs::rc::kInvalidArgument;
  if (block && block_size >= size) {
    Appender out(reinterpret_cast<unsigned char*>(block));
    const std::uint32_t stored = list ? count : 0;
    out.Append(&stored, sizeof stored);
    out.Zeros(kHeader - sizeof stored);  // alignment of the records
    if (list) FillRecords(out, list, count);
  }
  return static_cast<std::int32_t>(size);
}
