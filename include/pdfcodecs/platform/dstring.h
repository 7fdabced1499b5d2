// DString: a small owned byte string in runtime memory.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstddef>

#include "pdfcodecs/platform/memory.h"
#include "pdfcodecs/platform/platform_export.h"
#include "pdfcodecs/platform/result.h"

class PDFC_PLATFORM_API DString : public MKAllocated {
 public:
  DString() = default;
  DString(const DString& other);
  DString& operator=(const DString& other);
  ~DString();

  // Replaces the contents; n < 0 means the text's length. Returns 0 or the
  // out-of-memory code, leaving the old contents on failure.
  QKRESULT Assign(const char* text, long n = -1);
  QKRESULT Append(const char* text, long n = -1);
  void Clear();

  const char* c_str() const { return data_ ? data_ : ""; }
  std::size_t Length() const { return length_; }
  bool IsEmpty() const { return length_ == 0; }

 private:
  char* data_ = nullptr;
  std::size_t length_ = 0;
};
