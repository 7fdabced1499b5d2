// The text region decoding procedure (T.88 6.4): symbol instances placed
// strip by strip into a region bitmap, arithmetic or Huffman coded,
// optionally refined. Text region segments run it once; a symbol
// dictionary with aggregation runs it per symbol with its own coders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jbig2/arith_coder.h"
#include "jbig2/huffman_table.h"
#include "jbig2/int_coder.h"
#include "pdfcodecs/jbig2/jbig2_image.h"

// Reference corners.
enum Jbig2RefCorner : unsigned {
  kJbig2CornerBottomLeft = 0,
  kJbig2CornerTopLeft = 1,
  kJbig2CornerBottomRight = 2,
  kJbig2CornerTopRight = 3,
};

struct Jbig2TextParams {
  bool huffman = false;
  bool refine = false;
  unsigned log_strips = 0;
  unsigned ref_corner = kJbig2CornerTopLeft;
  bool transposed = false;
  std::int32_t combination_operator = 0;
  std::int32_t ds_offset = 0;
  std::uint8_t r_template = 0;
  std::int8_t r_at[4] = {-1, -1, -1, -1};
  std::uint32_t instances = 0;
  const DJBig2Image* const* symbols = nullptr;
  std::uint32_t symbol_count = 0;
};

// The decoding state the procedure runs on. Arithmetic: the coder and the
// integer decoders (a dictionary keeps them across its symbols).
// Huffman: the reader, the tables and the symbol ID table (null: IDs are
// fixed-length codes of id_code_length bits). Refinement contexts are the
// caller's, sized for the refinement template.
struct Jbig2TextCoding {
  Jbig2ArithCoder* coder = nullptr;
  Jbig2IntCoder iadt, iafs, iads, iait, iari, iardw, iardh, iardx, iardy;
  Jbig2IdCoder iaid;

  Jbig2HuffmanReader* reader = nullptr;
  const Jbig2HuffmanTable *fs = nullptr, *ds = nullptr, *dt = nullptr;
  const Jbig2HuffmanTable *rdw = nullptr, *rdh = nullptr, *rdx = nullptr, *rdy = nullptr, *rsize = nullptr;
  const Jbig2HuffmanTable* symbol_ids = nullptr;
  unsigned id_code_length = 0;

  std::uint8_t* refinement_contexts = nullptr;

  // Pixels the instances may still draw or refine: instances may overlap
  // freely, so their count alone does not bound the work. Real regions
  // draw about their own area once.
  std::uint64_t pixel_budget = 4 * kJbig2MaxPixels;

  // Binds the integer decoders to coder.
  void BindArith(Jbig2ArithCoder* arith);
};

// Decodes the instances into region (allocated and filled with the default
// pixel by the caller); 0, or -1 for a symbol ID out of range, a refined
// size below 1, a used-up stream or an allocation failure.
int DecodeTextRegion(const Jbig2TextParams& params, Jbig2TextCoding& coding, DJBig2Image& region);

// One refinement in Huffman-coded data: BMSIZE from the rsize table, the
// reader aligned, the refinement arithmetic-decoded from the next BMSIZE
// bytes, which are then skipped. 0 or -1.
struct Jbig2RefinementParams;
int DecodeHuffmanRefinement(Jbig2HuffmanReader& reader, const Jbig2HuffmanTable& rsize,
                            const Jbig2RefinementParams& params, std::uint8_t* contexts, DJBig2Image& target);
