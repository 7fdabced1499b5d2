// The files pdfcodec reads and writes, as QKIO streams. A non-seekable
// input (a pipe) is first copied to an unnamed temporary file, because the
// filters need to know the input's length and may seek it.
#pragma once

#include <string>

#include "pdfcodecs/platform/file_stream.h"

namespace pdfcodec {

// Opens path ("-" = standard input); throws std::runtime_error with a message.
void OpenInput(const std::string& path, QKFileStream& stream);
// Opens path for writing ("-" = standard output), creating or truncating it.
void OpenOutput(const std::string& path, QKFileStream& stream);

}  // namespace pdfcodec
