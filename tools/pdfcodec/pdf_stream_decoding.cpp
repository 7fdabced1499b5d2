#include "pdf_stream_decoding.h"

#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>

#include <qpdf/Buffer.hh>

#include "filter_table.h"
#include "invocation.h"
#include "pdfcodecs/jpeg/dct_filters.h"
#include "pdfcodecs/jpeg2000/jpx.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"
#include "pdfcodecs/result_codes.h"
#include "pnm.h"

namespace pdfcodec {
namespace {

// The DecodeParms entries that become handler options (when the filter's
// handler takes them); the rest (DamagedRowsBeforeError, ...) have no
// counterpart and are left out.
const std::set<std::string> kParmKeys = {"Predictor", "Colors",   "BitsPerComponent", "Columns",
                                         "EarlyChange", "K",      "EndOfLine",        "EncodedByteAlign",
                                         "Rows",      "EndOfBlock", "BlackIs1",       "JBIG2Globals",
                                         "ColorTransform"};

constexpr int kMaxParameterNesting = 4;

// A memory stream that refuses to grow past a cap, so that a small stream
// cannot make the tool allocate without bound.
class CappedBlock : public DSizedMemoryBlock {
 public:
  explicit CappedBlock(std::uint64_t cap) : cap_(cap) { Create(0, 0); }
  std::int64_t Write(const void* buffer, std::uint32_t count) override {
    if (static_cast<std::uint64_t>(GetPos()) + count > cap_) {
      exceeded_ = true;
      return QKIOFailure(pdfcodecs::rc::kOutOfMemory);
    }
    return DSizedMemoryBlock::Write(buffer, count);
  }
  std::int64_t SetSize(std::int64_t size) override {
    if (size < 0 || static_cast<std::uint64_t>(size) > cap_) {
      exceeded_ = true;
      return QKIOFailure(pdfcodecs::rc::kOutOfMemory);
    }
    return DSizedMemoryBlock::SetSize(size);
  }
  bool Exceeded() const { return exceeded_; }
  std::vector<std::uint8_t> Bytes() {
    const std::uint8_t* data = GetDataPtr();
    return data ? std::vector<std::uint8_t>(data, data + GetSize()) : std::vector<std::uint8_t>();
  }

 private:
  std::uint64_t cap_;
  bool exceeded_ = false;
};

// Temporary files handed to a handler by path (JBIG2Globals), removed when
// the chain is done.
class TemporaryFiles {
 public:
  ~TemporaryFiles() {
    for (const auto& path : paths_) ::unlink(path.c_str());
  }
  std::string Write(const std::vector<std::uint8_t>& bytes) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/pdfcodec-parm-XXXXXX";
    int fd = ::mkstemp(path.data());
    if (fd < 0) throw std::runtime_error("cannot create a temporary file");
    paths_.push_back(path);
    for (std::size_t done = 0; done < bytes.size();) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) {
        ::close(fd);
        throw std::runtime_error("cannot write a temporary file");
      }
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return path;
  }

 private:
  std::vector<std::string> paths_;
};

QPDFObjectHandle Entry(QPDFObjectHandle dict, const char* key, const char* short_key) {
  if (!dict.isDictionary()) return QPDFObjectHandle::newNull();
  if (dict.hasKey(key)) return dict.getKey(key);
  return dict.getKey(short_key);
}

// A number as a handler option takes it; reals that hold whole numbers
// (some writers put "Columns 100.0") count as those.
std::optional<std::string> NumberText(QPDFObjectHandle value) {
  if (value.isInteger()) return std::to_string(value.getIntValue());
  if (value.isReal()) {
    const double d = value.getNumericValue();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
      return std::to_string(static_cast<long long>(d));
  }
  return std::nullopt;
}

