// The PDF standard security handler for AES-256, revision 6 (PDF 2.0): the
// revision 5 functions with the iterated password hash of ISO 32000-2 in
// place of single SHA-256 passes. They take the revision 5 records, with
// the same fields, sizes and results, so a caller picks the revision by the
// function it calls. Passwords are the bytes given (null = empty), cut to
// 127 bytes; preparing them (UTF-8, SASLprep) is the caller's business.
// Perms is the same in both revisions: PDF_UpdatePerms_V5 rebuilds it.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/security/pdf_security_r5.h"

// Fills O, U, OE, UE, Perms and the file key, as PDF_GenerateEncryptParams_V5.
PDFCODECS_API void PDF_GenerateEncryptParams_V6(PDF_GenerateEncryptParamsV5& params);

// 0: neither password; 1: user; 2: owner; 3: both, as PDF_CheckPassword_V5.
PDFCODECS_API std::uint32_t PDF_CheckPassword_V6(PDF_CheckPasswordV5& params);
