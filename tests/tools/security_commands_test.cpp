// pdfcodec hash and pdfcodec security, run through a shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shell_run.h"
#include "test_data.h"

namespace {

using testsupport::Shell;
using testsupport::ShellRun;

TEST(HashCommand, DigestsOfStandardInputAndFiles) {
  struct Case {
    const char* command;
    const char* expected;
  };
  const Case cases[] = {
      {"printf abc | $PDFCODEC hash md5", "900150983cd24fb0d6963f7d28e17f72\n"},
      {"printf abc | $PDFCODEC hash sha1 -", "a9993e364706816aba3e25717850c26c9cd0d89d\n"},
      {"printf abc > $d/f && $PDFCODEC hash sha256 $d/f",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"},
      // More than one read block: a million 'a', FIPS 180's long message.
      {"head -c 1000000 /dev/zero | tr '\\0' a | $PDFCODEC hash sha256",
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0\n"},
      {"$PDFCODEC hash md5 </dev/null", "d41d8cd98f00b204e9800998ecf8427e\n"},
  };
  for (const auto& c : cases) {
    // $d is created before each command and removed after it; s keeps the command's exit status so
    // rm cannot mask a failure.
    ShellRun r = Shell(std::string("d=$(mktemp -d) && ") + c.command + "; s=$?; rm -r $d; exit $s");
    EXPECT_EQ(r.status, 0) << c.command;
    EXPECT_EQ(r.out, c.expected) << c.command;
  }
  // An unreadable input file is a runtime failure with status 1.
  EXPECT_EQ(Shell("$PDFCODEC hash md5 /nonexistent/file 2>/dev/null").status, 1);
}

// One line of the qpdf vectors as key=value fields.
std::vector<std::map<std::string, std::string>> QpdfVectors() {
  std::ifstream in(testsupport::SharedTestData() / "security" / "qpdf-vectors.txt");
  std::vector<std::map<std::string, std::string>> lines;
  std::string line, word;
  // Each line splits on whitespace and each word at its first '='; a word with no '=' makes find
  // return npos, whose + 1 wraps to 0, so the whole word becomes both key and value. Blank lines
  // give empty maps and are dropped, and a missing file yields no lines.
  while (std::getline(in, line)) {
    std::map<std::string, std::string> fields;
    std::istringstream words(line);
    while (words >> word) fields[word.substr(0, word.find('='))] = word.substr(word.find('=') + 1);
    if (!fields.empty()) lines.push_back(fields);
  }
  return lines;
}

// v is taken by value because operator[] inserts an empty entry for each absent key; fields absent
// or empty in the vector are left out of the command, and the password is wrapped in single quotes
// for the shell.
std::string CheckCommand(std::map<std::string, std::string> v, const std::string& password) {
  std::string command = "$PDFCODEC security check";
  for (const char* key : {"R", "Length", "P", "ID", "O", "U", "OE", "UE", "Perms", "EncryptMetadata"})
    if (!v[key].empty()) command += std::string(" --") + key + "=" + v[key];
  return command + " --password '" + password + "'";
}

TEST(SecurityCommand, CheckGivesQpdfsKeyForBothPasswords) {
  REQUIRE_SHARED_TESTDATA();
  const auto vectors = QpdfVectors();
  // Requiring at least 7 lines makes an unreadable or truncated vector file fail instead of
  // passing with no iterations.
  ASSERT_GE(vectors.size(), 7u);
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.at("name"));
    const std::string key = "key: " + v.at("key") + "\n";
    const bool same = v.at("user") == v.at("owner"), r5 = v.at("R") == "5";

    ShellRun owner = Shell(CheckCommand(v, v.at("owner")));
    EXPECT_EQ(owner.status, 0);
    // When user and owner passwords are equal and R is 5, the owner attempt reports 'both'; for
    // any R other than 5 it also prints the user password it recovered.
    const std::string owner_match = same && r5 ? "both" : "owner";
    std::string expected = "match: " + owner_match + "\n" + key;
    if (!r5) expected += "user-password: " + v.at("user") + "\n";
    EXPECT_EQ(owner.out, expected);

    ShellRun user = Shell(CheckCommand(v, v.at("user")) + " --mode 1");
    EXPECT_EQ(user.status, 0);
    EXPECT_EQ(user.out, "match: user\n" + key);

    // Appending 'x' yields a password matching neither, which exits 1 and prints no key.
    ShellRun wrong = Shell(CheckCommand(v, v.at("owner") + "x"));
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.out, "match: none\n");
  }
}

