/*
 * Pins the quoted form of text with a table of inputs and exact results: quotes, backslashes and
 * bytes that are not valid UTF-8 pass unchanged, while control characters turn into visible
 * escapes.
 */
#include "base/message.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(Quoted, KeepsEveryPrintableByteAndShowsControlCharacters)
{
    const struct {
        std::string_view text, quoted;
    } cases[] = {
        {"", "\"\""},
        {"/data/a b.txt", "\"/data/a b.txt\""},
        {"C:\\dir\\\"x\".txt", "\"C:\\dir\\\"x\".txt\""},
        {"Grüße \xFF.txt", "\"Grüße \xFF.txt\""},
        {"two\nlines\r\tend", "\"two\\nlines\\r\\tend\""},
        {std::string_view("a\0b\x1b\x7f", 5), "\"a\\x00b\\x1B\\x7F\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Quoted(c.text), c.quoted) << c.text;
}

} // namespace
} // namespace qm
