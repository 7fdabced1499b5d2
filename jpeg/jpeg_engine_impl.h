// The libjpeg driver, written once and compiled once per library build:
// jpeg_core_8bit.cpp includes it after the system jpeglib.h, and
// jpeg_core_12bit.cpp after the renamed 12-bit one. The including file
// defines JPEG_ENGINE_NAMESPACE and JPEG_ENGINE_FACTORY.
//
// Error handling: error_exit longjmps back to the setjmp of the engine call
// that is running. Only trivially destructible objects live in the frames
// between the two, and the data hooks never let a C++ exception into the
// library (EngineAccess catches them).

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include "jpeg/jpeg_engine.h"

#if !defined(JPEG_ENGINE_NAMESPACE) || !defined(JPEG_ENGINE_FACTORY)
#error "define JPEG_ENGINE_NAMESPACE and JPEG_ENGINE_FACTORY before including this file"
#endif

namespace pdfcodecs::jpeg {
namespace JPEG_ENGINE_NAMESPACE {
namespace {

// Hostile headers may declare images whose progressive coefficient buffers
// would need many gigabytes; past this the library fails with an error
// instead of allocating. A 16000 x 16000 4:4:4 progressive image fits.
constexpr long kMaxLibraryMemory = 1536L * 1024 * 1024;
// Every progressive scan costs a pass over the whole image; real files have
// about ten, so a stream with more scans than this is refused.
constexpr int kMaxScans = 1000;

class Engine;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf* jump;
};

// The source reads 4096-byte blocks but hands the library up to this many
// at once: libjpeg-turbo's fast Huffman decoder runs only while at least
// 512 bytes are buffered, so a buffer of one block would put an eighth of
// the data on the slow path.
constexpr std::uint32_t kSourceBlocks = 16;

struct SourceManager {
  jpeg_source_mgr pub;
  Engine* self;
  JOCTET buffer[kIoBlock * kSourceBlocks];
};

struct DestinationManager {
  jpeg_destination_mgr pub;
  Engine* self;
  JOCTET buffer[kIoBlock];
};

struct ProgressManager {
  jpeg_progress_mgr pub;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

[[maybe_unused]] unsigned char SampleToByte(JSAMPLE s) {
#if BITS_IN_JSAMPLE == 8
  return s;
#else
  return static_cast<unsigned char>((s >> 4) & 0xFF);
#endif
}

[[maybe_unused]] JSAMPLE ByteToSample(unsigned char b) {
#if BITS_IN_JSAMPLE == 8
  return b;
#else
  return static_cast<JSAMPLE>(b << 4);
#endif
}

class Engine final : public JpegEngine {
 public:
  explicit Engine(JPEG_Core* owner) : owner_(owner) {
    jpeg_std_error(&error_.pub);
    error_.pub.error_exit = ErrorExit;
    error_.pub.emit_message = EmitMessage;
    error_.pub.output_message = OutputMessage;
    error_.pub.format_message = FormatMessage;
    error_.pub.reset_error_mgr = ResetErrorManager;
    error_.pub.trace_level = 0;
    error_.pub.addon_message_table = nullptr;
    error_.jump = nullptr;
    progress_.pub.progress_monitor = LimitScans;
  }

  ~Engine() override {
    if (decompressor_) jpeg_destroy_decompress(&d_);
    if (compressor_) jpeg_destroy_compress(&c_);
    MKfree(samples_);
  }

  std::uint32_t Bits() const override { return BITS_IN_JSAMPLE; }

  bool OpenDecompressor() override {
    return Guarded([&] {
      d_.err = &error_.pub;
      jpeg_create_decompress(&d_);
      decompressor_ = true;
      d_.mem->max_memory_to_use = kMaxLibraryMemory;
      d_.progress = &progress_.pub;
      owner_->d_src_init_src(&d_);
    });
  }

