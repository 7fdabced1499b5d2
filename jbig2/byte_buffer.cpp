/*
 * Grows, shrinks and appends to a byte block held in runtime memory. Append asks Reserve for room;
 * Reserve takes a size from GrownCapacity and Resize moves the block there, and when that fails
 * the append is dropped and the buffer is marked failed.
 */
#include "jbig2/byte_buffer.h"

#include <cstring>

#include "pdfcodecs/platform/memory.h"

Jbig2ByteBuffer::~Jbig2ByteBuffer() { Release(); }

void Jbig2ByteBuffer::Release() {
  MKfree(data_);
  data_ = nullptr;
  size_ = capacity_ = 0;
}

std::size_t Jbig2ByteBuffer::GrownCapacity(std::size_t needed) const {
  auto round_up = [](std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; };
  // A positive growth rule rounds the need up to its multiple: a rule of 100 and a need of 250
  // give 300.
  if (growth_ > 0) return round_up(needed, static_cast<std::size_t>(growth_));
  std::size_t grown = capacity_ + capacity_ / 2;
  if (grown < 2 * 4096) grown = 2 * 4096;
  // From a capacity of 10000 the rule gives 15000; if 20000 are needed, that is short, so 20000
  // rounds up to 20480.
  return grown >= needed ? grown : round_up(needed, 4096);
}

bool Jbig2ByteBuffer::Reserve(std::size_t needed) {
  return needed <= capacity_ || Resize(GrownCapacity(needed));
}

bool Jbig2ByteBuffer::ReserveExactly(std::size_t capacity) { return capacity <= capacity_ || Resize(capacity); }

void Jbig2ByteBuffer::ShrinkToFit() {
  if (size_ == 0) {
    Release();
  } else if (size_ < capacity_) {
    Resize(size_);  // a failed shrink keeps the larger block
  }
}

bool Jbig2ByteBuffer::Resize(std::size_t capacity) {
  auto* grown = static_cast<std::uint8_t*>(MKreallocI(data_, capacity, 0xFF));
  if (!grown) {
    // Some allocators fail a resize but can still give a fresh block.
    grown = static_cast<std::uint8_t*>(MKallocI(capacity, 0xFF));
    if (!grown) return false;
    // Only the size_ bytes in use are copied into the fresh block.
    if (size_) std::memcpy(grown, data_, size_);
    MKfree(data_);
  }
  data_ = grown;
  capacity_ = capacity;
  return true;
}

bool Jbig2ByteBuffer::Append(const std::uint8_t* bytes, std::size_t count) {
  if (count == 0) return true;
  // The first test keeps size_ + count from wrapping around.
  if (count > SIZE_MAX - size_ || !Reserve(size_ + count)) {
    failed_ = true;
    return false;
  }
  std::memcpy(data_ + size_, bytes, count);
  size_ += count;
  return true;
}

bool Jbig2ByteBuffer::AppendBE16(std::uint16_t value) {
  // High byte first.
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  return Append(bytes, 2);
}

bool Jbig2ByteBuffer::AppendBE32(std::uint32_t value) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                 static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  return Append(bytes, 4);
}
