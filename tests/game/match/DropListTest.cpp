// Drop lists read and written once for every tool: what a list means, and the one refusal.

#include <gtest/gtest.h>

#include <stdexcept>

#include "game/match/DropList.h"

namespace {

// The pairs are tower and floor, kept in the order written. Formatting drops blanks and empty
// items, so the written form can differ from the text that was read.
TEST(DropList, ReadsWhatToolsWriteAndWritesItBack) {
    struct Case {
        const char* text;
        std::vector<DropList::Drop> drops;
        const char* written;
    } cases[] = {
        {"1:0,0:0,12:3", {{1, 0}, {0, 0}, {12, 3}}, "1:0,0:0,12:3"},
        {"", {}, ""},
        {"1:0,,2:1,", {{1, 0}, {2, 1}}, "1:0,2:1"},  // empty items are passed over
        {" 1 : 2 ", {{1, 2}}, "1:2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DropList::Parse(c.text), c.drops) << c.text;
        EXPECT_EQ(DropList::Format(DropList::Parse(c.text)), c.written) << c.text;
    }
}

// One bad item refuses the whole list, as "1:0,2" shows. Signs are refused even in "+1", and
// 99999999999 is too large for a 32-bit int.
TEST(DropList, RefusesWhatIsNotTwoWholeNumbersInOneMessage) {
    for (const char* bad :
         {"1", "1:x", "-1:0", "1:-1", "+1:0", "1:0:2", "a:1", ":", "1:", "1.5:0", "99999999999:0", "1:0,2"}) {
        try {
            DropList::Parse(bad);
            // Reached only when Parse accepts the text; the loop still goes on to the others.
            ADD_FAILURE() << bad << " was read";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("expected TOWER:FLOOR with whole numbers"),
                      std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
