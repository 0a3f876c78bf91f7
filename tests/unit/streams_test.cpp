/*
 * Pins down how a Byte_sink buffers, drains and fails, using an eight-byte buffer and a drain that
 * logs what it is given. The drain receives only bytes and a size, so its log and the switch that
 * makes it refuse are globals, reset before each fixture test. The last test writes a whole
 * session through the tiny sink and expects the same bytes as through a roomy one.
 */
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session.hpp"
#include "streams.hpp"
#include "support/exact_reference.hpp"

namespace {

// What each drain received, and whether the next one should fail.
std::vector<std::string> drains;
bool refuse_drains = false;

// The piece is logged even when it is refused, so a test can see which drain failed.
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

TEST_F(Small_sink, KeepsPiecesThatExactlyFill) {
    put_bytes(sink, "abc", 3);
    put_bytes(sink, "defgh", 5); // fills the buffer to the last byte: no drain yet
    EXPECT_TRUE(drains.empty());
    put_bytes(sink, "i", 1);
    put_bytes(sink, "01234567", 8); // a whole buffer's worth, after the i goes out
    EXPECT_EQ(drains, (std::vector<std::string>{"abcdefgh", "i"}));
    EXPECT_EQ(sink.size, 8u) << "a piece of exactly the capacity waits in the buffer";
    EXPECT_TRUE(flush(sink));
    EXPECT_EQ(drains, (std::vector<std::string>{"abcdefgh", "i", "01234567"}));
}

TEST_F(Small_sink, PassesAPieceLargerThanTheBufferStraightOn) {
    put_bytes(sink, "ab", 2);
    // Ten bytes cannot fit in eight: the waiting ab goes out first to keep the order, then the
    // piece goes as one drain.
    put_bytes(sink, "0123456789", 10);
    EXPECT_TRUE(flush(sink));
    EXPECT_EQ(drains, (std::vector<std::string>{"ab", "0123456789"}));
}

TEST_F(Small_sink, KeepsTheFailureOfAPiecePassedStraightOn) {
    refuse_drains = true;
    put_bytes(sink, "0123456789", 10);
    EXPECT_TRUE(sink.failed);
    EXPECT_FALSE(flush(sink));
}

TEST_F(Small_sink, WritesNothingMoreOnceADrainFailed) {
    refuse_drains = true;
    put_bytes(sink, "abcdef", 6);
    // 6 + 3 = 9 is more than 8, so abcdef is drained, and refused, here and not at the put before.
    put_bytes(sink, "ghi", 3);
    EXPECT_TRUE(sink.failed);
    put_bytes(sink, "jkl", 3);
    put_bytes(sink, "0123456789", 10); // not straight on either
    EXPECT_FALSE(flush(sink));
    EXPECT_EQ(sink.size, 0u);
    EXPECT_EQ(drains, (std::vector<std::string>{"abcdef"}));
}

bool no_more_input(Byte_source&) { return false; }

// The texts and results of a session, written through `sink`.
std::string session_through(Byte_sink& sink, const std::string& typed) {
    // Both runs of a test share the log, so it is emptied first; joining the pieces then hides
    // where each sink cut them.
    drains.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(typed.data());
    // The source points into `typed`, which must outlive the run; the first refill reports the end
    // of the input.
    Byte_source input = {bytes, bytes + typed.size(), no_more_input, false};
    run_session(input, sink, Encoding::utf8);
    flush(sink);
    std::string written;
    for (const std::string& piece : drains) {
        written += piece;
    }
    return written;
}

TEST_F(Small_sink, TakesWholeSessionsInPiecesSmallerThanATextBlock) {
    const std::string typed = "x\n1 400 30\n2 -7\n";
    char roomy_buffer[1 << 12];
    Byte_sink roomy = {roomy_buffer, 0, sizeof roomy_buffer, record, false};
    const std::string expected = session_through(roomy, typed);
    // Without a real result in the expected output, two equally empty sessions would pass the
    // comparison below.
    ASSERT_NE(expected.find(exact::distance_string(400, 30)), std::string::npos);
    EXPECT_EQ(session_through(sink, typed), expected);
}

} // namespace
