#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "streams.hpp"

namespace {

// What each drain received, and whether the next one should fail.
std::vector<std::string> drains;
bool refuse_drains = false;

bool record(const char* bytes, std::size_t size) {
    drains.emplace_back(bytes, size);
    return !refuse_drains;
}

struct Small_sink : testing::Test {
    char buffer[8];
    Byte_sink sink = {buffer, 0, sizeof buffer, record, false};
    void SetUp() override {
        drains.clear();
        refuse_drains = false;
    }
};

TEST_F(Small_sink, DrainsWholePiecesOnly) {
    put_bytes(sink, "abc", 3);
    put_bytes(sink, "defg", 4);
    put_bytes(sink, "hij", 3); // does not fit behind abcdefg: they go first
    EXPECT_TRUE(flush(sink));
    EXPECT_EQ(drains, (std::vector<std::string>{"abcdefg", "hij"}));
}

TEST_F(Small_sink, PassesAPieceLargerThanTheBufferStraightOn) {
    put_bytes(sink, "ab", 2);
    put_bytes(sink, "0123456789", 10);
    EXPECT_TRUE(flush(sink));
    EXPECT_EQ(drains, (std::vector<std::string>{"ab", "0123456789"}));
}

TEST_F(Small_sink, WritesNothingMoreOnceADrainFailed) {
    refuse_drains = true;
    put_bytes(sink, "abcdef", 6);
    put_bytes(sink, "ghi", 3);
    EXPECT_TRUE(sink.failed);
    put_bytes(sink, "jkl", 3);
    EXPECT_FALSE(flush(sink));
    EXPECT_EQ(drains, (std::vector<std::string>{"abcdef"}));
}

} // namespace
