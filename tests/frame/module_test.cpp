/*
 * Checks that the loaded library registers facility 5 under the name "Codecs" and gives result
 * codes a text description.
 */
#include <gtest/gtest.h>

#include "pdfcodecs/platform/facility.h"
#include "pdfcodecs/result_codes.h"

namespace {

TEST(Module, FacilityIsRegisteredWhileLoaded) {
  char name[32];
  ASSERT_TRUE(QueryFacilityName(5, name, sizeof name));
  EXPECT_STREQ(name, "Codecs");
  EXPECT_STREQ(pdfcodecs::DescribeResult(pdfcodecs::rc::kEndOfData), "the data ends too early");
}

}  // namespace