TEST(SecurityCommand, GeneratedValuesCheck) {
  // 4294967292 is 2^32 − 4, the same 32 bits as -4, so this case expects P to be accepted in
  // unsigned form as well.
  for (const char* settings : {"--R 6 --Length 256 --P -4", "--R 5 --Length 256 --P -4", "--R 3 --Length 128 --P 4294967292 --ID 0a0b",
                               "--R 4 --Length 128 --P -3904 --ID 0a0b --EncryptMetadata false",
                               "--R 2 --Length 40 --P -4"}) {
    SCOPED_TRACE(settings);
    // The generated fields become the options of the check.
    const std::string fields =
        "$($PDFCODEC security generate " + std::string(settings) +
        " --owner 'top secret' --user 'u s' | grep -v '^key' | sed 's/^\\([A-Za-z]*\\): /--\\1 /')";
    ShellRun key = Shell("$PDFCODEC security generate " + std::string(settings) + " --owner o --user u | tail -n1");
    EXPECT_EQ(key.out.rfind("key: ", 0), 0u) << key.out;
    // fields is pasted in as a command substitution, so generate runs again inside each check
    // command; each check compares against the fields generated in its own shell, and
    // rfind(prefix, 0) == 0 tests only that the output starts with the prefix.
    ShellRun owner = Shell("$PDFCODEC security check " + std::string(settings) + " " + fields +
                           " --password 'top secret'");
    EXPECT_EQ(owner.status, 0);
    EXPECT_EQ(owner.out.rfind("match: owner\nkey: ", 0), 0u) << owner.out;
    // The user password shows only where the owner password recovered it.
    ShellRun user = Shell("$PDFCODEC security check " + std::string(settings) + " " + fields + " --password 'u s'");
    EXPECT_EQ(user.status, 0);
    EXPECT_EQ(user.out.rfind("match: user\nkey: ", 0), 0u) << user.out;
    EXPECT_EQ(user.out.find("u s"), std::string::npos);
  }
}

// From revision 3 on only U's first 16 bytes count, and files with a 16-byte
// U exist; revision 2 compares all 32.
TEST(SecurityCommand, ShortUFromRevisionThreeOn) {
  REQUIRE_SHARED_TESTDATA();
  for (auto v : QpdfVectors()) {
    if (v.at("R") != "3" && v.at("R") != "4" && v.at("R") != "2") continue;
    SCOPED_TRACE(v.at("name"));
    // 32 hex digits keep the first 16 bytes of U, which revisions 3 and 4 still accept and
    // revision 2 rejects as a usage error.
    v["U"] = v.at("U").substr(0, 32);
    ShellRun user = Shell(CheckCommand(v, v.at("user")) + " --mode 1 2>&1");
    if (v.at("R") == "2") {
      EXPECT_EQ(user.status, 2);
      EXPECT_NE(user.out.find("--U needs 32 bytes"), std::string::npos) << user.out;
      continue;
    }
    EXPECT_EQ(user.status, 0);
    EXPECT_EQ(user.out, "match: user\nkey: " + v.at("key") + "\n");
    // The owner output is checked only as a prefix, since a user-password line follows it.
    ShellRun owner = Shell(CheckCommand(v, v.at("owner")) + " --mode 2");
    EXPECT_EQ(owner.status, 0);
    EXPECT_EQ(owner.out.rfind("match: owner\nkey: " + v.at("key") + "\n", 0), 0u) << owner.out;
  }
  // O is 64 hex digits, 32 bytes, while U has 30 digits, 15 bytes, one short of the minimum.
  ShellRun too_short = Shell("$PDFCODEC security check --R 3 --Length 128 --P -4 --O " + std::string(64, '0') +
                             " --U " + std::string(30, '0') + " --password x 2>&1");
  EXPECT_EQ(too_short.status, 2);
  EXPECT_NE(too_short.out.find("--U needs at least 16 bytes"), std::string::npos) << too_short.out;
}

// A revision 6 file written by qpdf with a precomposed "ä" opens with the
// decomposed spelling too: the tool prepares R 6 passwords (SASLprep, NFKC).
TEST(SecurityCommand, RevisionSixFromQpdfWithPreparedPasswords) {
  if (Shell("command -v qpdf >/dev/null").status != 0) GTEST_SKIP() << "qpdf is not installed; skipping";
  // The script encrypts an empty PDF with qpdf at 256 bits (exit 9 if that fails), reads qpdf's
  // key with the owner password, pulls the first hex string of O, U, OE, UE and Perms from the raw
  // file, prints 'qpdf: key' as the first line and then the check's output, and exits with the
  // check's status.
  const std::string script =
      "d=$(mktemp -d); f=$d/e.pdf; qpdf --empty --encrypt \"$USER_PW\" \"$OWNER_PW\" 256 -- $f || exit 9; "
      "key=$(qpdf --show-encryption-key --show-encryption --password=\"$OWNER_PW\" $f | "
      "sed -n 's/^Encryption key = //p'); "
      "fields=$(for k in O U OE UE Perms; do printf -- '--%s %s ' $k "
      "$(grep -ao \"/$k <[0-9a-f]*>\" $f | head -n1 | sed 's/.*<\\(.*\\)>/\\1/'); done); "
      "echo \"qpdf: $key\"; $PDFCODEC security check --R 6 --Length 256 --P -4 $fields --password \"$TRY\"; "
      "s=$?; rm -r $d; exit $s";
  struct Case {
    const char* user;
    const char* owner;
    const char* password;
    const char* match;
  };
  const Case cases[] = {
      {"\xC3\xA4" "b", "ow", "a\xCC\x88" "b", "user"},  // NFKC composes a + combining diaeresis
      {"\xC3\xA4" "b", "ow", "\xC3\xA4" "b", "user"},
      {"u", "fix", "\xEF\xAC\x81x", "owner"},       // NFKC unfolds the ligature fi
      {"u", "ow", "ow\xC2\xAD", "owner"},           // SASLprep drops the soft hyphen
      {"u", "ow", "wrong", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    // The passwords become shell variables earlier on the same command line, which the script then
    // expands.
    ShellRun r = Shell(std::string("USER_PW='") + c.user + "' OWNER_PW='" + c.owner + "' TRY='" + c.password +
                       "'; " + script);
    const auto newline = r.out.find('\n');
    ASSERT_NE(newline, std::string::npos) << r.out;
    // 6 skips 'qpdf: '; a 64-digit key is 32 bytes, and any other size means qpdf printed no key
    // line.
    const std::string qpdf_key = r.out.substr(6, newline - 6);
    EXPECT_EQ(qpdf_key.size(), 64u) << r.out;
    if (std::string(c.match) == "none") {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out.substr(newline + 1), "match: none\n");
    } else {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out.substr(newline + 1), "match: " + std::string(c.match) + "\nkey: " + qpdf_key + "\n");
    }
  }
}

