// Placeholder until the shared procedures land.
#include "jbig2/refinement.h"

// Template 0 gets 8192 context bytes, any other template 1024; both cases are read from the single
// flag bit.
std::size_t RefinementContextSize(std::uint8_t gr_template) { return gr_template ? 1024 : 8192; }
int DecodeRefinement(const Jbig2RefinementParams&, Jbig2ArithCoder&, std::uint8_t*, DJBig2Image&) { return -1; }
int DecodeGenericArith(const Jbig2GenericParams&, Jbig2ArithCoder&, std::uint8_t*, DJBig2Image&) { return -1; }
