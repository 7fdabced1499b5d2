/*
 * Describes a PDF image from its dictionary and writes its samples as a Netpbm file. DescribeImage
 * reads size, depth, the mask flag, colour space and Decode into an ImageInfo, also accepting the
 * abbreviated inline-image keys. ResolveSpace follows named and Indexed spaces to a component
 * count and loads a palette. ApplyCodecLayout lets a codec's own report override components and
 * depth, and then PnmRowBytes, PnmExtension and WritePnm all derive size, type and bytes from the
 * same ImageInfo and IsBilevel, so they agree. Writing reads packed samples with SampleReader,
 * maps them through Decode with SampleScale, and pads short data with zeros.
 */
#include "pdf_image.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace pdfcodec {
namespace {

// Limits how deep ResolveSpace follows named and Indexed base spaces, so spaces that name each
// other stop instead of recursing without end.
constexpr int kMaxSpaceDepth = 8;  // named spaces that name each other

// The full key wins over the abbreviation. A missing key yields a null object.
QPDFObjectHandle Entry(QPDFObjectHandle dict, const char* key, const char* short_key) {
  if (dict.hasKey(key)) return dict.getKey(key);
  return short_key ? dict.getKey(short_key) : QPDFObjectHandle::newNull();
}

// A return of 0 means the name is not one of these families, and callers test it as false.
int DeviceComponents(const std::string& name) {
  if (name == "DeviceGray" || name == "G" || name == "CalGray") return 1;
  if (name == "DeviceRGB" || name == "RGB" || name == "CalRGB" || name == "Lab") return 3;
  if (name == "DeviceCMYK" || name == "CMYK") return 4;
  return 0;
}

// Reads a lookup table, a string or a stream (decoded with our filters).
std::vector<std::uint8_t> LookupBytes(QPDFObjectHandle table, std::size_t size) {
  std::vector<std::uint8_t> bytes;
  if (table.isString()) {
    const std::string text = table.getStringValue();
    bytes.assign(text.begin(), text.end());
  } else if (table.isStream()) {
    // A palette qpdf cannot read costs its image its colours, not the run.
    try {
      // The cap of size + 4096 bounds the decode, and any bytes beyond size are cut by the resize
      // below.
      DecodedStream decoded = DecodeChain(RawStreamBytes(table), FilterChain(table.getDict()), {size + 4096});
      bytes = std::move(decoded.data);
    } catch (const std::exception&) {
      bytes.clear();
    }
  }
  // The resize both truncates and pads. For example, hival 3 with an RGB base needs 12 bytes, so a
  // 10-byte string gets two zero bytes.
  bytes.resize(size, 0);  // a short table reads as black past its end
  return bytes;
}

// Fills components, space and the Indexed fields; false for a space the
// tool cannot give a component count for.
bool ResolveSpace(QPDFObjectHandle cs, QPDFObjectHandle resources, ImageInfo& info, int depth) {
  if (depth > kMaxSpaceDepth) return false;
  // A one-element array such as [/DeviceRGB] is treated like the bare name.
  if (cs.isArray() && cs.getArrayNItems() == 1) cs = cs.getArrayItem(0);
  if (cs.isName()) {
    // substr(1) drops the leading '/' of the PDF name.
    const std::string name = cs.getName().substr(1);
    if (int n = DeviceComponents(name)) {
      info.components = n;
      info.space = name == "G" ? "DeviceGray" : name == "RGB" ? "DeviceRGB" : name == "CMYK" ? "DeviceCMYK" : name;
      return true;
    }
    // A name that is not a device space is looked up in the resources' /ColorSpace dictionary, and
    // each lookup counts against the depth limit.
    if (resources.isDictionary()) {
      QPDFObjectHandle named = resources.getKey("/ColorSpace");
      if (named.isDictionary() && named.hasKey(cs.getName()))
        return ResolveSpace(named.getKey(cs.getName()), resources, info, depth + 1);
    }
    info.space = name;
    return false;
  }
  if (!cs.isArray() || cs.getArrayNItems() < 1 || !cs.getArrayItem(0).isName()) return false;
  const std::string family = cs.getArrayItem(0).getName().substr(1);
  QPDFObjectHandle first = cs.getArrayNItems() > 1 ? cs.getArrayItem(1) : QPDFObjectHandle::newNull();
  if (family == "ICCBased") {
    QPDFObjectHandle n = first.isStream() ? first.getDict().getKey("/N") : QPDFObjectHandle::newNull();
    info.components = n.isInteger() ? static_cast<int>(n.getIntValue()) : 0;
    info.space = "ICCBased(" + std::to_string(info.components) + ")";
    // An N outside 1..32 returns false but keeps the count in the space text. DescribeImage then
    // resets components to 1.
    return info.components >= 1 && info.components <= 32;
  }
  if (int n = DeviceComponents(family)) {
    info.components = n;
    info.space = family;
    return true;
  }
  if (family == "Separation") {
    // Separation always gives one component, whatever its alternate space.
    info.components = 1;
    info.space = "Separation";
    return true;
  }
  if (family == "DeviceN") {
    info.components = first.isArray() ? first.getArrayNItems() : 0;
    info.space = "DeviceN(" + std::to_string(info.components) + ")";
    return info.components >= 1 && info.components <= 32;
  }
  if ((family == "Indexed" || family == "I") && cs.getArrayNItems() >= 4) {
    ImageInfo base;
    // An Indexed space whose base is itself Indexed, or whose base cannot be resolved, is
    // rejected.
    if (!ResolveSpace(first, resources, base, depth + 1) || base.indexed) return false;
    QPDFObjectHandle hival = cs.getArrayItem(2);
    info.indexed = true;
    info.components = 1;
    info.base_components = base.components;
    // hival is clamped to 0..255, and a missing or non-integer value gives 255. For example, hival
    // 15 over an RGB base needs a 48-byte palette.
    info.hival = hival.isInteger() ? static_cast<int>(std::clamp<long long>(hival.getIntValue(), 0, 255)) : 255;
    info.lookup = LookupBytes(cs.getArrayItem(3), static_cast<std::size_t>(info.hival + 1) * base.components);
    info.space = "Indexed(" + base.space + "," + std::to_string(info.hival) + ")";
    return true;
  }
  info.space = family;
  return false;
}

// Reads samples of `bits` bits from a row.
class SampleReader {
 public:
  SampleReader(const std::uint8_t* row, int bits) : row_(row), bits_(bits) {}
  // Depths of 1, 2 and 4 are packed most significant bit first. For example, at 2 bits, index 5 is
  // bit 10, so the shift is 8-2-2=4 and the value is (row[1] >> 4) & 3.
  std::uint32_t At(std::uint64_t index) const {
    switch (bits_) {
      case 8: return row_[index];
      case 16: return std::uint32_t{row_[2 * index]} << 8 | row_[2 * index + 1];
      default: {
        const std::uint64_t bit = index * static_cast<std::uint64_t>(bits_);
        const int shift = 8 - bits_ - static_cast<int>(bit % 8);
        return (row_[bit / 8] >> shift) & ((1u << bits_) - 1);
      }
    }
  }

