/*
 * Checks that a module's string lookup answers from a table registered for it, and only while the
 * registration object exists.
 */
#include "platform/StringResources.h"

#include <gtest/gtest.h>

TEST(StringResources, AModuleAnswersItsOwnTable) {
    static const platform::StringResource kTable[] = {{1, "one"}, {40960, "Error "}, {5, ""}};
    platform::ModuleHandle module = platform::ProgramModule();
    std::string text = "unchanged";
    // A failed lookup leaves the output string unchanged.
    EXPECT_FALSE(platform::LoadStringResource(module, 1, text));
    EXPECT_EQ(text, "unchanged");
    {
        platform::StringTableRegistration registration(module, kTable);
        ASSERT_TRUE(platform::LoadStringResource(module, 40960, text));
        EXPECT_EQ(text, "Error ");
        ASSERT_TRUE(platform::LoadStringResource(module, 5, text));
        // An empty entry is still found, so success does not depend on the text's length.
        EXPECT_EQ(text, "");
        EXPECT_FALSE(platform::LoadStringResource(module, 2, text));
        // A null module finds nothing even while a table is registered.
        EXPECT_FALSE(platform::LoadStringResource(nullptr, 1, text));
    }
    EXPECT_FALSE(platform::LoadStringResource(module, 1, text));
}
