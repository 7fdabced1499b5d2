/*
 * Encodes a symbol dictionary's data. It writes the 2-byte flags, the template-0 AT bytes and the
 * exported and new counts, then one arithmetic stream. In that stream each height class gives a
 * height delta, each symbol in it a width delta and its generic bitmap, and an OOB closes the
 * class. The stream ends with the export runs, then the coder is flushed.
 */
#include "jbig2/symbol_dict_writer.h"

#include "jbig2/arith_coder.h"
#include "jbig2/context_array.h"
#include "jbig2/generic_region.h"
#include "jbig2/int_encoder.h"
#include "jbig2/segment_writer.h"

int WriteSymbolDictionaryData(Jbig2ByteBuffer& out, const std::vector<std::unique_ptr<DJBig2Image>>& symbols) {
  Jbig2GenericParams params;
  SetNominalAt(params);
  const auto count = static_cast<std::uint32_t>(symbols.size());
  out.AppendBE16(0);  // arithmetic, template 0, no refinement, contexts neither used nor kept
  AppendNominalAtBytes(out);
  out.AppendBE32(count);  // exported
  out.AppendBE32(count);  // new
  // One context array serves every symbol's bitmap; it is never reset between symbols, matching a
  // decoder that keeps its generic contexts across the dictionary.
  Jbig2ContextArray contexts(GenericContextSize(0));
  if (!contexts.Bytes()) return -1;
  Jbig2ArithCoder coder;
  coder.InitEncoder(&out);
  {
    Jbig2IntEncoder iadh(coder), iadw(coder), iaex(coder);
    std::uint32_t class_height = 0, previous_width = 0;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      const DJBig2Image& symbol = *symbols[i];
      // A new class starts at the first symbol and at each change of height, which is why the
      // symbols must be sorted by height.
      if (i == 0 || symbol.height != class_height) {
        if (i != 0) iadw.EncodeOob();  // ends the previous height class
        // Heights are coded relative to the previous class; for example, heights 5 then 8 are
        // coded as 5 and then 3.
        iadh.Encode(static_cast<std::int32_t>(symbol.height - class_height));
        class_height = symbol.height;
        previous_width = 0;
      }
      // Widths are coded relative to the previous symbol in the class, starting from 0: widths 4
      // then 6 are coded as 4 and 2.
      iadw.Encode(static_cast<std::int32_t>(symbol.width - previous_width));
      previous_width = symbol.width;
      if (EncodeGenericArith(params, symbol, coder, contexts.Bytes()) < 0) return -1;
    }
    // Closes the last height class.
    iadw.EncodeOob();
    // Export runs: none skipped, then all of them.
    iaex.Encode(0);
    iaex.Encode(static_cast<std::int32_t>(count));
  }
  coder.Flush();
  return 0;
}
