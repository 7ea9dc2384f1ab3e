#include "workbench/base/TextConvert.h"

#include <gtest/gtest.h>

TEST(TextConvert, RoundTripsAndRefusesBrokenText) {
    const std::string utf8 =
        "Klang \xC3\xA4 \xE2\x82\xAC \xF0\x9F\x8E\xB5";  // a-umlaut, euro, a note (a surrogate pair)
    const QString text = Utf8ToUtf16(utf8);
    EXPECT_EQ(text.size(), 12);
    EXPECT_EQ(Utf16ToUtf8(text), utf8);

    EXPECT_TRUE(Utf8ToUtf16("ab\x80"
                            "cd")
                    .isEmpty());                               // a continuation byte in lead position
    EXPECT_TRUE(Utf8ToUtf16("ab\xC3").isEmpty());              // cut short
    EXPECT_TRUE(Utf16ToUtf8(QString(QChar(0xD800))).empty());  // a lone surrogate
    EXPECT_TRUE(Utf16ToUtf8(QString()).empty());
}
