// The guards of a press that turns the window's events while it waits: the alive token of an
// object deleted or reloaded meanwhile, the latch that keeps a second press of a kind from running
// inside the first, and the bounded wait, which without a window ends at once.
#include "shell/press_guard.h"

#include <gtest/gtest.h>

#include <memory>

TEST(PressGuard, ATokenReadsGoneOnceItsObjectIsDeletedOrReloaded) {
    auto flag = std::make_unique<AliveFlag>();
    const AliveToken first = flag->token();
    EXPECT_TRUE(first.alive());
    flag->renew();
    const AliveToken second = flag->token();
    EXPECT_FALSE(first.alive());   // taken before the reload
    EXPECT_TRUE(second.alive());
    flag.reset();
    EXPECT_FALSE(second.alive());
    EXPECT_FALSE(first);
    EXPECT_FALSE(AliveToken().alive());
}

TEST(PressGuard, ASecondPressOfAKindWhileTheFirstWaitsIsNotEntered) {
    PressLatch latch, other;
    {
        const PressScope outer(latch);
        ASSERT_TRUE(outer.entered());
        EXPECT_TRUE(latch.held());
        {
            const PressScope inner(latch);   // the same press again, from inside the first one's wait
            EXPECT_FALSE(inner.entered());
            const PressScope unrelated(other);
            EXPECT_TRUE(unrelated.entered());
        }
        EXPECT_TRUE(latch.held());   // the refused press leaves the latch to the first
    }
    EXPECT_FALSE(latch.held());
    const PressScope later(latch);
    EXPECT_TRUE(later.entered());
}

TEST(PressGuard, TheWaitEndsOnItsConditionOnWhatIsGoneAndWithoutAWindow) {
    int asked = 0;
    EXPECT_EQ(turnEventsUntil([&] { return ++asked > 0; }), WaitEnd::done);
    asked = 0;
    EXPECT_EQ(turnEventsUntil([&] { return ++asked > 0; }, [] { return false; }), WaitEnd::gone);
    EXPECT_EQ(asked, 0);   // the condition of something gone is not asked
    // No window is shown in the logic tests: no event could ever end the wait.
    EXPECT_EQ(turnEventsUntil([] { return false; }, {}, 5.0), WaitEnd::noWindow);
}
