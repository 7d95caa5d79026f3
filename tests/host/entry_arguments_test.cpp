#include "host/entry_arguments.h"

#include <gtest/gtest.h>

using tavix::host::entryArguments;

TEST(EntryArguments, PassesTextAfterTheProgramNameAndEmptiesInvalidOnes) {
    // "\xED\xA0\x80" is an encoded lone surrogate (U+D800), which is not valid UTF-8.
    const char *argv[] = {"TavixPro", "مرحبا", "--flag", "\xED\xA0\x80", "\xFF\xFE", "", "last"};
    const auto args = entryArguments(7, argv);
    const std::vector<std::string> expected{"مرحبا", "--flag", "", "", "", "last"};
    EXPECT_EQ(args, expected);
    EXPECT_TRUE(entryArguments(1, argv).empty());
}