 private:
  const std::uint8_t* row_;
  int bits_;
};

// Maps a sample through the Decode range of its component to 0..maxval.
class SampleScale {
 public:
  // top_ is the largest sample value, for example 15 for 4 bits. The reference member ties the
  // scale's life to info.
  SampleScale(const ImageInfo& info, std::uint32_t maxval) : info_(info), maxval_(maxval), top_((1u << info.bits) - 1) {}
  std::uint32_t Value(std::uint32_t sample, int component) const {
    // Without a Decode array of two numbers per component, the scale is linear and rounded. For
    // example, 4-bit sample 10 with maxval 255 gives (2550+7)/15 = 170.
    if (info_.decode.size() != static_cast<std::size_t>(2 * info_.components))
      return static_cast<std::uint32_t>((std::uint64_t{sample} * maxval_ + top_ / 2) / top_);
    const double low = info_.decode[2 * component], high = info_.decode[2 * component + 1];
    // Decode maps the sample into low..high before clamping to 0..1, so [1 0] inverts.
    const double f = std::clamp(low + sample * (high - low) / top_, 0.0, 1.0);
    return static_cast<std::uint32_t>(std::lround(f * maxval_));
  }
  // An Indexed sample's palette entry.
  std::uint32_t Index(std::uint32_t sample) const {
    double index = sample;
    // With a two-entry Decode, the index is mapped linearly and then rounded. Either way it is
    // clamped to hival, so an out-of-range sample uses the last palette entry.
    if (info_.decode.size() == 2) index = info_.decode[0] + sample * (info_.decode[1] - info_.decode[0]) / top_;
    return static_cast<std::uint32_t>(std::clamp(std::lround(index), 0L, static_cast<long>(info_.hival)));
  }

