// pdfcodec pdf check FILE.pdf...: every filtered stream decoded with our
// filters and, where qpdf has a decoder of its own, compared with qpdf's.
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>

#include <qpdf/Pipeline.hh>

#include "filter_table.h"
#include "pdf_document.h"
#include "pdf_key_check.h"

namespace pdfcodec {
namespace {

// The filters qpdf decodes itself without loss (with the predictors).
const std::set<std::string> kPeerFilters = {"ASCIIHexDecode", "ASCII85Decode", "LZWDecode", "FlateDecode",
                                            "RunLengthDecode"};

// Collects qpdf's output up to the same cap as ours.
class CappedPipeline : public Pipeline {
 public:
  // The null second argument means there is no next stage, so everything qpdf writes stays in
  // `bytes`.
  explicit CappedPipeline(std::uint64_t cap) : Pipeline("pdfcodec check", nullptr), cap_(cap) {}
  void write(unsigned char const* data, size_t length) override {
    // Going over the cap throws inside qpdf's pipeStreamData. PeerDecodes turns that into false,
    // so an oversized qpdf result counts as a peer error and is not compared.
    if (bytes.size() + length > cap_) throw std::length_error("qpdf's output exceeds the cap");
    bytes.insert(bytes.end(), data, data + length);
  }
  void finish() override {}
  std::vector<std::uint8_t> bytes;

 private:
  std::uint64_t cap_;
};

// qpdf's decoding of the whole chain at `level`; false when it fails or
// would not decode every filter.
bool PeerDecodes(QPDFObjectHandle object, qpdf_stream_decode_level_e level, CappedPipeline& peer) {
  // attempted tells whether qpdf tried to decode the filters at this level. A true return with
  // attempted false means the raw data was passed through, and that does not count as decoding.
  bool attempted = false;
  try {
    return object.pipeStreamData(&peer, &attempted, 0, level, true, false) && attempted;
  } catch (const std::exception&) {
    return false;
  }
}

// One row of the printed table. A single stream can add to more than one column, for example to
// both our_error and peer_error.
struct Tally {
  int streams = 0, equal = 0, differ = 0, our_error = 0, peer_error = 0, unsupported = 0;
};

struct FileCheck {
  std::map<std::string, Tally> per_chain;
  std::vector<std::string> findings;  // one line per difference or failure
  // Any stream that sets failed makes RunPdfCheck return 1.
  bool failed = false;
};

// For example, ours {1,2,3} against qpdf's {1,2} gives "differ from byte 2 (ours 3 bytes, qpdf's
// 2)".
std::string FirstDifference(const std::vector<std::uint8_t>& ours, const std::vector<std::uint8_t>& peer) {
  std::size_t i = 0;
  while (i < ours.size() && i < peer.size() && ours[i] == peer[i]) ++i;
  return "differ from byte " + std::to_string(i) + " (ours " + std::to_string(ours.size()) + " bytes, qpdf's " +
         std::to_string(peer.size()) + ")";
}

void CheckStream(QPDFObjectHandle object, const DecodeLimits& limits, FileCheck& check) {
  QPDFObjectHandle dict = object.getDict();
  // Streams with no filters return here and appear in no tally.
  const auto chain = FilterChain(dict);
  if (chain.empty()) return;
  std::string key;
  bool peer_decodes = true, peer_lossy = true;
  // The row key joins the full names, so abbreviated and full spellings of a chain share a row.
  // Unknown names are kept as written.
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const std::string name = FullPdfFilterName(chain[i].name);
    key += (key.empty() ? "" : " ") + name;
    // [FlateDecode DCTDecode] gives peer_decodes false and peer_lossy true. [DCTDecode
    // FlateDecode] gives both false, because DCTDecode counts only as the last filter.
    peer_decodes = peer_decodes && kPeerFilters.count(name);
    peer_lossy = peer_lossy && (kPeerFilters.count(name) || (name == "DCTDecode" && i + 1 == chain.size()));
  }
  Tally& tally = check.per_chain[key];
  ++tally.streams;
  auto finding = [&](const std::string& text) { check.findings.push_back(ObjectName(object) + " " + key + ": " + text); };

  std::vector<std::uint8_t> raw;
  try {
    // A failure to read the raw bytes counts as a peer error, because it is qpdf that reads them.
    raw = RawStreamBytes(object);
  } catch (const std::exception& e) {
    ++tally.peer_error;
    finding(std::string("qpdf cannot read the stream: ") + e.what());
    return;
  }
  const DecodedStream ours = DecodeChain(raw, chain, limits);
  // A chain with a filter this build lacks adds only to streams and unsupported. No qpdf
  // comparison is made for it.
  if (ours.unsupported) {
    ++tally.unsupported;
    return;
  }
  // Our failure is recorded here, but checking goes on so that qpdf's result decides whether the
  // file fails.
  if (!ours.ok) {
    ++tally.our_error;
    finding("ours: " + ours.failed_filter + ": " + ours.error);
  }

