// QKMemoryReader: a read-only QKIO over bytes the caller keeps alive.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/platform/qkio.h"

class PDFC_PLATFORM_API QKMemoryReader : public QKIO {
 public:
  QKMemoryReader(const void* data, std::size_t size);

  std::int64_t GetPos() override { return static_cast<std::int64_t>(pos_); }
  std::int64_t GetSize() override { return static_cast<std::int64_t>(size_); }
  std::int64_t Seek(std::int32_t mode, std::int64_t position) override;
  std::int64_t Read(void* buffer, std::uint32_t count) override;
  // Always fails: the bytes belong to the caller.
  std::int64_t Write(const void* buffer, std::uint32_t count) override;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::uint64_t pos_ = 0;
};
