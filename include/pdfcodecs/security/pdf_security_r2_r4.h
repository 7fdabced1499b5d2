// The PDF standard security handler, revisions 2 to 4 (ISO 32000-1, 7.6.3):
// file keys from passwords, O and U of a new encryption dictionary, password
// tests with recovery of the user password, and per-object RC4/AES-128 keys.
//
// Passwords are bytes (null = empty); only the first 32 are used. Key
// lengths are in bytes, 5 to 16; a longer one is treated as 16 (only 16 key
// bytes are written). P goes into the hashes as 4 bytes, low byte first.
// The exported names here, spellings included (`__PDF_Pad`), are fixed by the
// library's interface: callers link against them, so do not rename or
// "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"

// The password's first min(len, 32) bytes followed by the standard padding
// string: 32 bytes to out.
PDFCODECS_API void __PDF_Pad(const char* password, unsigned int len, unsigned char* out);

// Object key for RC4: MD5(file key, objNum's low 3 bytes, genNum's low 2
// bytes); *objKeyLen = min(keyLen + 5, 16). objKey needs 16 bytes of room.
PDFCODECS_API void PDF_GenerateRC4Key(const unsigned char* fileKey, unsigned int keyLen, std::uint32_t objNum,
                                      std::uint32_t genNum, unsigned char* objKey, unsigned int* objKeyLen);
// The same with "sAlT" appended: the AES-128 key of one object.
PDFCODECS_API void PDF_GenerateAESKey(const unsigned char* fileKey, unsigned int keyLen, std::uint32_t objNum,
                                      std::uint32_t genNum, unsigned char* objKey, unsigned int* objKeyLen);

// RC4-encrypts or decrypts len bytes of one object's string or stream; out
// may equal in.
PDFCODECS_API void PDF_Crypt(const unsigned char* fileKey, unsigned int keyLen, std::uint32_t objNum,
                             std::uint32_t genNum, const unsigned char* in, unsigned char* out, unsigned int len);

// O and U (32 bytes each) and the file key (keyLen bytes) of a new document.
// An empty owner password stays empty (it is not replaced by the user's).
PDFCODECS_API void PDF_GenerateEncryptParams(const char* ownerPassword, unsigned int ownerLen,
                                             const char* userPassword, unsigned int userLen, unsigned char* O,
                                             unsigned char* U, std::uint32_t P, const unsigned char* fileId,
                                             unsigned int fileIdLen, std::uint32_t R, unsigned char* fileKey,
                                             unsigned int keyLen, int encryptMetadata);

// Tests a password. mode 1: as user password; 2: as owner password; 0 or
// above 2: owner first, then user. Returns 0 (no match), 1 (user) or 2
// (owner); fileKey then holds the file key (after 0 it must not be used).
// The owner test writes the user password it recovers to userPassword when
// both it and userPasswordLen are given and *userPasswordLen (the room) > 0;
// *userPasswordLen becomes the count written. O and U need 32 bytes (OLen
// and ULen give what the caller has; shorter values match nothing, and so
// does a null O, U or file identifier with a nonzero length), and R must be
// 2 or more.
PDFCODECS_API std::uint32_t PDF_CheckPassword(const char* password, unsigned int passwordLen,
                                              const unsigned char* O, unsigned int OLen, const unsigned char* U,
                                              unsigned int ULen, std::uint32_t P, const unsigned char* fileId,
                                              unsigned int fileIdLen, std::uint32_t R, unsigned char* fileKey,
                                              unsigned int keyLen, std::uint32_t mode, int encryptMetadata,
                                              void* userPassword, unsigned int* userPasswordLen);
