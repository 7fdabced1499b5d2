/*
 * Connects OpenJPEG streams and codecs to the JPEG2000 hooks. A HookStreamState holds the codec
 * and a position kept here: read and write callbacks advance it, input seeks and skips become
 * absolute hook seeks from it, and output ones become relative moves. Codecs are made with every
 * message handler discarding its text and with zero worker threads. MeasureInputLength finds the
 * data's length by seeking and reading single bytes, which leaves the input at its last probe.
 */
#include "jpeg2000/jpeg2000_opj.h"

#include <algorithm>
#include <limits>

namespace pdfcodecs::jpeg2000 {
namespace {

constexpr OPJ_SIZE_T kStreamBuffer = 64 * 1024;
constexpr std::int64_t kMaxHookOffset = std::numeric_limits<std::int32_t>::max();
constexpr OPJ_SIZE_T kStreamFailed = static_cast<OPJ_SIZE_T>(-1);

HookStreamState& State(void* user) { return *static_cast<HookStreamState*>(user); }

OPJ_SIZE_T ReadInput(void* buffer, OPJ_SIZE_T count, void* user) {
  HookStreamState& s = State(user);
  // Counts past INT_MAX are cut to INT_MAX; a short read is passed on as it is.
  const int want = static_cast<int>(std::min<OPJ_SIZE_T>(count, std::numeric_limits<int>::max()));
  const int got = s.codec->Input_Read(static_cast<char*>(buffer), want);
  if (got <= 0) return kStreamFailed;  // OpenJPEG's end-of-stream answer
  s.position += static_cast<std::uint32_t>(got);
  return static_cast<OPJ_SIZE_T>(got);
}

// The input hooks seek from the start of the data, so every move is made
// absolute from the position we keep.
OPJ_BOOL SeekInput(OPJ_OFF_T position, void* user) {
  HookStreamState& s = State(user);
  if (position < 0 || position > kMaxHookOffset) return OPJ_FALSE;
  if (s.codec->Input_Seek(static_cast<std::int32_t>(position), 0) != 0) return OPJ_FALSE;
  s.position = static_cast<std::uint64_t>(position);
  return OPJ_TRUE;
}

OPJ_OFF_T SkipInput(OPJ_OFF_T count, void* user) {
  // A negative target fails in SeekInput, and OpenJPEG is then given -1 instead of the count.
  const std::int64_t target = static_cast<std::int64_t>(State(user).position) + count;
  return SeekInput(target, user) ? count : -1;
}

OPJ_SIZE_T WriteOutput(void* buffer, OPJ_SIZE_T count, void* user) {
  HookStreamState& s = State(user);
  if (count > static_cast<OPJ_SIZE_T>(std::numeric_limits<int>::max())) return kStreamFailed;
  const int n = static_cast<int>(count);
  // A short write fails the whole call and leaves the position where it was.
  if (s.codec->Output_Write(static_cast<char*>(buffer), n) != n) return kStreamFailed;
  s.position += count;
  return count;
}

// The output's own start is unknown to us, so moves are relative.
bool MoveOutput(HookStreamState& s, std::int64_t count) {
  const std::int64_t target = static_cast<std::int64_t>(s.position) + count;
  // The move must fit a 32-bit hook offset and land at or after 0: at position 10 a count of -20
  // aims at -10 and is refused without touching the hook.
  if (count < -kMaxHookOffset || count > kMaxHookOffset || target < 0) return false;
  if (s.codec->Output_Seek(static_cast<std::int32_t>(count), 1) != 0) return false;
  s.position = static_cast<std::uint64_t>(target);
  return true;
}

OPJ_OFF_T SkipOutput(OPJ_OFF_T count, void* user) { return MoveOutput(State(user), count) ? count : -1; }

OPJ_BOOL SeekOutput(OPJ_OFF_T position, void* user) {
  HookStreamState& s = State(user);
  // The absolute position becomes a move from the kept one: seeking to 100 at position 40 calls
  // Output_Seek(60, 1).
  return position >= 0 && MoveOutput(s, position - static_cast<std::int64_t>(s.position)) ? OPJ_TRUE : OPJ_FALSE;
}

void Quiet(const char*, void*) {}

OpjCodec Silenced(opj_codec_t* raw) {
  OpjCodec codec(raw);
  if (codec) {
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_error_handler(codec.get(), Quiet, nullptr);
  }
  return codec;
}

}  // namespace

namespace {

// A stream over the hooks in one direction, moved by skip and seek.
OpjStream MakeHookStream(HookStreamState& state, bool input, opj_stream_skip_fn skip, opj_stream_seek_fn seek) {
  OpjStream stream(opj_stream_create(kStreamBuffer, input ? OPJ_TRUE : OPJ_FALSE));
  if (!stream) return stream;
  // The state may be reused for a new stream, so its position starts again at 0. No free function
  // is given, so the state is not released by the stream and must outlive it.
  state.position = 0;
  opj_stream_set_user_data(stream.get(), &state, nullptr);
  opj_stream_set_skip_function(stream.get(), skip);
  opj_stream_set_seek_function(stream.get(), seek);
  return stream;
}

}  // namespace

OpjStream MakeInputStream(HookStreamState& state, std::uint64_t length) {
  OpjStream stream = MakeHookStream(state, true, SkipInput, SeekInput);
  if (stream) {
    opj_stream_set_user_data_length(stream.get(), length);
    opj_stream_set_read_function(stream.get(), ReadInput);
  }
  return stream;
}

OpjStream MakeOutputStream(HookStreamState& state) {
  OpjStream stream = MakeHookStream(state, false, SkipOutput, SeekOutput);
  if (stream) opj_stream_set_write_function(stream.get(), WriteOutput);
  return stream;
}

OpjCodec MakeDecoder(OPJ_CODEC_FORMAT format) {
  OpjCodec codec = Silenced(opj_create_decompress(format));
  // No worker threads, whatever OPJ_NUM_THREADS says: the library has no
  // threads of its own. A build without thread support refuses the call,
  // which is as good.
  if (codec) opj_codec_set_threads(codec.get(), 0);
  return codec;
}

OpjCodec MakeEncoder(OPJ_CODEC_FORMAT format) {
  OpjCodec codec = Silenced(opj_create_compress(format));
  if (codec) opj_codec_set_threads(codec.get(), 0);
  return codec;
}

std::uint64_t MeasureInputLength(JPEG2000& codec) {
  auto has_byte_at = [&codec](std::int64_t position) {
    char byte;
    return codec.Input_Seek(static_cast<std::int32_t>(position), 0) == 0 && codec.Input_Read(&byte, 1) == 1;
  };
  if (!has_byte_at(0)) return 0;
  std::int64_t present = 0, absent = 1;  // a byte at present, none at absent
  // Doubling probes 1, 2, 4 and so on until one finds no byte or passes the largest hook offset.
  // For 1000 bytes, 512 holds a byte and 1024 none; halving then closes on present 999, absent
  // 1000, and 1000 is returned.
  while (absent <= kMaxHookOffset && has_byte_at(absent)) {
    present = absent;
    absent *= 2;
  }
  // Offsets past the 32-bit limit cannot be probed, so the search ends there at most.
  absent = std::min(absent, kMaxHookOffset + 1);
  while (absent - present > 1) {
    const std::int64_t middle = present + (absent - present) / 2;
    (has_byte_at(middle) ? present : absent) = middle;
  }
  return static_cast<std::uint64_t>(absent);
}

}  // namespace pdfcodecs::jpeg2000
