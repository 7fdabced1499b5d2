// The PDF standard security handler for AES-256, revision 5: O, U, OE, UE
// and Perms of a new document with a fresh random 256-bit file key, password
// tests that yield the file key, and the rebuilding of Perms. Passwords are
// the bytes given (null = empty), cut to 127 bytes. The caller owns every
// buffer a record points to.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"

struct PDF_GenerateEncryptParamsV5 {
  const char* ownerPassword;
  std::uint32_t ownerPasswordLen;  // cut to 127 by the generating function
  const char* userPassword;
  std::uint32_t userPasswordLen;   // cut to 127 by the generating function
  std::uint32_t P;                 // permission flags
  std::int32_t encryptMetadata;    // nonzero: metadata encrypted
  unsigned char* O;                // out, 48 bytes: hash, validation salt, key salt
  unsigned char* U;                // out, 48 bytes: hash, validation salt, key salt
  unsigned char* OE;               // out, 32 bytes: file key under the owner key
  unsigned char* UE;               // out, 32 bytes: file key under the user key
  unsigned char* Perms;            // out, 16 bytes: encrypted permissions block
  unsigned char fileKey[32];       // out of generation; input of PDF_UpdatePerms_V5
};

struct PDF_CheckPasswordV5 {
  const char* password;
  std::uint32_t passwordLen;    // cut to 127 on entry
  const unsigned char* O;       // 48 bytes
  const unsigned char* U;       // 48 bytes
  const unsigned char* OE;      // 32 bytes
  const unsigned char* UE;      // 32 bytes
  const unsigned char* Perms;   // 16 bytes
  std::uint32_t P;
  std::int32_t encryptMetadata;
  std::uint32_t mode;           // 1: user only; 2: owner only; other: both
  unsigned char fileKey[32];    // out: the file key found
};

// Fills O, U, OE, UE, Perms and the file key. The key and the salts come
// from the operating system's random source.
PDFCODECS_API void PDF_GenerateEncryptParams_V5(PDF_GenerateEncryptParamsV5& params);

// 0: neither password; 1: user; 2: owner; 3: both (the two are equal). The
// file-key field holds the key unless the result is 0. Missing O, U, OE, UE
// or Perms (null) match nothing.
PDFCODECS_API std::uint32_t PDF_CheckPassword_V5(PDF_CheckPasswordV5& params);

// Re-encrypts Perms from P, EncryptMetadata and the file-key field.
PDFCODECS_API void PDF_UpdatePerms_V5(PDF_GenerateEncryptParamsV5& params);
