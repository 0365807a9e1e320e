/*
 * Runs the tests with a listener that resets the host before a test and, after it, fails that test
 * if blocks or streams are left.
 */
#include "support/Testing.h"

namespace {

class LeakCheck : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { ResetHost(); }
    void OnTestEnd(const testing::TestInfo&) override {
        EXPECT_EQ(Host().liveBlocks, 0) << "blocks and handles are left";
        EXPECT_EQ(Host().openStreams, 0) << "streams are left open";
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new LeakCheck);
    return RUN_ALL_TESTS();
}