  HeaderResult ReadHeader(bool require_image, JpegHeader* header) override {
    int result = JPEG_SUSPENDED;
    if (!Guarded([&] { result = jpeg_read_header(&d_, require_image ? TRUE : FALSE); }))
      return HeaderResult::kFailed;
    if (result == JPEG_HEADER_TABLES_ONLY) return HeaderResult::kTablesOnly;
    if (result != JPEG_HEADER_OK) return HeaderResult::kFailed;  // our source never suspends
    header->width = d_.image_width;
    header->height = d_.image_height;
    header->components = static_cast<std::uint32_t>(d_.num_components);
    header->precision = static_cast<std::uint32_t>(d_.data_precision);
    header->space = static_cast<JPEG_COLOR_SPACE>(d_.jpeg_color_space);
    return HeaderResult::kImage;
  }

  bool StartDecompress(JPEG_COLOR_SPACE source_space, JPEG_COLOR_SPACE out_space, bool blue_first,
                       OutputShape* shape) override {
    if (!Guarded([&] {
          if (source_space != JPEG_CS_UNKNOWN) d_.jpeg_color_space = static_cast<J_COLOR_SPACE>(source_space);
          // libjpeg-turbo writes B, G, R itself, in its fast colour converters.
          d_.out_color_space = blue_first && out_space == JPEG_CS_RGB ? JCS_EXT_BGR
                                                                      : static_cast<J_COLOR_SPACE>(out_space);
          jpeg_start_decompress(&d_);
        }))
      return false;
    shape->width = d_.output_width;
    shape->components = static_cast<std::uint32_t>(d_.output_components);
    return AllocateSampleRow(static_cast<std::size_t>(d_.output_width) * shape->components);
  }

  bool RowsRemain() const override { return d_.output_scanline < d_.output_height; }

  bool ReadRow(unsigned char* bytes) override {
#if BITS_IN_JSAMPLE == 8
    JSAMPROW row = bytes;
#else
    JSAMPROW row = samples_;
#endif
    JDIMENSION rows = 0;
    if (!Guarded([&] { rows = jpeg_read_scanlines(&d_, &row, 1); }) || rows != 1) return false;
#if BITS_IN_JSAMPLE != 8
    for (std::size_t i = 0; i < row_samples_; ++i) bytes[i] = SampleToByte(samples_[i]);
#endif
    return true;
  }

  bool FinishDecompress() override {
    return Guarded([&] { jpeg_finish_decompress(&d_); });
  }

  void InstallSource(jpeg_decompress_struct* cinfo) override {
    if (!cinfo->src) cinfo->src = &NewManager<SourceManager>(reinterpret_cast<j_common_ptr>(cinfo))->pub;
    jpeg_source_mgr* src = cinfo->src;
    src->init_source = InitSource;
    src->fill_input_buffer = FillInputBuffer;
    src->skip_input_data = SkipInputData;
    src->resync_to_restart = jpeg_resync_to_restart;
    src->term_source = TermSource;
    src->next_input_byte = nullptr;
    src->bytes_in_buffer = 0;
  }

  std::uint32_t TakeUnreadInput(const unsigned char** data) override {
    jpeg_source_mgr* src = d_.src;
    if (!src || src->bytes_in_buffer == 0 || src->next_input_byte == kEndOfImage) return 0;
    *data = src->next_input_byte;
    const auto count = static_cast<std::uint32_t>(src->bytes_in_buffer);
    src->next_input_byte = nullptr;
    src->bytes_in_buffer = 0;
    return count;
  }

  void ExportTables(JpegTables* tables) const override {
    for (int i = 0; i < JpegTables::kSlots; ++i) {
      if (const JQUANT_TBL* q = d_.quant_tbl_ptrs[i]) {
        tables->has_quant[i] = true;
        std::memcpy(tables->quant[i], q->quantval, sizeof tables->quant[i]);
      }
      ExportHuffman(d_.dc_huff_tbl_ptrs[i], &tables->has_dc[i], tables->dc_bits[i], tables->dc_values[i]);
      ExportHuffman(d_.ac_huff_tbl_ptrs[i], &tables->has_ac[i], tables->ac_bits[i], tables->ac_values[i]);
    }
  }

