// pdfcodec pdf images FILE.pdf DIR: every image of the pages as a PNM file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "pdf_document.h"
#include "pdf_image_walk.h"

namespace pdfcodec {
namespace {

constexpr std::size_t kProgressFrom = 20;  // images before a progress bar is worth it

// A bar on standard error, redrawn in place; only for a terminal.
class ProgressBar {
 public:
  // shown_ needs at least kProgressFrom images, so Step never divides by a zero total_.
  explicit ProgressBar(std::size_t total) : total_(total), shown_(total >= kProgressFrom && ::isatty(STDERR_FILENO)) {}
  ~ProgressBar() {
    // Blanks the bar's line, which is narrower than 60 columns, so later messages on standard
    // error start on a clean line.
    if (shown_) std::fprintf(stderr, "\r%*s\r", 60, "");
  }
  void Step(std::size_t done) {
    if (!shown_) return;
    constexpr int kWidth = 40;
    // With 50 of 200 images done, filled is 50 * 40 / 200 = 10: ten '#' then thirty spaces.
    const int filled = static_cast<int>(done * kWidth / total_);
    std::fprintf(stderr, "\r[%.*s%*s] %zu/%zu", filled, "########################################", kWidth - filled, "",
                 done, total_);
    std::fflush(stderr);
  }

 private:
  std::size_t total_;
  bool shown_;
};

// Produces names like page3-obj12.ppm, page3-obj12g1.ppm or page2-inline4.pgm. Image XObjects are
// listed once and inline numbers restart per page, so names stay distinct.
std::string FileName(ImageUse use, const std::string& extension) {
  // Appended piece by piece: GCC 12 warns (-Wrestrict) on "text" + string
  // chains here in optimised builds.
  std::string name = "page";
  name += std::to_string(use.page);
  if (use.stream.isStream()) {
    name += "-obj";
    name += std::to_string(use.stream.getObjectID());
    if (use.stream.getGeneration() != 0) {
      name += 'g';
      name += std::to_string(use.stream.getGeneration());
    }
  } else {
    name += "-inline";
    name += std::to_string(use.inline_number);
  }
  name += '.';
  name += extension;
  return name;
}

// Decodes and writes one image; returns the table's result column.
std::string WriteImage(ImageUse use, const std::filesystem::path& dir, const PdfOptions& options,
                       std::string& file, std::string& description) {
  // Image problems come back as the result text, with file left as "-". Failing to create or write
  // the output file throws and ends the whole command.
  std::vector<std::uint8_t> raw;
  try {
    if (use.stream.isStream()) raw = RawStreamBytes(use.stream);
    else raw.assign(use.inline_data.begin(), use.inline_data.end());
  } catch (const std::exception& e) {
    return std::string("unreadable: ") + e.what();
  }
  DecodedImage image = DecodeImage(raw, use.dict, use.resources, options.limits);
  description = DescribeChain(FilterChain(use.dict));
  // The description is set even when decoding fails below, so the table can show the filters that
  // were tried.
  if (image.info) description = image.info->Dimensions() + " " + image.info->space + "  " + description;
  // Decode failures are reported before a missing image dictionary, so the failing filter is
  // named.
  if (!image.decoded.ok)
    return (image.decoded.unsupported ? "not supported: " : "error: ") + image.decoded.failed_filter + ": " +
           image.decoded.error;
  if (!image.info) return "error: not a usable image dictionary";
  // file is set only here, which is how the caller tells a written image from a failed one.
  file = FileName(use, PnmExtension(*image.info, image.alpha.has_value()));
  const std::filesystem::path path = dir / file;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
  const bool written = WritePnm(out, *image.info, image.decoded.data, image.alpha ? &*image.alpha : nullptr);
  if (std::fclose(out) != 0 || !written) throw std::runtime_error("cannot write " + path.string());
  std::string result = "ok";
  if (image.alpha) result += ", with its soft mask as alpha";
  // A short result replaces "ok" and the soft-mask note. Example: 1000 of 2400 bytes written, the
  // remaining 1400 as zeros.
  if (image.decoded.data.size() < image.info->SampleBytes())
    result = "short: " + std::to_string(image.decoded.data.size()) + " of " +
             std::to_string(image.info->SampleBytes()) + " bytes, the rest black";
  if (IsWarning(image.decoded.code)) result += " (" + DescribeCode(image.decoded.code) + ")";
  return result;
}

}  // namespace

int RunPdfImages(const Invocation& inv) {
  if (inv.arguments.size() != 3) throw UsageError("pdf images takes FILE.pdf DIR");
  const PdfOptions options = ReadPdfOptions(inv, {});
  auto pdf = OpenPdf(inv.arguments[1], options);
  const std::filesystem::path dir = inv.arguments[2];
  std::error_code error;
  // The error code is ignored; the is_directory test decides, so an existing directory is
  // accepted.
  std::filesystem::create_directories(dir, error);
  if (!std::filesystem::is_directory(dir)) throw std::runtime_error("cannot create the directory " + dir.string());

  std::vector<std::string> problems;
  const std::vector<ImageUse> images = FindImages(*pdf, &problems);
  ProgressBar progress(images.size());
  int written = 0, failed = 0, unsupported = 0;
  std::printf("%-4s  %-8s  %-24s  %-40s  %s\n", "page", "object", "file", "image and filters", "result");
  for (std::size_t i = 0; i < images.size(); ++i) {
    ImageUse use = images[i];
    std::string file = "-", description = "?";
    const std::string result = WriteImage(use, dir, options, file, description);
    // rfind at position 0 tests for the prefix, splitting filters this build lacks from real
    // failures.
    if (file != "-") ++written;
    else if (result.rfind("not supported", 0) == 0) ++unsupported;
    else ++failed;
    const std::string object = use.stream.isStream() ? ObjectName(use.stream) : "inline";
    std::printf("%-4d  %-8s  %-24s  %-40s  %s\n", use.page, object.c_str(), file.c_str(), description.c_str(),
                result.c_str());
    progress.Step(i + 1);
  }
  std::printf("%d images written to %s", written, dir.c_str());
  if (failed) std::printf(", %d failed", failed);
  if (unsupported) std::printf(", %d in filters this build does not support", unsupported);
  std::printf("\n");
  // Parse problems found during the walk are printed after the table, to standard error.
  for (const auto& problem : problems) std::fprintf(stderr, "pdfcodec: skipped %s\n", problem.c_str());
  // Only failed images make the exit status 1; unsupported filters do not.
  return failed ? 1 : 0;
}

}  // namespace pdfcodec
