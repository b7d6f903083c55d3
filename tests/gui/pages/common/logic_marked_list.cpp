// The file of marked images: ascending, each location once, one a line.
#include <gtest/gtest.h>

#include "pages/common/marked_list.h"

TEST(MarkedList, AscendingOnceALine) {
    EXPECT_EQ(markedListText({12, 3, 7}), "3\n7\n12\n");
    EXPECT_EQ(markedListText({5, 5, 1}), "1\n5\n");
    EXPECT_EQ(markedListText({}), "");
}