  bool ImportTables(const JpegTables& tables) override {
    auto* common = reinterpret_cast<j_common_ptr>(&d_);
    return Guarded([&] {
      for (int i = 0; i < JpegTables::kSlots; ++i) {
        if (tables.has_quant[i]) {
          if (!d_.quant_tbl_ptrs[i]) d_.quant_tbl_ptrs[i] = jpeg_alloc_quant_table(common);
          std::memcpy(d_.quant_tbl_ptrs[i]->quantval, tables.quant[i], sizeof tables.quant[i]);
        }
        ImportHuffman(common, tables.has_dc[i], tables.dc_bits[i], tables.dc_values[i], &d_.dc_huff_tbl_ptrs[i]);
        ImportHuffman(common, tables.has_ac[i], tables.ac_bits[i], tables.ac_values[i], &d_.ac_huff_tbl_ptrs[i]);
      }
    });
  }

  bool OpenCompressor(std::uint32_t color, std::uint32_t width, std::uint32_t height,
                      unsigned char quality) override {
    if (!Guarded([&] {
          c_.err = &error_.pub;
          jpeg_create_compress(&c_);
          compressor_ = true;
          owner_->d_dst_init_dst(&c_);
          c_.image_width = width;
          c_.image_height = height;
          c_.input_components = color == 0 ? 1 : 3;
          c_.in_color_space = color == 0 ? JCS_GRAYSCALE : JCS_RGB;
          jpeg_set_defaults(&c_);
          jpeg_set_quality(&c_, quality, TRUE);
        }))
      return false;
    return AllocateSampleRow(static_cast<std::size_t>(width) * static_cast<std::size_t>(c_.input_components));
  }

  bool WriteTablesOnly() override {
    return Guarded([&] { jpeg_write_tables(&c_); });
  }

  bool StartCompress(bool write_all_tables) override {
    return Guarded([&] { jpeg_start_compress(&c_, write_all_tables ? TRUE : FALSE); });
  }

  bool WriteRow(const unsigned char* bytes) override {
#if BITS_IN_JSAMPLE == 8
    JSAMPROW row = const_cast<JSAMPROW>(bytes);  // the library only reads it
#else
    for (std::size_t i = 0; i < row_samples_; ++i) samples_[i] = ByteToSample(bytes[i]);
    JSAMPROW row = samples_;
#endif
    JDIMENSION rows = 0;
    return Guarded([&] { rows = jpeg_write_scanlines(&c_, &row, 1); }) && rows == 1;
  }

  bool FinishCompress() override {
    return Guarded([&] { jpeg_finish_compress(&c_); });
  }

  void InstallDestination(jpeg_compress_struct* cinfo) override {
    if (!cinfo->dest) cinfo->dest = &NewManager<DestinationManager>(reinterpret_cast<j_common_ptr>(cinfo))->pub;
    cinfo->dest->init_destination = InitDestination;
    cinfo->dest->empty_output_buffer = EmptyOutputBuffer;
    cinfo->dest->term_destination = TermDestination;
  }

 private:
  // Runs library calls with error_exit pointed at this frame's jmp_buf; a
  // library error comes back here as false. The frame stays alive while
  // call runs, and the lambdas hold only trivially destructible objects,
  // so longjmp skips no destructor.
  template <class Call>
  bool Guarded(Call&& call) {
    std::jmp_buf jump;
    error_.jump = &jump;
    if (setjmp(jump)) {
      error_.jump = nullptr;
      return false;
    }
    call();
    error_.jump = nullptr;
    return true;
  }

  // Rows of 12-bit samples go through samples_; 8-bit rows need none.
  bool AllocateSampleRow(std::size_t samples) {
    row_samples_ = samples;
#if BITS_IN_JSAMPLE != 8
    MKfree(samples_);
    samples_ = static_cast<JSAMPLE*>(MKallocI(samples * sizeof(JSAMPLE), 0xFF));
    if (!samples_) return false;
#endif
    return true;
  }

  static_assert(JpegTables::kSlots == NUM_QUANT_TBLS && JpegTables::kSlots == NUM_HUFF_TBLS);
  static_assert(sizeof(JQUANT_TBL::quantval) == sizeof(JpegTables::quant[0]));
  static_assert(sizeof(JHUFF_TBL::bits) == 17 && sizeof(JHUFF_TBL::huffval) == 256);

  static void ExportHuffman(const JHUFF_TBL* table, bool* present, std::uint8_t* bits, std::uint8_t* values) {
    if (!table) return;
    *present = true;
    std::memcpy(bits, table->bits, sizeof table->bits);
    std::memcpy(values, table->huffval, sizeof table->huffval);
  }

