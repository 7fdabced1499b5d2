// Binary code trees for reading T.4/T.6 codes one bit at a time, so that a
// code may be interrupted at any bit and resumed from the node reached.
#pragma once

#include <cstdint>

namespace pdfcodecs::fax {

struct CodeTreeNode {
  std::int32_t value;      // kInnerNode, or the leaf's value
  std::uint16_t next[2];   // child for bit 0 and bit 1; 0 = dead end
};

inline constexpr std::int32_t kInnerNode = 0x7FFFFFFF;

// The first kLookupBits bits of a code, looked up at once from the root: the
// leaf's value and its length, or length 0 when the walk from the root does
// not end at a leaf within those bits (longer codes, dead ends, EOLs).
inline constexpr int kLookupBits = 11;
struct CodeLookup {
  std::int32_t value;
  std::uint8_t length;
};

enum class CodeTreeKind : std::uint8_t { kWhite = 0, kBlack = 1, kMode = 2 };

// The read-only tree of one kind; node 0 is the root. Built once, on first
// use, and shared by every codec.
const CodeTreeNode* CodeTree(CodeTreeKind kind);
// Its table of 2^kLookupBits entries, built from the tree.
const CodeLookup* CodeLookupTable(CodeTreeKind kind);

}  // namespace pdfcodecs::fax
