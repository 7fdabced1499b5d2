// The class for each segment type; types without one of their own (end of
// page, end of file, profiles, extensions, unknown) are stored as plain
// segments whose decode does nothing.
#include "jbig2/generic_region_segment.h"
#include "jbig2/halftone_region_segment.h"
#include "jbig2/jbig2_new.h"
#include "jbig2/page_segments.h"
#include "jbig2/pattern_dictionary_segment.h"
#include "jbig2/refinement_region_segment.h"
#include "jbig2/segment.h"
#include "jbig2/symbol_dictionary.h"
#include "jbig2/tables_segment.h"
#include "jbig2/text_region_segment.h"

Jbig2Segment* CreateJbig2Segment(std::uint8_t type) {
  // The intermediate, immediate and lossless variants of a region kind share one class; the type
  // field that ParseHeader stores tells them apart afterwards.
  switch (type) {
    case kJbig2SymbolDictionary:
      return Jbig2New<Jbig2SymbolDictionarySegment>();
    case kJbig2IntermediateTextRegion:
    case kJbig2ImmediateTextRegion:
    case kJbig2ImmediateLosslessTextRegion:
      return Jbig2New<Jbig2TextRegionSegment>();
    case kJbig2Tables:
      return Jbig2New<Jbig2TablesSegment>();
    case kJbig2PatternDictionary:
      return Jbig2New<Jbig2PatternDictionarySegment>();
    case kJbig2IntermediateHalftoneRegion:
    case kJbig2ImmediateHalftoneRegion:
    case kJbig2ImmediateLosslessHalftoneRegion:
      return Jbig2New<Jbig2HalftoneRegionSegment>();
    case kJbig2IntermediateGenericRegion:
    case kJbig2ImmediateGenericRegion:
    case kJbig2ImmediateLosslessGenericRegion:
      return Jbig2New<Jbig2GenericRegionSegment>();
    case kJbig2IntermediateRefinementRegion:
    case kJbig2ImmediateRefinementRegion:
    case kJbig2ImmediateLosslessRefinementRegion:
      return Jbig2New<Jbig2RefinementRegionSegment>();
    case kJbig2PageInformation:
      return Jbig2New<Jbig2PageInfoSegment>();
    case kJbig2EndOfStripe:
      return Jbig2New<Jbig2EndOfStripeSegment>();
    // Types without a class of their own, including numbers outside the enum, get a base segment
    // whose Decode returns 0, so a referrer that decodes it through DecodeReferred sees success
    // and nothing is drawn.
    default:
      return Jbig2New<Jbig2Segment>();
  }
}
