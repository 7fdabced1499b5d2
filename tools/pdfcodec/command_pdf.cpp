// pdfcodec pdf list|extract|images|check: PDF files read through qpdf, their
// streams decoded with the library's filters.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "filter_table.h"
#include "pdf_document.h"
#include "pdf_key_check.h"
#include "streams.h"

namespace pdfcodec {

int RunPdfImages(const Invocation& inv);  // pdf_images_command.cpp
int RunPdfCheck(const Invocation& inv);   // pdf_check_command.cpp

namespace {

const char kPdfHelp[] =
    "usage: pdfcodec pdf list FILE.pdf [--password P]\n"
    "       pdfcodec pdf extract FILE.pdf OBJ [--raw] [--pnm] [--password P] [OUT]\n"
    "       pdfcodec pdf images FILE.pdf DIR [--password P]\n"
    "       pdfcodec pdf check FILE.pdf... [--password P]\n"
    "\n"
    "qpdf reads the file (and decrypts it with the password); every filter is\n"
    "applied by this library with the stream's DecodeParms.\n"
    "  list      one line per stream: object, /Type/Subtype, raw size, filters,\n"
    "            image size (width x height x components x bits) and colour\n"
    "            space; for an encrypted file, the security handler and whether\n"
    "            our password check finds qpdf's file key\n"
    "  extract   a stream's decoded data (--raw: as stored; --pnm: an image as\n"
    "            PBM/PGM/PPM, PAM for CMYK and alpha) to OUT or standard output\n"
    "  images    every image of the pages (XObjects, inline images, those in\n"
    "            forms, patterns and Type 3 glyphs) into DIR as PNM files named\n"
    "            pageP-objN.EXT or pageP-inlineK.EXT, with a table of them\n"
    "  check     decodes every filtered stream; compares with qpdf's decoders\n"
    "            where qpdf has them (Flate, LZW, ASCII85, ASCIIHex, RunLength,\n"
    "            predictors), checks image filters against the size the image\n"
    "            dictionary states; exits 1 on any difference or failure of ours\n"
    "  --max-decoded N   cap on the bytes one filter may produce (default 268435456)\n";

// arguments[0] is "list", so exactly two arguments means one file. An encrypted file first gets a
// line on whether the password check finds qpdf's file key. Each stream then gets one line, and
// each step of its filter chain is tallied under its full name, or under "none" for an unfiltered
// stream. The std::map prints the tally in name order, for example "3 streams: FlateDecode 2, none
// 1".
int List(const Invocation& inv) {
  if (inv.arguments.size() != 2) throw UsageError("pdf list takes one FILE.pdf");
  const PdfOptions options = ReadPdfOptions(inv, {});
  auto pdf = OpenPdf(inv.arguments[1], options);
  if (pdf->isEncrypted()) std::printf("%s\n", DescribeKeyCheck(CheckFileKey(*pdf, options.password)).c_str());
  std::map<std::string, int> per_filter;
  int streams = 0;
  for (QPDFObjectHandle object : pdf->getAllObjects()) {
    if (!object.isStream()) continue;
    ++streams;
    QPDFObjectHandle dict = object.getDict();
    auto name = [&](const char* key) {
      QPDFObjectHandle value = dict.getKey(key);
      // qpdf names begin with '/', which is dropped here; a missing key or a value that is not a
      // name shows as '-'.
      return value.isName() ? value.getName().substr(1) : std::string("-");
    };
    const auto chain = FilterChain(dict);
    if (chain.empty()) ++per_filter["none"];
    for (const auto& step : chain) ++per_filter[FullPdfFilterName(step.name)];
    std::string raw;
    // A stream whose raw bytes cannot be read is listed as unreadable instead of ending the
    // listing.
    try {
      raw = std::to_string(RawStreamBytes(object).size());
    } catch (const std::exception&) {
      raw = "unreadable";
    }
    std::string image;
    if (dict.getKey("/Subtype").isNameAndEquals("/Image")) {
      auto info = DescribeImage(dict);
      image = info ? "  " + info->Dimensions() + " " + info->space : "  (bad image dictionary)";
    }
    std::printf("%8s  %-22s %10s  %s%s\n", ObjectName(object).c_str(), (name("/Type") + "/" + name("/Subtype")).c_str(),
                raw.c_str(), DescribeChain(chain).c_str(), image.c_str());
  }
  std::printf("%d streams:", streams);
  const char* separator = " ";
  for (const auto& [filter, count] : per_filter) {
    std::printf("%s%s %d", separator, filter.c_str(), count);
    separator = ", ";
  }
  std::printf("\n");
  // The warning count is reported after the listing and does not change the exit status.
  if (pdf->numWarnings()) std::printf("qpdf: %zu warnings (the file is damaged; qpdf recovered it)\n", pdf->numWarnings());
  return 0;
}

// OBJ is an object number; the object's generation is the one the file has.
QPDFObjectHandle FindStream(QPDF& pdf, const std::string& text) {
  char* end = nullptr;
  // strtol must consume the whole text and give at least 1, so "", "12a", "0" and "-3" are all
  // usage errors; the search is a linear scan of every object for the first one with that number.
  const long number = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || number < 1) throw UsageError("OBJ must be an object number, not " + text);
  for (QPDFObjectHandle object : pdf.getAllObjects())
    if (object.getObjectID() == number) {
      if (!object.isStream()) throw std::runtime_error("object " + text + " is not a stream");
      return object;
    }
  throw std::runtime_error("the file has no object " + text);
}

// Arguments are extract, FILE, OBJ and an optional OUT ('-' or none for standard output). With
// --pnm, a stream that is not an image is refused and nothing is written when a filter fails.
// Otherwise the decoded bytes, or with --raw the stored bytes, are written even when decoding
// stopped part way, and the exit status is then 1.
int Extract(const Invocation& inv) {
  if (inv.arguments.size() != 3 && inv.arguments.size() != 4) throw UsageError("pdf extract takes FILE.pdf OBJ [OUT]");
  const PdfOptions options = ReadPdfOptions(inv, {"raw", "pnm"});
  const bool raw = inv.Flag("raw"), pnm = inv.Flag("pnm");
  if (raw && pnm) throw UsageError("--raw and --pnm do not go together");
  auto pdf = OpenPdf(inv.arguments[1], options);
  QPDFObjectHandle stream = FindStream(*pdf, inv.arguments[2]);
  const std::vector<std::uint8_t> bytes = RawStreamBytes(stream);
  const std::string out_path = inv.arguments.size() == 4 ? inv.arguments[3] : "-";

  if (pnm) {
    if (!stream.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
      throw std::runtime_error("object " + inv.arguments[2] + " is not an image");
    DecodedImage image = DecodeImage(bytes, stream.getDict(), QPDFObjectHandle(), options.limits);
    if (!image.decoded.ok) {
      std::fprintf(stderr, "pdfcodec: %s: %s\n", image.decoded.failed_filter.c_str(), image.decoded.error.c_str());
      return 1;
    }
    // A decode can succeed while the image info is still missing, so the size entries are checked
    // on their own.
    if (!image.info) throw std::runtime_error("the image dictionary lacks a usable Width, Height or BitsPerComponent");
    std::FILE* out = out_path == "-" ? stdout : std::fopen(out_path.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot create " + out_path);
    const bool written = WritePnm(out, *image.info, image.decoded.data, image.alpha ? &*image.alpha : nullptr);
    // Standard output is flushed, not closed; a file is closed, and a failure of either counts as
    // a write failure.
    const bool closed = out == stdout ? std::fflush(out) == 0 : std::fclose(out) == 0;
    if (!written || !closed) throw std::runtime_error("cannot write " + out_path);
    // The short-data warning comes after the file is written, so an image is still produced.
    if (image.decoded.data.size() < image.info->SampleBytes())
      std::fprintf(stderr, "pdfcodec: warning: the data hold %zu of the image's %llu bytes; the rest is black\n",
                   image.decoded.data.size(), static_cast<unsigned long long>(image.info->SampleBytes()));
    return 0;
  }

  DecodedStream decoded;
  if (raw) {
    decoded.ok = true;
    decoded.data = bytes;
  } else {
    // The stream's whole filter chain is applied under the decode limits read with the other PDF
    // options.
    decoded = DecodeChain(bytes, FilterChain(stream.getDict()), options.limits);
  }
  // What was decoded before a failure is written, as `decode` does.
  QKFileStream out;
  OpenOutput(out_path, out);
  QKRESULT written = WriteBytes(&out, decoded.data.data(), decoded.data.size());
  // The flush runs only after a successful write; a failure of either throws before any decode
  // error is reported.
  if (written >= 0) written = out.Flush();
  if (written < 0) throw std::runtime_error("cannot write " + out_path);
  if (!decoded.ok) {
    std::fprintf(stderr, "pdfcodec: %s: %s\n", decoded.failed_filter.c_str(), decoded.error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// --help takes precedence; otherwise arguments[0] picks the subcommand, and each subcommand checks
// its own argument count.
int RunPdf(const Invocation& inv) {
  if (inv.help) {
    std::fputs(kPdfHelp, stdout);
    return 0;
  }
  if (inv.arguments.empty()) throw UsageError("pdf takes list, extract, images or check");
  const std::string& what = inv.arguments[0];
  if (what == "list") return List(inv);
  if (what == "extract") return Extract(inv);
  if (what == "images") return RunPdfImages(inv);
  if (what == "check") return RunPdfCheck(inv);
  throw UsageError("pdf takes list, extract, images or check, not " + what);
}

}  // namespace pdfcodec
