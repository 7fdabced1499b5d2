// DSizedMemoryBlock: a growable in-memory QKIO with direct access to its
// bytes. Writing past the end grows it; seeking past the end and writing
// fills the gap with zeros.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/platform/qkio.h"

class PDFC_PLATFORM_API DSizedMemoryBlock : public QKIO {
 public:
  DSizedMemoryBlock() = default;
  ~DSizedMemoryBlock() override;

  // Prepares an empty block with room for `capacity` bytes. mode is reserved
  // (0). Returns 0 or a failure result; may be called again to start over.
  std::int64_t Create(std::int32_t mode, std::uint32_t capacity);

  // The bytes written so far (null before anything was allocated).
  std::uint8_t* GetDataPtr() { return data_; }
  const std::uint8_t* GetDataPtr() const { return data_; }

  std::int64_t GetPos() override { return static_cast<std::int64_t>(pos_); }
  std::int64_t GetSize() override { return static_cast<std::int64_t>(size_); }
  std::int64_t Seek(std::int32_t mode, std::int64_t position) override;
  std::int64_t Read(void* buffer, std::uint32_t count) override;
  std::int64_t Write(const void* buffer, std::uint32_t count) override;
  std::uint8_t* GetDataAt(std::int32_t reserved, std::int64_t offset, std::uint32_t count,
                          std::int64_t* result) override;
  std::int64_t SetSize(std::int64_t size) override;
  // Gives back the capacity beyond the current size.
  std::int64_t Collapse() override;
  std::uint32_t GetBlockSize() override { return kDirectBlock; }

 private:
  static constexpr std::uint32_t kDirectBlock = 65536;
  PDFC_PLATFORM_LOCAL bool Reserve(std::size_t needed);

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t pos_ = 0;
};
