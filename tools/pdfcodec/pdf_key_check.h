// The standard security handler of an encrypted PDF, checked twice: qpdf
// opens the file with the password, and the library's own password check
// runs on the encryption dictionary's values; both must find the same file
// key.
#pragma once

#include <string>

#include <qpdf/QPDF.hh>

namespace pdfcodec {

struct KeyCheck {
  int V = 0, R = 0;
  int key_bits = 0;
  std::string match;   // what our check found the password to be: user, owner, both or none
  bool equal = false;  // our key equals qpdf's
  std::string note;    // why there was nothing to check (not the standard handler, ...)
};

// For an encrypted file opened with `password`; the caller prints the result.
KeyCheck CheckFileKey(QPDF& pdf, const std::string& password);

// "security: V 4 R 4, 128-bit key; password: user; key check: equal"
std::string DescribeKeyCheck(const KeyCheck& check);

}  // namespace pdfcodec
