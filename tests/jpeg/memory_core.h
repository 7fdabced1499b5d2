// A JPEG_Core whose hooks work on memory: compressed input handed out in
// pieces of a chosen size, decoded rows and encoded bytes collected.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "pdfcodecs/jpeg/jpeg_core.h"

namespace jpegtest {

// Stands in for the JPEG hooks with vectors: one input vector with a shared read position feeds
// both DecoderFillData and EncoderGetData, and all output goes to public vectors for tests to
// inspect.
class MemoryCore : public JPEG_Core {
 public:
  // The default piece of 0xFFFFFFFF sets no limit, so each fill is bounded only by capacity and
  // the bytes left.
  explicit MemoryCore(std::vector<std::uint8_t> input = {}, std::uint32_t piece = 0xFFFFFFFFu)
      : input_(std::move(input)), piece_(piece) {}

  std::uint32_t DecoderFillData(unsigned char* buffer, std::uint32_t capacity) override {
    // Three-way minimum: with 10 bytes left, capacity 4096 and piece 3, the call copies 3 bytes;
    // once the input is used up it returns 0.
    const std::size_t n = std::min<std::size_t>({capacity, piece_, input_.size() - pos_});
    if (n) std::memcpy(buffer, input_.data() + pos_, n);
    pos_ += n;
    return static_cast<std::uint32_t>(n);
  }
  void DecoderGetData(unsigned char* row, std::uint32_t count) override {
    output.insert(output.end(), row, row + count);
    row_lengths.push_back(count);
  }
  void EncoderWriteData(unsigned char* data, std::uint32_t count) override {
    output.insert(output.end(), data, data + count);
    write_sizes.push_back(count);
  }
  void EncoderGetData(unsigned char* row, std::uint32_t count) override {
    const std::size_t n = std::min<std::size_t>(count, input_.size() - pos_);
    // When fewer bytes remain than count, only those are copied and the rest of row keeps its old
    // contents.
    std::memcpy(row, input_.data() + pos_, n);
    pos_ += n;
  }

  // New input goes after the current position, so a fill that returned 0 can go on with the added
  // bytes.
  void Append(const std::vector<std::uint8_t>& more) { input_.insert(input_.end(), more.begin(), more.end()); }

  // output receives both decoded rows and encoded bytes; row_lengths and write_sizes record the
  // size of each call.
  std::vector<std::uint8_t> output;
  std::vector<std::uint32_t> row_lengths;
  std::vector<std::uint32_t> write_sizes;

 private:
  std::vector<std::uint8_t> input_;
  std::size_t pos_ = 0;
  std::uint32_t piece_;
};

}  // namespace jpegtest
