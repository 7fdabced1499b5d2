// QKIO: the abstract byte stream every filter reads and writes.
//
// Positions, sizes and results are signed 64-bit. A negative result is a
// failure whose upper 32 bits are a QKRESULT (see result.h). A Read that
// cannot deliver its whole count fails with pdfcodecs::platform::rc::kEndOfData and the
// number of bytes still available in the lower half, and consumes nothing.
//
// The virtual functions are declared in the runtime's slot order; the
// Reserved* slots exist only to keep that order and are never called by the
// codec library.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/platform/memory.h"
#include "pdfcodecs/platform/platform_export.h"
#include "pdfcodecs/platform/result.h"

class PDFC_PLATFORM_API QKIO : public MKAllocated {
 public:
  QKIO() = default;
  QKIO(const QKIO&) = delete;
  QKIO& operator=(const QKIO&) = delete;

  virtual ~QKIO();                                                      // slot 0
  virtual std::int64_t GetPos() = 0;                                    // slot 1
  virtual std::int64_t Reserved2();                                     // slot 2
  virtual std::int64_t GetSize() = 0;                                   // slot 3
  virtual std::int64_t Reserved4();                                     // slot 4
  // mode 0 = absolute position; the only mode the library uses.
  virtual std::int64_t Seek(std::int32_t mode, std::int64_t position) = 0;  // slot 5
  virtual std::int64_t Read(void* buffer, std::uint32_t count) = 0;     // slot 6
  virtual std::int64_t Write(const void* buffer, std::uint32_t count) = 0;  // slot 7
  // Direct access to the stream's own bytes at offset; null with the failure
  // in *result when the stream cannot give them.
  virtual std::uint8_t* GetDataAt(std::int32_t reserved, std::int64_t offset, std::uint32_t count,
                                  std::int64_t* result);                // slot 8
  virtual std::int64_t Reserved9();                                     // slot 9
  virtual std::int64_t Reserved10();                                    // slot 10
  virtual std::int64_t Reserved11();                                    // slot 11
  virtual std::int64_t SetSize(std::int64_t size);                      // slot 12
  virtual std::int64_t Collapse();                                      // slot 13
  virtual std::int64_t Reserved14();                                    // slot 14
  virtual std::int64_t Reserved15();                                    // slot 15
  // Block length for GetDataAt; 0 = no direct access.
  virtual std::uint32_t GetBlockSize();                                 // slot 16
};
