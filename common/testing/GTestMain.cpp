// The main of every test program: a program in which any test was skipped
// (a peer or a network namespace that cannot be had here) ends with the code
// CTest counts as "skipped", so a skip never passes for a pass. Failures
// keep their own code.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (result != 0) return result;
  return testing::UnitTest::GetInstance()->skipped_test_count() > 0 ? 77 : 0;
}
