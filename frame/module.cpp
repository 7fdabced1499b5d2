// Library start-up and shut-down: facility 5 is known to the runtime as
// "Codecs" for exactly as long as the library is loaded.
#include "pdfcodecs/platform/facility.h"
#include "pdfcodecs/result_codes.h"

namespace {

__attribute__((constructor)) void RegisterCodecsFacility() {
  RegisterFacilityErrorInfo(pdfcodecs::kFacility, nullptr, 0, pdfcodecs::kFacilityName);
}

__attribute__((destructor)) void UnregisterCodecsFacility() {
  UnRegisterFacilityErrorInfo(pdfcodecs::kFacility);
}

}  // namespace