 private:
  const ImageInfo& info_;
  std::uint32_t maxval_;
  std::uint32_t top_;
};

// Masks, and 1-bit grey without alpha, are written as PBM. A 1-bit Indexed image is not bilevel,
// because it is written through its palette.
bool IsBilevel(const ImageInfo& info, bool alpha) {
  return info.mask || (info.components == 1 && info.bits == 1 && !info.indexed && !alpha);
}

// An Indexed image writes its base space's channels, not its single index.
int Channels(const ImageInfo& info) { return info.indexed ? info.base_components : info.components; }

// Channel counts other than 1, 3 and 4 get no TUPLTYPE line.
const char* TupleType(int channels) {
  return channels == 1 ? "GRAYSCALE" : channels == 3 ? "RGB" : channels == 4 ? "CMYK" : nullptr;
}

// One row of samples, zero-padded when the data end early.
const std::uint8_t* RowAt(const std::vector<std::uint8_t>& samples, std::uint64_t row_bytes, std::uint32_t y,
                          std::vector<std::uint8_t>& padded) {
  // A row past the end of the data is all zeros, and a row cut short is copied and then
  // zero-filled. The returned pointer may point into padded, so it is valid only until that buffer
  // is reused.
  const std::uint64_t start = row_bytes * y;
  if (start + row_bytes <= samples.size()) return samples.data() + start;
  padded.assign(row_bytes, 0);
  if (start < samples.size()) std::copy(samples.begin() + static_cast<std::ptrdiff_t>(start), samples.end(), padded.begin());
  return padded.data();
}

bool WritePbm(std::FILE* out, const ImageInfo& info, const std::vector<std::uint8_t>& samples) {
  std::fprintf(out, "P4\n%u %u\n", info.width, info.height);
  // PBM has 1 = black; PDF grey and masks 0 = black unless Decode is [1 0].
  const bool invert = !(info.decode.size() == 2 && info.decode[0] > info.decode[1]);
  const std::uint64_t row_bytes = info.RowBytes();
  // The mask clears the padding bits past the width in the last byte. For width 10, the shift is
  // (8-2)%8=6, giving 0xC0, which keeps two bits. A width that is a multiple of 8 gives 0xFF.
  const auto last_mask = static_cast<std::uint8_t>(0xFF << ((8 - info.width % 8) % 8));
  std::vector<std::uint8_t> padded, row(row_bytes);
  for (std::uint32_t y = 0; y < info.height; ++y) {
    const std::uint8_t* in = RowAt(samples, row_bytes, y, padded);
    for (std::uint64_t i = 0; i < row_bytes; ++i) row[i] = static_cast<std::uint8_t>(invert ? ~in[i] : in[i]);
    row[row_bytes - 1] &= last_mask;
    if (std::fwrite(row.data(), 1, row.size(), out) != row.size()) return false;
  }
  return true;
}

}  // namespace