  static void ImportHuffman(j_common_ptr cinfo, bool present, const std::uint8_t* bits,
                            const std::uint8_t* values, JHUFF_TBL** slot) {
    if (!present) return;
    if (!*slot) *slot = jpeg_alloc_huff_table(cinfo);
    std::memcpy((*slot)->bits, bits, sizeof (*slot)->bits);
    std::memcpy((*slot)->huffval, values, sizeof (*slot)->huffval);
  }

  // A source or destination manager from the permanent pool: it lives as
  // long as the library object.
  template <class Manager>
  Manager* NewManager(j_common_ptr cinfo) {
    auto* manager = static_cast<Manager*>((*cinfo->mem->alloc_small)(cinfo, JPOOL_PERMANENT, sizeof(Manager)));
    manager->self = this;
    return manager;
  }

  static void ErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (!err->jump) std::abort();  // every library call runs under a setjmp
    std::longjmp(*err->jump, 1);
  }
  static void EmitMessage(j_common_ptr, int) {}
  static void OutputMessage(j_common_ptr) {}
  static void FormatMessage(j_common_ptr, char*) {}
  static void ResetErrorManager(j_common_ptr cinfo) {
    cinfo->err->num_warnings = 0;
    cinfo->err->msg_code = 0;
  }

  static void LimitScans(j_common_ptr cinfo) {
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
      cinfo->err->msg_code = JERR_NOT_COMPILED;
      (*cinfo->err->error_exit)(cinfo);
    }
  }

  static void InitSource(j_decompress_ptr) {}
  static void TermSource(j_decompress_ptr) {}

  static boolean FillInputBuffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    JPEG_Core* owner = src->self->owner_;
    const unsigned char* data = nullptr;
    std::uint32_t count = EngineAccess::NextInput(owner, src->buffer, kIoBlock, &data);
    if (data == src->buffer) {
      // Whole blocks came: take more while they keep coming whole.
      const unsigned char* more = nullptr;
      for (std::uint32_t got = count; got == kIoBlock && count < sizeof src->buffer; count += got) {
        got = EngineAccess::NextInput(owner, src->buffer + count, kIoBlock, &more);
        if (more != src->buffer + count) break;  // cannot happen once read-ahead bytes are used
      }
    }
    if (count == 0) {
      // The data ran out: an end-of-image marker lets the library finish
      // the image from what it has.
      EngineAccess::NoteInputEndedEarly(owner);
      src->pub.next_input_byte = kEndOfImage;
      src->pub.bytes_in_buffer = sizeof kEndOfImage;
    } else {
      src->pub.next_input_byte = data;
      src->pub.bytes_in_buffer = count;
    }
    return TRUE;
  }

  static void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    std::size_t n = static_cast<std::size_t>(count);
    while (n > src->bytes_in_buffer) {
      n -= src->bytes_in_buffer;
      FillInputBuffer(cinfo);
    }
    src->next_input_byte += n;
    src->bytes_in_buffer -= n;
  }

  static void InitDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kIoBlock;
  }

  static boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
    EngineAccess::Output(dest->self->owner_, dest->buffer, kIoBlock);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kIoBlock;
    return TRUE;
  }

  static void TermDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
    const std::size_t used = kIoBlock - dest->pub.free_in_buffer;
    if (used > 0) EngineAccess::Output(dest->self->owner_, dest->buffer, static_cast<std::uint32_t>(used));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kIoBlock;
  }

  JPEG_Core* owner_;
  ErrorManager error_;
  ProgressManager progress_;
  jpeg_decompress_struct d_{};
  jpeg_compress_struct c_{};
  bool decompressor_ = false;
  bool compressor_ = false;
  std::size_t row_samples_ = 0;
  JSAMPLE* samples_ = nullptr;  // 12-bit rows; unused with 8-bit samples
};

}  // namespace
}  // namespace JPEG_ENGINE_NAMESPACE

JpegEngine* JPEG_ENGINE_FACTORY(JPEG_Core* owner) {
  try {
    return new JPEG_ENGINE_NAMESPACE::Engine(owner);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace pdfcodecs::jpeg
