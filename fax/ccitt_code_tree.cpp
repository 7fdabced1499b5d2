#include "fax/ccitt_code_tree.h"

#include <array>
#include <cassert>

#include "fax/ccitt_codes.h"

namespace pdfcodecs::fax {
namespace {

// The white tree, the largest, needs about 220 nodes.
constexpr int kMaxNodes = 320;

class TreeBuilder {
 public:
  TreeBuilder() { NewNode(); }

  void Add(const T4Code& code) {
    std::uint16_t node = 0;
    for (int i = code.length - 1; i >= 0; --i) {
      const int bit = (code.bits >> i) & 1;
      if (i == 0) {
        assert(nodes_[node].next[bit] == 0);
        nodes_[node].next[bit] = NewNode(code.value);
      } else {
        if (nodes_[node].next[bit] == 0) nodes_[node].next[bit] = NewNode();
        node = nodes_[node].next[bit];
      }
    }
  }

  // EOL: eleven or more 0 bits and a 1; the node after eleven zeros loops
  // on further zeros, so fill bits ahead of an EOL are absorbed.
  void AddEol() {
    std::uint16_t node = 0;
    for (int i = 0; i < 11; ++i) {
      if (nodes_[node].next[0] == 0) nodes_[node].next[0] = NewNode();
      node = nodes_[node].next[0];
    }
    nodes_[node].next[0] = node;
    nodes_[node].next[1] = NewNode(kEolValue);
  }

  const CodeTreeNode* Nodes() const { return nodes_.data(); }

  // Walks the tree for every kLookupBits-bit pattern.
  void BuildLookup() {
    for (std::uint32_t pattern = 0; pattern < lookup_.size(); ++pattern) {
      CodeLookup entry{0, 0};
      std::uint16_t node = 0;
      for (int i = 0; i < kLookupBits; ++i) {
        const int bit = (pattern >> (kLookupBits - 1 - i)) & 1;
        node = nodes_[node].next[bit];
        if (node == 0) break;  // dead end: the bit-wise walk handles it
        if (nodes_[node].value != kInnerNode) {
          if (nodes_[node].value >= 0) entry = CodeLookup{nodes_[node].value, static_cast<std::uint8_t>(i + 1)};
          break;
        }
      }
      lookup_[pattern] = entry;
    }
  }
  const CodeLookup* Lookup() const { return lookup_.data(); }

 private:
  std::uint16_t NewNode(std::int32_t value = kInnerNode) {
    assert(count_ < kMaxNodes);
    nodes_[count_] = CodeTreeNode{value, {0, 0}};
    return static_cast<std::uint16_t>(count_++);
  }
  std::array<CodeTreeNode, kMaxNodes> nodes_{};
  std::array<CodeLookup, 1u << kLookupBits> lookup_{};
  int count_ = 0;
};

TreeBuilder BuildRunTree(const RunCodeTable& codes) {
  TreeBuilder tree;
  for (int i = 0; i < kEolIndex; ++i) tree.Add(codes[i]);
  tree.AddEol();
  tree.BuildLookup();
  return tree;
}

TreeBuilder BuildModeTree() {
  TreeBuilder tree;
  for (const T4Code& code : kModeCodes) tree.Add(code);
  tree.Add(T4Code{11, 1, kShortEolValue});
  tree.AddEol();
  // The uncompressed-mode extension 0000001xxx is not supported: its prefix
  // stays a dead end.
  tree.BuildLookup();
  return tree;
}

const TreeBuilder& Tree(CodeTreeKind kind) {
  static const TreeBuilder white = BuildRunTree(kWhiteCodes);
  static const TreeBuilder black = BuildRunTree(kBlackCodes);
  static const TreeBuilder mode = BuildModeTree();
  switch (kind) {
    case CodeTreeKind::kWhite: return white;
    case CodeTreeKind::kBlack: return black;
    case CodeTreeKind::kMode: break;
  }
  return mode;
}

}  // namespace

const CodeTreeNode* CodeTree(CodeTreeKind kind) { return Tree(kind).Nodes(); }
const CodeLookup* CodeLookupTable(CodeTreeKind kind) { return Tree(kind).Lookup(); }

}  // namespace pdfcodecs::fax