// The decode handler's command line for one step.
std::vector<std::string> StepArguments(const FilterEntry& entry, QPDFObjectHandle parms, const DecodeLimits& limits,
                                       TemporaryFiles& temporary) {
  std::vector<std::string> args = {"decode", entry.name};
  if (!parms.isDictionary()) return args;
  for (const std::string& option : entry.decode_options) {
    if (!kParmKeys.count(option)) continue;
    QPDFObjectHandle value = parms.getKey("/" + option);
    if (value.isNull()) continue;
    std::string text;
    if (auto number = NumberText(value)) text = *number;
    else if (value.isBool()) text = value.getBoolValue() ? "true" : "false";
    else if (value.isStream()) {
      // A stream parameter (the JBIG2 globals) goes to the handler as a
      // file holding its decoded data. It may name itself as its own
      // parameter: the nesting is bounded.
      static thread_local int nesting = 0;
      if (nesting >= kMaxParameterNesting) throw std::runtime_error("its " + option + " streams nest too deep");
      struct Nest {
        Nest() { ++nesting; }
        ~Nest() { --nesting; }
      } nest;
      DecodedStream decoded = DecodeChain(RawStreamBytes(value), FilterChain(value.getDict()), limits);
      if (!decoded.ok) throw std::runtime_error("its " + option + " stream does not decode: " + decoded.error);
      text = temporary.Write(decoded.data);
    } else {
      throw UsageError("DecodeParms /" + option + " is not a number or boolean");
    }
    args.push_back("--" + option + "=" + text);
  }
  return args;
}

// The predictor's row buffers are sized from DecodeParms alone, so a few
// bytes of parameters could ask for gigabytes: rows count against the cap.
void CheckPredictorRow(QPDFObjectHandle parms, const DecodeLimits& limits) {
  if (!parms.isDictionary()) return;
  // Read as the handler will get them: whole reals count as integers.
  auto number = [&](const char* key, long long fallback) {
    const auto text = NumberText(parms.getKey(key));
    return text ? std::stoll(*text) : fallback;
  };
  if (number("/Predictor", 1) < 2) return;
  const long long colors = number("/Colors", 1), bits = number("/BitsPerComponent", 8), columns = number("/Columns", 1);
  // Out-of-range values are the handler's to refuse; only sizes matter here.
  if (colors < 1 || colors > 32 || bits < 1 || bits > 16 || columns < 1 || columns > (1 << 24)) return;
  const auto row = static_cast<std::uint64_t>((colors * bits * columns + 7) / 8);
  if (2 * row > limits.max_bytes)
    throw std::runtime_error("the predictor's rows of " + std::to_string(row) + " bytes exceed the cap of " +
                             std::to_string(limits.max_bytes) + " (--max-decoded raises it)");
}

// How an image filter at the end of the chain is asked for samples in PDF
// order: through --pnm when the codec writes a PNM for them.
std::optional<SampleLayout> ImageHeader(const std::string& name, const std::vector<std::uint8_t>& input) {
  QKMemoryReader in(input.data(), input.size());
  std::uint32_t width = 0, height = 0, components = 0, bits = 0;
  JPEG_COLOR_SPACE space = JPEG_CS_UNKNOWN;
  QKRESULT r = name == "DCTDecode" ? DCT_GetStreamInfo(&in, 0, width, height, components, bits, space)
                                   : J2K_GetStreamInfo(&in, 0, width, height, components, bits, space);
  if (r < 0) return std::nullopt;
  return SampleLayout{width, height, components, bits};
}

// Strips the PNM header a codec wrote in front of its samples and records
// the layout; a PBM's 1 = black becomes PDF's 0 = black.
void TakePnmSamples(DecodedStream& result) {
  PnmHeader header;
  if (!ParsePnmHeader(result.data.data(), result.data.size(), header)) return;
  result.data.erase(result.data.begin(), result.data.begin() + static_cast<std::ptrdiff_t>(header.header_size));
  if (header.kind == '4')
    for (auto& byte : result.data) byte = static_cast<std::uint8_t>(~byte);
  result.layout = SampleLayout{header.width, header.height, header.Components(), header.BitsPerSample()};
}

void RunStep(const FilterEntry& entry, QPDFObjectHandle parms, bool last, const DecodeLimits& limits,
             DecodedStream& result) {
  CheckPredictorRow(parms, limits);
  TemporaryFiles temporary;
  std::vector<std::string> args = StepArguments(entry, parms, limits, temporary);
  bool pnm = false;
  if (last && (entry.name == "DCTDecode" || entry.name == "JPXDecode")) {
    result.layout = ImageHeader(entry.name, result.data);
    pnm = result.layout && (result.layout->components == 1 || result.layout->components == 3);
    if (pnm) args.push_back("--pnm");
  }
  // Parsed before the input is taken: a refused option keeps what the
  // steps before decoded.
  const Invocation invocation = Invocation::Parse(args);
  std::vector<std::uint8_t> input;
  input.swap(result.data);
  QKMemoryReader in(input.data(), input.size());
  CappedBlock out(limits.max_bytes);
  FilterCall call{invocation, &in, &out, stderr, 0, input.size()};
  const QKRESULT code = entry.decode(call);
  result.data = out.Bytes();
  result.code = code;
  if (out.Exceeded()) {
    result.ok = false;
    result.error = "the decoded data exceed " + std::to_string(limits.max_bytes) + " bytes (--max-decoded raises the cap)";
  } else if (code < 0) {
    result.ok = false;
    result.error = DescribeCode(code);
  }
  if (result.ok && pnm) TakePnmSamples(result);
}

}  // namespace