// Width, height, components and bits joined by "x", for example "640x480x3x8".
std::string ImageInfo::Dimensions() const {
  return std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(components) + "x" +
         std::to_string(bits);
}

std::optional<ImageInfo> DescribeImage(QPDFObjectHandle dict, QPDFObjectHandle resources) {
  if (!dict.isDictionary()) return std::nullopt;
  QPDFObjectHandle width = Entry(dict, "/Width", "/W"), height = Entry(dict, "/Height", "/H");
  if (!width.isInteger() || !height.isInteger()) return std::nullopt;
  // Each side is capped at 1<<24, which is 16777216. Wider or taller images are treated as
  // unusable.
  constexpr long long kMaxSide = 1 << 24;
  if (width.getIntValue() < 1 || height.getIntValue() < 1 || width.getIntValue() > kMaxSide ||
      height.getIntValue() > kMaxSide)
    return std::nullopt;
  ImageInfo info;
  info.width = static_cast<std::uint32_t>(width.getIntValue());
  info.height = static_cast<std::uint32_t>(height.getIntValue());
  QPDFObjectHandle mask = Entry(dict, "/ImageMask", "/IM");
  info.mask = mask.isBool() && mask.getBoolValue();
  QPDFObjectHandle bits = Entry(dict, "/BitsPerComponent", "/BPC");
  if (info.mask) {
    info.bits = 1;
    info.space = "mask";
  } else {
    if (bits.isInteger()) info.bits = static_cast<int>(bits.getIntValue());
    // Depths other than 1, 2, 4, 8 and 16 make the dictionary unusable as an image.
    if (info.bits != 1 && info.bits != 2 && info.bits != 4 && info.bits != 8 && info.bits != 16) return std::nullopt;
    QPDFObjectHandle cs = Entry(dict, "/ColorSpace", "/CS");
    if (cs.isNull()) info.space = "none";
    info.known_space = !cs.isNull() && ResolveSpace(cs, resources, info, 0);
    // An unknown space keeps a plausible count only: sizes are computed from it.
    if (!info.known_space && (info.components < 1 || info.components > 32)) info.components = 1;
  }
  QPDFObjectHandle decode = Entry(dict, "/Decode", "/D");
  // Decode is kept only with exactly two numbers per component. A wrong length or a non-number
  // leaves it empty, and SampleScale then uses the default linear scale.
  if (decode.isArray() && decode.getArrayNItems() == 2 * info.components)
    for (QPDFObjectHandle item : decode.getArrayAsVector()) {
      if (!item.isNumber()) {
        info.decode.clear();
        break;
      }
      info.decode.push_back(item.getNumericValue());
    }
  return info;
}

void ApplyCodecLayout(ImageInfo& info, const SampleLayout& layout) {
  // Masks and Indexed images keep the dictionary's description, because their output depends on
  // its bit layout and palette.
  if (info.mask || info.indexed) return;
  // The codec's component count replaces the dictionary's when the space is unknown or disagrees.
  // Decode is cleared because it was sized for the old count.
  if (layout.components && (!info.known_space || info.components != static_cast<int>(layout.components))) {
    info.components = static_cast<int>(layout.components);
    if (!info.known_space) info.space = layout.components == 1 ? "grey (from the codec)" : "colour (from the codec)";
    info.decode.clear();
  }
  // After any codec layout, samples are taken as 8-bit unless the codec reports 16.
  info.bits = static_cast<int>(layout.bits == 16 ? 16 : 8);
}

std::uint64_t PnmRowBytes(const ImageInfo& info, bool alpha) {
  // PBM rows are padded to whole bytes, so a 10x3 mask takes 2 bytes per row, 6 in all.
  if (IsBilevel(info, alpha)) return (std::uint64_t{info.width} + 7) / 8 * info.height;
  // An Indexed image is written with 8-bit samples even when its index is 16-bit, because the
  // palette holds bytes.
  const std::uint64_t sample_bytes = info.bits == 16 && !info.indexed ? 2 : 1;
  // For example, 100x50 8-bit RGB with alpha takes 100*50*4 = 20000 bytes.
  return std::uint64_t{info.width} * info.height * (Channels(info) + (alpha ? 1 : 0)) * sample_bytes;
}

