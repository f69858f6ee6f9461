// The test executables' main. A run in which a test was skipped and none
// failed ends with KORVANE_SKIPPED_EXIT_CODE, which CTest reports as a skip:
// under Wine one executable is one CTest entry, and its skipped test would
// otherwise read as a pass.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    if (failed) return failed;
    return testing::UnitTest::GetInstance()->skipped_test_count() > 0 ? KORVANE_SKIPPED_EXIT_CODE : 0;
}
