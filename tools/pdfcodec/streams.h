// The files pdfcodec reads and writes, as QKIO streams. A non-seekable
// input (a pipe) is first copied to an unnamed temporary file, because the
// filters need to know the input's length and may seek it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pdfcodecs/platform/file_stream.h"

namespace pdfcodec {

// Opens path ("-" = standard input); throws std::runtime_error with a message.
void OpenInput(const std::string& path, QKFileStream& stream);
// Opens path for writing ("-" = standard output), creating or truncating it.
void OpenOutput(const std::string& path, QKFileStream& stream);

// Reads count bytes from the stream's current position into memory. The
// count is checked against what the stream still holds before anything is
// allocated, since it may come from a header the user's file made up.
// Throws std::runtime_error when the bytes are not there.
std::vector<std::uint8_t> ReadBytes(QKIO* in, std::uint64_t count);

// Writes all size bytes (in pieces when they exceed one QKIO write);
// returns 0 or the failing write's code.
QKRESULT WriteBytes(QKIO* out, const void* data, std::size_t size);
inline QKRESULT WriteBytes(QKIO* out, const std::string& text) { return WriteBytes(out, text.data(), text.size()); }

}  // namespace pdfcodec