std::string PnmExtension(const ImageInfo& info, bool alpha) {
  if (IsBilevel(info, alpha)) return "pbm";
  const int channels = Channels(info);
  // Alpha, CMYK and any other channel count go to PAM. Only plain grey and RGB use PGM or PPM.
  if (alpha || (channels != 1 && channels != 3)) return "pam";
  return channels == 1 ? "pgm" : "ppm";
}

bool WritePnm(std::FILE* out, const ImageInfo& info, const std::vector<std::uint8_t>& samples,
              const AlphaPlane* alpha) {
  // A mask is written as PBM even when alpha is passed, and the alpha plane is then not written.
  if (IsBilevel(info, alpha != nullptr)) return WritePbm(out, info, samples) && !std::ferror(out);
  const int channels = Channels(info);
  const bool wide = info.bits == 16 && !info.indexed;
  const std::uint32_t maxval = wide ? 65535 : 255;
  const std::string extension = PnmExtension(info, alpha != nullptr);
  if (extension == "pam") {
    std::fprintf(out, "P7\nWIDTH %u\nHEIGHT %u\nDEPTH %d\nMAXVAL %u\n", info.width, info.height,
                 channels + (alpha ? 1 : 0), maxval);
    if (const char* type = TupleType(channels)) std::fprintf(out, "TUPLTYPE %s%s\n", type, alpha ? "_ALPHA" : "");
    std::fprintf(out, "ENDHDR\n");
  } else {
    // Only one or three channels reach this branch, giving P5 or P6.
    std::fprintf(out, "P%c\n%u %u\n%u\n", channels == 1 ? '5' : '6', info.width, info.height, maxval);
  }
  const SampleScale scale(info, maxval);
  std::optional<SampleScale> alpha_scale;
  if (alpha) alpha_scale.emplace(alpha->info, maxval);
  std::vector<std::uint8_t> padded, alpha_padded, row;
  for (std::uint32_t y = 0; y < info.height; ++y) {
    // The row size comes from the image's own bits, which for an Indexed image is the index depth.
    const SampleReader in(RowAt(samples, info.RowBytes(), y, padded), info.bits);
    std::optional<SampleReader> alpha_in;
    // The alpha plane is read with its own depth and row size for the same y. DecodeImage keeps
    // alpha only when its width and height match the image.
    if (alpha) alpha_in.emplace(RowAt(alpha->samples, alpha->info.RowBytes(), y, alpha_padded), alpha->info.bits);
    row.clear();
    auto put = [&](std::uint32_t value) {
      if (wide) row.push_back(static_cast<std::uint8_t>(value >> 8));
      row.push_back(static_cast<std::uint8_t>(value));
    };
    for (std::uint32_t x = 0; x < info.width; ++x) {
      if (info.indexed) {
        const std::uint32_t index = scale.Index(in.At(x));
        // Palette entries are bytes and are written as they are. For an Indexed image wide is
        // false, so each is one byte.
        for (int c = 0; c < channels; ++c) put(info.lookup[index * channels + c]);
      } else {
        // Components are interleaved, so sample x*channels+c is component c of pixel x.
        for (int c = 0; c < channels; ++c) put(scale.Value(in.At(std::uint64_t{x} * channels + c), c));
      }
      if (alpha) put(alpha_scale->Value(alpha_in->At(x), 0));
    }
    // A short write returns false at once. The final ferror test also catches a failed header
    // write.
    if (std::fwrite(row.data(), 1, row.size(), out) != row.size()) return false;
  }
  return !std::ferror(out);
}

}  // namespace pdfcodec
