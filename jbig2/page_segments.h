// The segments that describe pages: page information (type 48) and end of
// stripe (type 50). Pages read them while their information is prepared.
#pragma once

#include "jbig2/segment.h"

struct Jbig2Page;

class Jbig2PageInfoSegment : public Jbig2Segment {
 public:
  // Copies the fields of the 19 data bytes (missing bytes read as 0).
  void ApplyTo(Jbig2Page& page) const;
  int Decode(Jbig2Page* page) override;
};

class Jbig2EndOfStripeSegment : public Jbig2Segment {
 public:
  // The stripe's last row, or -1 above 65535.
  std::int64_t EndRow() const;
  int Decode(Jbig2Page* page) override;
};