// Passwords can come from a file or standard input instead of the command
// line, where other users could see them.
TEST(SecurityCommand, PasswordsFromFilesAndStandardInput) {
  const std::string settings = "--R 3 --Length 128 --P -4 --ID 0a0b";
  // The owner file ends in LF and the user file in CR LF, while the check reads 'u s' with LF from
  // standard input; the expected user match needs all three spellings to give the same password.
  const std::string fields = "$(printf 'top secret\\n' > $d/owner && printf 'u s\\r\\n' > $d/user && "
                             "$PDFCODEC security generate " + settings +
                             " --owner-file $d/owner --user-file $d/user | grep -v '^key' | "
                             "sed 's/^\\([A-Za-z]*\\): /--\\1 /')";
  // d is assigned before the pipeline, so the substitution in fields can already write into it.
  ShellRun r = Shell("d=$(mktemp -d); printf 'u s\\n' | $PDFCODEC security check " + settings + " " + fields +
                     " --password-file -; s=$?; rm -r $d; exit $s");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("match: user\nkey: ", 0), 0u) << r.out;
  // A password on the command line and one from a file cannot both be given; stdin is empty so the
  // check cannot wait for input.
  ShellRun both = Shell("$PDFCODEC security check " + settings + " --O 00 --U 00 --password x --password-file - </dev/null 2>&1");
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.out.find("not both"), std::string::npos) << both.out;
}

TEST(SecurityCommand, MalformedValuesAreUsageErrors) {
  const std::string o32(64, 'a'), u32(64, 'b');
  const std::string base = "$PDFCODEC security check --Length 128 --P -4 --ID 00 --password hunter2 ";
  // o32 and u32 are 64 hex digits, 32 bytes; each variant spoils one thing, such as a byte length,
  // an odd digit count, non-hex characters, the revision or the mode.
  for (const std::string& args :
       {"--R 3 --O " + o32.substr(2) + " --U " + u32, "--R 3 --O " + o32 + " --U " + u32.substr(0, 63),
        "--R 3 --O " + o32 + " --U " + u32 + "zz", "--R 6 --O " + o32 + " --U " + u32, "--R 1 --O " + o32 + " --U " + u32,
        "--R 3 --O " + o32 + " --U " + u32 + " --mode 3", "--R 3 --O " + o32 + " --U " + u32 + " --OE " + o32,
        "--R 5 --O " + o32 + o32 + " --U " + u32 + u32 + " --OE " + o32 + " --UE " + u32 + " --Perms 00",
        "--R 5 --O " + o32 + " --U " + u32 + " --OE " + o32 + " --UE " + u32 + " --Perms " + o32.substr(32)}) {
    SCOPED_TRACE(args);
    ShellRun r = Shell(base + args + " 2>&1");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    // The one-line error must never echo the password given on the command line.
    EXPECT_EQ(r.out.find("hunter2"), std::string::npos);
  }
  // Malformed hash and security subcommands exit 2 as well; stdin is empty so none waits for
  // input.
  for (const char* args : {"security", "security frob", "security generate --R 3 --Length 128 --P 0 --owner a",
                           "security generate --R 3 --Length 44 --P 0 --owner a --user b", "hash", "hash sha512",
                           "hash md5 a b"}) {
    SCOPED_TRACE(args);
    ShellRun r = Shell(std::string("$PDFCODEC ") + args + " </dev/null 2>&1");
    EXPECT_EQ(r.status, 2);
  }
  for (const char* args : {"hash --help", "security --help"})
    EXPECT_EQ(Shell(std::string("$PDFCODEC ") + args).out.rfind("usage: pdfcodec", 0), 0u) << args;
}

}  // namespace
