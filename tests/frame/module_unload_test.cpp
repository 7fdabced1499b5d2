// Loads the codec library by hand and unloads it again: the facility is
// registered exactly while it is loaded.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "pdfcodecs/platform/facility.h"

namespace {

bool CodecsRegistered() {
  char name[32];
  return QueryFacilityName(5, name, sizeof name) && std::string(name) == "Codecs";
}

TEST(ModuleLifetime, RegistersOnLoadAndUnregistersOnUnload) {
  ASSERT_FALSE(CodecsRegistered());
  void* library = dlopen(PDFCODECS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_TRUE(CodecsRegistered());
  ASSERT_EQ(dlclose(library), 0);
  EXPECT_FALSE(CodecsRegistered());
}

}  // namespace
