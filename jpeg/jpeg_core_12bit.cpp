// The libjpeg driver over the 12-bit build (scripts/build_jpeg12.sh), whose
// functions carry a jpeg12_ prefix; this is the only file that sees its
// jpeglib.h, so the two builds' declarations never meet.
#include <cstddef>
#include <cstdio>

#include "jpeg12/jpeg12_rename.h"
#include "jpeg12/jpeglib.h"
#include "jpeg12/jerror.h"

static_assert(BITS_IN_JSAMPLE == 12, "the 12-bit libjpeg headers were not found first");

#define JPEG_ENGINE_NAMESPACE bits12
#define JPEG_ENGINE_FACTORY CreateEngine12
#include "jpeg/jpeg_engine_impl.h"