std::vector<std::uint8_t> RawStreamBytes(QPDFObjectHandle stream) {
  std::shared_ptr<Buffer> raw = stream.getRawStreamData();
  return std::vector<std::uint8_t>(raw->getBuffer(), raw->getBuffer() + raw->getSize());
}

std::vector<FilterStep> FilterChain(QPDFObjectHandle dict) {
  std::vector<FilterStep> chain;
  QPDFObjectHandle filters = Entry(dict, "/Filter", "/F");
  QPDFObjectHandle parms = Entry(dict, "/DecodeParms", "/DP");
  auto parm_at = [&](int i) {
    if (parms.isArray()) return i < parms.getArrayNItems() ? parms.getArrayItem(i) : QPDFObjectHandle::newNull();
    return i == 0 ? parms : QPDFObjectHandle::newNull();
  };
  auto add = [&](QPDFObjectHandle name, int i) {
    const std::string text = name.isName() ? name.getName().substr(1) : "(not a name)";
    if (text == "Crypt") return;
    chain.push_back({text, parm_at(i)});
  };
  if (filters.isArray()) {
    for (int i = 0; i < filters.getArrayNItems(); ++i) add(filters.getArrayItem(i), i);
  } else if (!filters.isNull()) {
    add(filters, 0);
  }
  return chain;
}

std::string DescribeChain(const std::vector<FilterStep>& chain) {
  if (chain.empty()) return "none";
  std::string text;
  for (const auto& step : chain) {
    if (!text.empty()) text += " ";
    text += FullPdfFilterName(step.name);
    QPDFObjectHandle dict = step.parms;
    if (!dict.isDictionary()) continue;
    std::string parms;
    for (const auto& key : dict.getKeys()) {
      QPDFObjectHandle value = dict.getKey(key);
      std::string shown = value.isStream() ? "stream" : value.isIndirect() ? "ref" : value.unparse();
      if (shown.size() > 16) shown = shown.substr(0, 13) + "...";
      parms += (parms.empty() ? "" : ", ") + key.substr(1) + " " + shown;
    }
    if (!parms.empty()) text += "(" + parms + ")";
  }
  return text;
}

bool IsImageFilter(const std::string& full_name) {
  return full_name == "CCITTFaxDecode" || full_name == "JBIG2Decode" || full_name == "DCTDecode" ||
         full_name == "JPXDecode";
}

DecodedStream DecodeChain(const std::vector<std::uint8_t>& raw, const std::vector<FilterStep>& chain,
                          const DecodeLimits& limits) {
  DecodedStream result;
  result.data = raw;
  result.ok = true;
  for (std::size_t i = 0; i < chain.size() && result.ok; ++i) {
    const std::string name = FullPdfFilterName(chain[i].name);
    const FilterEntry* entry = FindFilter(name);
    if (!entry || !entry->decode) {
      result.ok = false;
      result.failed_filter = name;
      result.unsupported = IsPdfFilterName(name);
      result.error = result.unsupported ? name + " is not supported by this build" : "unknown filter " + name;
      break;
    }
    try {
      RunStep(*entry, chain[i].parms, i + 1 == chain.size(), limits, result);
    } catch (const UsageError& e) {
      result.ok = false;
      result.error = std::string("bad DecodeParms: ") + e.what();
    } catch (const std::exception& e) {
      result.ok = false;
      result.error = e.what();
    }
    if (!result.ok) result.failed_filter = name;
  }
  return result;
}

std::string DescribeCode(QKRESULT code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIx32, static_cast<std::uint32_t>(code));
  return std::string(text) + " " + pdfcodecs::DescribeResult(code);
}

}  // namespace pdfcodec
