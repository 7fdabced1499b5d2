// The JFIF decoder's input: the caller's current buffer, read in place, and
// a carry-over block that keeps the unread tail of a buffer when the caller
// must hand the next one (a structure or an MCU that straddles the two).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pdfcodecs::jfif {

inline constexpr std::uint32_t kContinueStream = 0xFFFFFFFF;

class InputReader {
 public:
  InputReader() = default;
  InputReader(const InputReader& other);
  InputReader& operator=(const InputReader& other);
  ~InputReader();

  // Takes the next buffer. position is the stream offset of its first byte,
  // or kContinueStream. With a skip pending and a position given, a buffer
  // that does not hold the resume position is ignored. False when out of
  // memory.
  bool SetBuffer(const std::uint8_t* data, std::uint32_t size, std::uint32_t position);
  // Keeps the unread bytes so that the caller's buffer is no longer used.
  // False when out of memory.
  bool Suspend();
  void Clear();

  const std::uint8_t* Data() const { return span_ + pos_; }
  std::size_t Available() const { return size_ - pos_; }
  void Advance(std::size_t n) { pos_ += n; }
  // Consumes up to n bytes; the rest is skipped from later buffers.
  void Skip(std::uint32_t n);
  bool SkipPending() const { return skip_ != 0; }
  // Stream position of the next unread byte.
  std::uint32_t Position() const { return static_cast<std::uint32_t>(base_ + pos_); }

 private:
  bool Append(const std::uint8_t* data, std::size_t size);

  const std::uint8_t* span_ = nullptr;  // the caller's buffer or carry_
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  std::uint8_t* carry_ = nullptr;
  std::size_t carry_capacity_ = 0;
  std::uint32_t base_ = 0;  // stream position of span_[0]
  std::uint32_t skip_ = 0;  // bytes still to drop from later buffers
};

}  // namespace pdfcodecs::jfif
