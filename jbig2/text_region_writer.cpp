/*
 * Writes a text region's data: region info covering the page, the flags and the instance count,
 * then the arithmetic-coded instance fields. An instance whose top differs from the previous one
 * opens a new strip, ending the old strip with OOB and coding the T delta and the FIRSTS delta. An
 * instance on the same top is coded as an S gap from the previous instance's right edge. strip_t,
 * first_s and cur_s follow the decoder's STRIPT, FIRSTS and CURS for one strip and SBDSOFFSET 0.
 */
#include "jbig2/text_region_writer.h"

#include <memory>

#include "jbig2/arith_coder.h"
#include "jbig2/int_coder.h"
#include "jbig2/int_encoder.h"
#include "jbig2/jbig2_new.h"
#include "jbig2/segment_writer.h"

namespace {

constexpr std::uint16_t kRefCornerTopLeft = 1 << 4;
constexpr std::uint16_t kCombineAnd = 1 << 7;  // SBCOMBOP 1
constexpr std::uint16_t kDefaultBlack = 1 << 9;  // SBDEFPIXEL 1

struct TextCoders {
  explicit TextCoders(Jbig2ArithCoder& coder, unsigned code_length)
      : iadt(coder), iafs(coder), iads(coder), iaid(coder, code_length) {}
  Jbig2IntEncoder iadt, iafs, iads;
  Jbig2IdEncoder iaid;
};

}  // namespace

int WriteTextRegionData(Jbig2ByteBuffer& out, const Jbig2TextRegionPage& page,
                        const std::vector<Jbig2Instance>& instances, const std::vector<std::uint32_t>& symbol_widths) {
  AppendRegionInfo(out, page.width, page.height, 0, 0);
  // The remaining flag bits stay zero: arithmetic coding, no refinement, one strip, offset 0.
  std::uint16_t flags = kRefCornerTopLeft;
  if (page.inverted) flags |= kCombineAnd | kDefaultBlack;
  out.AppendBE16(flags);
  out.AppendBE32(static_cast<std::uint32_t>(instances.size()));
  Jbig2ArithCoder coder;
  coder.InitEncoder(&out);
  std::unique_ptr<TextCoders> c(
      Jbig2New<TextCoders>(coder, Jbig2CodeLength(symbol_widths.size())));
  if (!c) return -1;
  std::int64_t strip_t = 0, first_s = 0, cur_s = 0;
  for (std::size_t i = 0; i < instances.size(); ++i) {
    const Jbig2Instance& instance = instances[i];
    const std::int64_t x = instance.x, y = instance.y;
    bool new_strip = true;
    if (i == 0) {
      // The decoder negates the first value, then adds the strip's DT.
      c->iadt.Encode(static_cast<std::int32_t>(y));
      // For example, top 7: the decoder sets STRIPT to -7 and then adds 14, giving 7.
      c->iadt.Encode(static_cast<std::int32_t>(2 * y));
    } else if (y != strip_t) {
      c->iads.EncodeOob();  // ends the strip
      c->iadt.Encode(static_cast<std::int32_t>(y - strip_t));
    } else {
      new_strip = false;
      // For example, the previous x 10 with width 5 leaves cur_s at 14, so the next x 20 is coded
      // as 6.
      c->iads.Encode(static_cast<std::int32_t>(x - cur_s));
    }
    strip_t = y;
    if (new_strip) {
      // The first instance of a strip is placed from FIRSTS.
      c->iafs.Encode(static_cast<std::int32_t>(x - first_s));
      first_s = x;
    }
    cur_s = x;
    c->iaid.Encode(instance.symbol);
    // This mirrors the decoder's top-left advance of width minus one after placement.
    cur_s += static_cast<std::int64_t>(symbol_widths[instance.symbol]) - 1;
  }
  // Closes the last strip.
  c->iads.EncodeOob();
  coder.Flush();
  return 0;
}
