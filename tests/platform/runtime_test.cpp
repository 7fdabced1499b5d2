/*
 * Checks the runtime's small services: registering a facility's name and error texts and looking
 * them up, string lengths and wide-to-narrow conversion, integer formatting in several bases, and
 * filling buffers with random bytes. Lookups and conversions write into caller buffers and report
 * through their return value whether they succeeded or how much room was needed.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "pdfcodecs/platform/facility.h"
#include "pdfcodecs/platform/random.h"
#include "pdfcodecs/platform/text.h"

namespace {

TEST(FacilityRegistry, RegistersNamesAndTexts) {
  const FacilityErrorInfo texts[] = {{static_cast<QKRESULT>(0x82330001u), "first"}};
  ASSERT_EQ(RegisterFacilityErrorInfo(0x33, texts, 1, "Test"), 0);
  char name[8];
  ASSERT_TRUE(QueryFacilityName(0x33, name, sizeof name));
  EXPECT_STREQ(name, "Test");
  char text[3];  // truncated but terminated
  ASSERT_TRUE(QueryFacilityErrorText(static_cast<QKRESULT>(0x82330001u), text, sizeof text));
  EXPECT_STREQ(text, "fi");
  // Only codes listed in the registered table have text; a neighbouring code in the same facility
  // does not.
  EXPECT_FALSE(QueryFacilityErrorText(static_cast<QKRESULT>(0x82330002u), text, sizeof text));
  ASSERT_EQ(UnRegisterFacilityErrorInfo(0x33), 0);
  // After unregistering, the name lookup fails as well as the texts.
  EXPECT_FALSE(QueryFacilityName(0x33, name, sizeof name));
  // Facility 0x100 is refused with a negative result, unlike 0x33 above.
  EXPECT_LT(RegisterFacilityErrorInfo(0x100, nullptr, 0, "too big"), 0);
}

TEST(TextHelpers, LengthsConversionAndIntegers) {
  // A null pointer counts as an empty string.
  EXPECT_EQ(QKStrLenA(nullptr), 0);
  EXPECT_EQ(QKStrLenA("abc"), 3);
  EXPECT_EQ(QKStrLenW(u"h\u00e9\u20ac"), 3);

  char narrow[8] = {};
  // A length of -1 reads up to the terminator; U+00E9 narrows to the single byte 0xE9 and U+20AC
  // becomes a question mark.
  EXPECT_EQ(QKWideToNarrow(u"h\u00e9\u20ac", -1, narrow, sizeof narrow), 3u);
  EXPECT_EQ(std::memcmp(narrow, "h\xe9?", 3), 0);
  EXPECT_EQ(QKWideToNarrow(u"abcdef", 6, narrow, 2), 6u);  // reports the needed size

  struct Case {
    std::uint64_t magnitude;
    bool negative;
    unsigned base;
    bool upper;
    const char* expected;
  };
  // Magnitude and sign are passed separately, so the full 64-bit range formats; its 20 digits,
  // plus a sign and terminator, fit the 24-byte buffer.
  const Case cases[] = {{0, false, 10, false, "0"},
                        {42, true, 10, false, "-42"},
                        {0xFFFFFFFFFFFFFFFFull, false, 10, false, "18446744073709551615"},
                        {0xABCDEF, false, 16, true, "ABCDEF"},
                        {0xabcdef, false, 16, false, "abcdef"},
                        {8, false, 8, false, "10"}};
  for (const auto& c : cases) {
    char out[24];
    // The return value is the text length without the terminator.
    int n = QKFormatInteger(c.magnitude, c.negative, c.base, c.upper, out);
    EXPECT_STREQ(out, c.expected);
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
  }
}

TEST(RandomBytes, FillsFromTheSystemSource) {
  std::array<unsigned char, 64> a{}, b{};
  ASSERT_EQ(QKRandomBytes(a.data(), a.size()), 0);
  ASSERT_EQ(QKRandomBytes(b.data(), b.size()), 0);
  // Two 64-byte draws match with odds of 2^-512, so equality would mean the buffers were not
  // filled from the source.
  EXPECT_NE(a, b);
  // A zero-length request with a null buffer succeeds.
  EXPECT_EQ(QKRandomBytes(nullptr, 0), 0);
}

}  // namespace
