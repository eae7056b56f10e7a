// Libraries opened at run time: a library of the system binds its entries by name and
// they can be called; a missing library or entry answers null with a reason that names
// it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/libraries/SharedLibrary.h"

namespace {

using namespace fenwix::platform;

TEST(SharedLibrary, BindsAnEntryOfALibraryByNameAndCallsIt) {
  std::string error;
  void* libm = OpenSharedLibrary("libm.so.6", error);
  ASSERT_NE(libm, nullptr) << error;
  double (*cosine)(double) = nullptr;
  ASSERT_TRUE(BindSharedLibraryEntry(libm, cosine, "cos", error)) << error;
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(OpenSharedLibrary("libm.so.6", error), libm) << "opened twice, the same library";
}

TEST(SharedLibrary, AMissingLibraryOrEntryIsNamed) {
  std::string error;
  EXPECT_EQ(OpenSharedLibrary("libfenwix-absent.so.9", error), nullptr);
  EXPECT_NE(error.find("libfenwix-absent.so.9"), std::string::npos) << error;

  void* libm = OpenSharedLibrary("libm.so.6", error);
  ASSERT_NE(libm, nullptr) << error;
  void (*absent)() = reinterpret_cast<void (*)()>(1);
  EXPECT_FALSE(BindSharedLibraryEntry(libm, absent, "fenwix_absent_entry", error));
  EXPECT_EQ(absent, nullptr);
  EXPECT_NE(error.find("fenwix_absent_entry"), std::string::npos) << error;
}

}  // namespace
