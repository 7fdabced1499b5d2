// The steps of QKCCITTCodec's encoder (QKCCITTCodec::encoder_state_): where
// the next Encode call resumes.
#pragma once

#include <cstdint>

namespace pdfcodecs::fax::encoder {

enum EncoderState : std::uint32_t {
  kScanRow = 0,
  kCode1D = 1,
  kChooseMode = 2,
  kFirstHorizontalRun = 4,
  kSecondHorizontalRun = 5,
  kReturnAfterRow = 7,  // row mode: the row's last write was cut
  kStartRow = 8,
  kEndRow = 9,
  kEndOfBlockCodes = 10,
  kFinished = 11,       // also before PreEncode
};

}  // namespace pdfcodecs::fax::encoder
