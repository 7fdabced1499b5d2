#include "jbig2/symbol_dict_writer.h"

#include <cstring>

#include "jbig2/arith_coder.h"
#include "jbig2/generic_region.h"
#include "jbig2/int_encoder.h"
#include "pdfcodecs/platform/memory.h"

int WriteSymbolDictionaryData(Jbig2ByteBuffer& out, const std::vector<std::unique_ptr<DJBig2Image>>& symbols) {
  Jbig2GenericParams params;
  SetNominalAt(params);
  const auto count = static_cast<std::uint32_t>(symbols.size());
  out.AppendBE16(0);  // arithmetic, template 0, no refinement, contexts neither used nor kept
  out.Append(reinterpret_cast<const std::uint8_t*>(params.at), sizeof params.at);
  out.AppendBE32(count);  // exported
  out.AppendBE32(count);  // new
  const std::size_t context_size = GenericContextSize(0);
  auto* contexts = static_cast<std::uint8_t*>(MKallocI(context_size, 0xFF));
  if (!contexts) return -1;
  std::memset(contexts, 0, context_size);
  Jbig2ArithCoder coder;
  coder.InitEncoder(&out);
  {
    Jbig2IntEncoder iadh(coder), iadw(coder), iaex(coder);
    std::uint32_t class_height = 0, previous_width = 0;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      const DJBig2Image& symbol = *symbols[i];
      if (i == 0 || symbol.height != class_height) {
        if (i != 0) iadw.EncodeOob();  // ends the previous height class
        iadh.Encode(static_cast<std::int32_t>(symbol.height - class_height));
        class_height = symbol.height;
        previous_width = 0;
      }
      iadw.Encode(static_cast<std::int32_t>(symbol.width - previous_width));
      previous_width = symbol.width;
      EncodeGenericBitmap(params, symbol, coder, contexts);
    }
    iadw.EncodeOob();
    // Export runs: none skipped, then all of them.
    iaex.Encode(0);
    iaex.Encode(static_cast<std::int32_t>(count));
  }
  coder.Flush();
  MKfree(contexts);
  return 0;
}
