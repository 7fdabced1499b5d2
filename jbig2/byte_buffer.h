// Jbig2ByteBuffer: a growable byte array in runtime memory. Growth rule -2
// (the one this codec uses): a new capacity of 1.5 x the old, at least
// 8192, or the needed size rounded up to 4096 if that is still short; a
// positive rule g rounds the needed size up to a multiple of g. When the
// memory cannot grow, the write that needed the room is skipped.
#pragma once

#include <cstddef>
#include <cstdint>

class Jbig2ByteBuffer {
 public:
  explicit Jbig2ByteBuffer(std::int32_t growth = -2) : growth_(growth) {}
  ~Jbig2ByteBuffer();
  Jbig2ByteBuffer(const Jbig2ByteBuffer&) = delete;
  Jbig2ByteBuffer& operator=(const Jbig2ByteBuffer&) = delete;

  bool Reserve(std::size_t needed);
  // Exactly this capacity when it is more than the current one (a segment
  // whose whole data is at hand needs no room to grow).
  bool ReserveExactly(std::size_t capacity);
  // Gives back the room beyond the size (after a Truncate of a large block).
  void ShrinkToFit();
  bool Append(const std::uint8_t* bytes, std::size_t count);  // false: skipped
  bool AppendByte(std::uint8_t byte) { return Append(&byte, 1); }
  bool AppendBE16(std::uint16_t value);
  bool AppendBE32(std::uint32_t value);
  void Truncate(std::size_t size) {
    if (size < size_) size_ = size;
  }
  void Release();  // frees the bytes; size and capacity become 0

  std::uint8_t* Data() { return data_; }
  const std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  std::size_t Capacity() const { return capacity_; }
  // Some append was skipped for want of memory: the bytes are incomplete
  // (an encoder must not hand them out as a whole stream).
  bool Failed() const { return failed_; }

 private:
  std::size_t GrownCapacity(std::size_t needed) const;
  bool Resize(std::size_t capacity);

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::int32_t growth_;
  bool failed_ = false;
};