  if (peer_decodes) {
    CappedPipeline peer(limits.max_bytes);
    // qpdf_dl_specialized is enough for the lossless filters in kPeerFilters.
    const bool peer_ok = PeerDecodes(object, qpdf_dl_specialized, peer);
    // A qpdf failure alone never fails the file. When both sides fail, only the "ours:" finding is
    // recorded.
    if (!peer_ok) {
      ++tally.peer_error;
      if (ours.ok) finding("qpdf cannot decode it; ours decodes " + std::to_string(ours.data.size()) + " bytes");
      return;
    }
    // The "ours:" finding is already recorded. Failing where qpdf succeeds marks the whole file as
    // failed.
    if (!ours.ok) {
      check.failed = true;  // qpdf decodes what ours refuses
      return;
    }
    if (ours.data == peer.bytes) {
      ++tally.equal;
    } else {
      ++tally.differ;
      check.failed = true;
      finding(FirstDifference(ours.data, peer.bytes));
    }
    return;
  }

  // qpdf's JPEG decoder tells a broken JPEG from a failure of ours; its
  // samples are not compared (JPEG decoders may round differently).
  if (peer_lossy) {
    CappedPipeline peer(limits.max_bytes);
    // qpdf_dl_all includes the lossy JPEG decoder. If qpdf fails while ours succeeded, control
    // falls through to the size check below.
    if (!PeerDecodes(object, qpdf_dl_all, peer)) {
      ++tally.peer_error;
      if (!ours.ok) return;  // broken for both
    }
  }
  // An image filter: decoded without error to the size the image states.
  if (!ours.ok) {
    check.failed = true;
    return;
  }
  std::optional<ImageInfo> info;
  if (dict.getKey("/Subtype").isNameAndEquals("/Image")) info = DescribeImage(dict);
  // The codec's reported components and depth replace the dictionary's before the expected size is
  // computed.
  if (info && ours.layout) ApplyCodecLayout(*info, *ours.layout);
  // Streams that are not images, and dictionaries DescribeImage rejects, count as equal once
  // decoded without error.
  if (!info || ours.data.size() == info->SampleBytes()) {
    ++tally.equal;
  } else {
    ++tally.differ;
    check.failed = true;
    finding("decoded " + std::to_string(ours.data.size()) + " bytes, the image dictionary states " +
            std::to_string(info->SampleBytes()) + " (" + info->Dimensions() + ")");
  }
}

// Rows come out in the std::map's sorted order of chain keys, and a final "all" row sums every
// column.
void PrintTable(const FileCheck& check) {
  std::printf("  %-36s %7s %7s %7s %9s %10s %11s\n", "filters", "streams", "equal", "differ", "our-error", "peer-error",
              "unsupported");
  Tally total;
  for (const auto& [chain, t] : check.per_chain) {
    std::printf("  %-36s %7d %7d %7d %9d %10d %11d\n", chain.c_str(), t.streams, t.equal, t.differ, t.our_error,
                t.peer_error, t.unsupported);
    total.streams += t.streams;
    total.equal += t.equal;
    total.differ += t.differ;
    total.our_error += t.our_error;
    total.peer_error += t.peer_error;
    total.unsupported += t.unsupported;
  }
  std::printf("  %-36s %7d %7d %7d %9d %10d %11d\n", "all", total.streams, total.equal, total.differ, total.our_error,
              total.peer_error, total.unsupported);
}

}  // namespace

int RunPdfCheck(const Invocation& inv) {
  // arguments[0] is the subcommand word, so at least one path must follow it. The loop below
  // starts at 1 for the same reason.
  if (inv.arguments.size() < 2) throw UsageError("pdf check takes one or more FILE.pdf");
  // check accepts no options beyond --password and --max-decoded.
  const PdfOptions options = ReadPdfOptions(inv, {});
  bool failed = false;
  for (std::size_t i = 1; i < inv.arguments.size(); ++i) {
    const std::string& path = inv.arguments[i];
    std::printf("%s\n", path.c_str());
    std::unique_ptr<QPDF> pdf;
    try {
      pdf = OpenPdf(path, options);
    } catch (const std::exception& e) {
      std::printf("  qpdf cannot open it: %s\n", e.what());
      failed = true;
      continue;
    }
    // Encrypted files get one line from the key check before their table.
    if (pdf->isEncrypted()) std::printf("  %s\n", DescribeKeyCheck(CheckFileKey(*pdf, options.password)).c_str());
    FileCheck check;
    // If qpdf throws while walking the objects, the tallies gathered so far are still printed. The
    // stop is added as a finding but does not set failed.
    try {
      for (QPDFObjectHandle object : pdf->getAllObjects())
        if (object.isStream()) CheckStream(object, options.limits, check);
    } catch (const std::exception& e) {
      check.findings.push_back(std::string("qpdf stopped reading the file: ") + e.what());
    }
    PrintTable(check);
    for (const auto& line : check.findings) std::printf("  %s\n", line.c_str());
    // Only the count is printed, because OpenPdf suppresses qpdf's warning output.
    if (pdf->numWarnings()) std::printf("  qpdf: %zu warnings (the file is damaged; qpdf recovered it)\n", pdf->numWarnings());
    failed = failed || check.failed;
  }
  // Returns 1 if any file could not be opened or any stream check set failed.
  return failed ? 1 : 0;
}

}  // namespace pdfcodec
