// The libjpeg driver over the system's 8-bit libjpeg.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#define JPEG_ENGINE_NAMESPACE bits8
#define JPEG_ENGINE_FACTORY CreateEngine8
#include "jpeg/jpeg_engine_impl.h"
