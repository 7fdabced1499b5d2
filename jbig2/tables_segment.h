// Tables segments (type 53, T.88 7.4.13): a user-supplied code table that
// dictionaries and text regions select by referring to the segment.
#pragma once

#include "jbig2/huffman_table.h"
#include "jbig2/segment.h"

// The most lines a tables segment may define (its range lines aside).
inline constexpr std::uint32_t kJbig2MaxTableLines = 1024;

class Jbig2TablesSegment : public Jbig2Segment {
 public:
  int Decode(Jbig2Page* page) override;
  // The table once decoded; null when it failed or was not decoded.
  const Jbig2HuffmanTable* Table() const { return built_ ? &table_ : nullptr; }

 private:
  Jbig2HuffmanTable table_;
  bool built_ = false;
};

// The n-th (0-based) tables segment among the referred-to segments of
// `segment`, in referred-to order; null when there is none.
const Jbig2HuffmanTable* Jbig2UserTable(const Jbig2Segment& segment, unsigned n);

// A table by its selection: standard table B.(choices[selection] + 1), or
// for kUserTable the next user table (the counter counts the requests).
// Null for a reserved selection or a missing table.
inline constexpr int kJbig2UserTable = -2;
inline constexpr int kJbig2ReservedTable = -1;
const Jbig2HuffmanTable* Jbig2SelectTable(const Jbig2Segment& segment, int choice, unsigned& user_requests);
