// Fill_FormatParameters flattens a list of typed parameter descriptors, with
// everything they point to (names, value arrays, nested lists), into one
// caller block whose pointers point into the block itself.
//
// Pointer-sized fields take the native pointer width. Payloads are packed
// without padding, in list order, so their pointers may be unaligned: read
// multi-byte values from the block with memcpy.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"

// Element types:
//   1, 11  1 byte          2  char16_t* string       3  2 bytes
//   4      4 bytes         5  8 bytes
//   6      8 bytes; current points at a separate 4-byte default value
//   7      16 bytes; current points at a separate 8-byte default value
//   8      FormatValueString    9  FormatValueList    10  FormatValueListString
struct FormatParameter {
  std::uint32_t id;
  std::uint32_t count;       // elements in data
  std::int32_t type;         // 1..11; other values carry no payload
  void* current;             // into data, or at the default value (6, 7); may be null
  void* data;                // element array; null: no payload
  const char16_t* name;      // zero-terminated; may be null
};

struct FormatValueString {
  std::uint32_t value;
  const char16_t* text;
};

struct FormatValueList {
  std::uint32_t value;
  std::uint32_t count;
  FormatParameter* list;
};

struct FormatValueListString {
  std::uint32_t value;
  std::uint32_t count;
  FormatParameter* list;
  const char16_t* text;
};

// The flattened block: the count, the records, then every payload. Nested
// lists inside it have no count word.
struct FormatParameterList {
  std::uint32_t count;
  FormatParameter parameters[1];
};

// Deepest nesting of lists accepted: the top list is level 0.
inline constexpr std::uint32_t kFormatParameterMaxDepth = 32;

// Returns the bytes the flattened list needs, and fills block when it is not
// null and block_size is at least that; otherwise writes nothing. The size
// of a nested list includes a count word its flattened form does not have,
// so the block may end with unused bytes. A list needing more than
// 0x7FFFFFFF bytes, or nesting lists deeper than kFormatParameterMaxDepth
// (a list that contains itself, for one), fails with 0x82050001 (negative)
// and writes nothing.
PDFCODECS_API std::int32_t Fill_FormatParameters(FormatParameterList* block, const FormatParameter* list,
                                                 std::uint32_t count, std::uint32_t block_size);
