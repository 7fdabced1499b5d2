// Uses a class or function from each installed subsystem's headers, so that
// a header needing something not installed, or a name the libraries no
// longer export, fails here. Prints "ok" when every call answers as expected.
#include <pdfcodecs/fax/ccitt_codec.h>
#include <pdfcodecs/filters/flate.h>
#include <pdfcodecs/filters/lzw_engine.h>
#include <pdfcodecs/jpeg2000/jpx.h>
#include <pdfcodecs/jpeg/dct_filters.h>
#include <pdfcodecs/platform/sized_memory_block.h>
#include <pdfcodecs/result_codes.h>
#include <pdfcodecs/security/md5.h>
#include <pdfcodecs/text/output_buffer.h>

#include <cstdio>

int main() {
  int failures = 0;
  auto check = [&failures](bool ok, const char* what) {
    if (!ok) {
      std::printf("failed: %s\n", what);
      ++failures;
    }
  };
  DZip zip;
  unsigned char out[64];
  const unsigned char in[] = "hello hello hello";
  check(zip.InitCompress(9, 8, 15, 9, 0) == 0, "DZip::InitCompress");
  zip.SetInBuffer(in, sizeof in);
  zip.SetOutBuffer(out, sizeof out);
  check(zip.Procceed(4) == 1, "DZip::Procceed to the stream end");

  LZWControl lzw;
  check(lzw.StartCompress() == 0, "LZWControl::StartCompress");

  QKCCITTCodec codec;
  codec.SetFlags(kCcittBlackIs1, 0);
  check(codec.SetSize(8, 1) == 0x02050000u, "QKCCITTCodec::SetSize");

  AAD md5;
  md5.Update("abc", 3);
  const unsigned char* digest = md5.Get();
  check(digest[0] == 0x90 && digest[1] == 0x01, "AAD digest of abc");

  DSizedMemoryBlock block;
  block.Create(0, 0);
  DBuffer text(&block, 0);
  check(text.Writef("%d%s", 5, "x") == 2, "DBuffer::Writef");
  check(pdfcodecs::DescribeResult(0) != nullptr, "DescribeResult");
  if (failures == 0) std::printf("ok\n");
  return failures == 0 ? 0 : 1;
}
