// The data of a symbol dictionary segment (type 0) for a list of symbol
// bitmaps: arithmetic coding, template 0 with the nominal AT pixels, no
// refinement, every symbol new and exported.
#pragma once

#include <memory>
#include <vector>

#include "jbig2/byte_buffer.h"
#include "pdfcodecs/jbig2/jbig2_image.h"

// The symbols must be sorted by height (then width): a height class is a
// run of equal heights. 0, or -1 when memory runs out.
int WriteSymbolDictionaryData(Jbig2ByteBuffer& out, const std::vector<std::unique_ptr<DJBig2Image>>& symbols);
