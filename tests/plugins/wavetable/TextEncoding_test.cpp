/*
 * Checks text-encoding detection, conversion to UTF-8, the unmarked UTF-16 test, the writer's
 * output in each kind, and the raw and Qt UTF-8/UTF-16 conversions. The detection table pairs each
 * byte buffer with the kind and mark length DetectTextEncoding must report and the UTF-8 the
 * reader must give. The writer tests read back the exact bytes written.
 */
#include "plugins/wavetable/TextEncoding.h"

#include "WaveTableTestDoubles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

using namespace wavetable;

namespace {

using Bytes = std::vector<uint8_t>;

// All pieces go through one writer into an anonymous temporary file, which is rewound and read
// back byte by byte. A test therefore sees exactly what the writer emitted, including how many
// marks were written.
std::string Written(TextEncodingKind kind, const std::vector<std::string>& pieces) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    TextEncodingWriter writer(file, kind);
    for (const std::string& piece : pieces) EXPECT_TRUE(writer.WriteInEncoding(piece.data(), piece.size()));
    std::fflush(file);
    std::rewind(file);
    std::string out;
    for (int c; (c = std::fgetc(file)) != EOF;) out.push_back(static_cast<char>(c));
    std::fclose(file);
    return out;
}

}  // namespace

TEST(TextEncoding, DetectionAndConversionTable) {
    const struct {
        Bytes bytes;
        TextEncodingKind kind;
        int mark;
        std::string utf8;  // what the reader gives
    } cases[] = {
        {{'a', 'b'}, kTextAscii, 0, "ab"},
        {{0xC3, 0xA9}, kTextUtf8NoMark, 0, "\xC3\xA9"},
        {{0xE9, 0x41, 0x42}, kTextAnsi, 0, "\xE9\x41\x42"},
        {{0xE9, 0x41}, kTextUtf8NoMark, 0, "\xE9\x41"},
        {{0xFE}, kTextAnsi, 0, "\xFE"},
        {{0xFF, 0xFE, 0x41, 0x00}, kTextUtf16Le, 2, "A"},
        {{0xFE, 0xFF, 0x00, 0x41}, kTextUtf16Be, 2, "A"},
        {{0x41, 0x00, 0x42, 0x00}, kTextUtf16LeNoMark, 0, "AB"},
        {{'a', 'b', 0xC3}, kTextUtf8NoMark, 0, "ab\xC3"},
        {{'a', 0x00, 'b', 'c', 'd'}, kTextAnsi, 0, std::string("a\0bcd", 5)},
        {{0xEF, 0xBB, 0xBF, 'h', 'i'}, kTextUtf8, 3, "hi"},
        {{0xF0, 0x9F, 0x8E, 0xB9}, kTextUtf8NoMark, 0, "\xF0\x9F\x8E\xB9"},  // 4-byte UTF-8
        {{0xF5, 0x80, 0x80, 0x80}, kTextAnsi, 0, "\xF5\x80\x80\x80"},        // above U+10FFFF
        {{0xC0, 0x80}, kTextAnsi, 0, "\xC0\x80"},
        {{0xFF, 0xFE, 0x3C, 0xD8, 0xB9, 0xDF}, kTextUtf16Le, 2, "\xF0\x9F\x8E\xB9"},  // a surrogate pair
        {{0xFF, 0xFE, 0x3C, 0xD8, 0x41, 0x00},
         kTextUtf16Le,
         2,
         "\xED\xA0\xBC"
         "A"},                                                                               // an unpaired half kept
        {{0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, kTextAnsi, 0, std::string("A\0\0\0B\0", 6)},  // zero unit inside
        {{}, kTextAscii, 0, ""},
    };
    for (const auto& c : cases) {
        // mark starts at -1, so each case checks that detection writes the mark length, which is 0
        // when there is no mark.
        int mark = -1;
        EXPECT_EQ(DetectTextEncoding(c.bytes.data(), c.bytes.size(), &mark), c.kind) << c.utf8;
        EXPECT_EQ(mark, c.mark) << c.utf8;
        TextEncodingReader reader;
        // The reader detects the kind on its own, and its Kind must agree with DetectTextEncoding
        // for the same bytes, including the empty buffer.
        EXPECT_EQ(std::string(reader.ConvertToUtf8(c.bytes.data(), c.bytes.size())), c.utf8);
        EXPECT_EQ(reader.Kind(), c.kind);
    }
}

TEST(TextEncoding, UnmarkedUtf16Test) {
    const Bytes mostlyHigh = {0x41, 0x00, 0x00, 0x4E, 0x01, 0x4E, 0x02, 0x4E};  // "A" and three CJK units
    // An odd length and the lowHalf buffer fail the test, as does the mostly-high buffer. The
    // buffer that ends in a zero unit passes.
    EXPECT_FALSE(LooksLikeUtf16Le(mostlyHigh.data(), mostlyHigh.size()));
    const Bytes odd = {0x41, 0x00, 0x42};
    EXPECT_FALSE(LooksLikeUtf16Le(odd.data(), odd.size()));
    const Bytes terminated = {0x41, 0x00, 0x00, 0x00};
    EXPECT_TRUE(LooksLikeUtf16Le(terminated.data(), terminated.size()));
    const Bytes lowHalf = {0x41, 0x00, 0x00, 0xDC};
    EXPECT_FALSE(LooksLikeUtf16Le(lowHalf.data(), lowHalf.size()));
}

TEST(TextEncoding, WritingInEachKind) {
    EXPECT_EQ(Written(kTextUtf16Le, {"A"}), std::string("\xFF\xFE\x41\x00", 4));
    EXPECT_EQ(Written(kTextUtf8, {"A"}), "\xEF\xBB\xBF\x41");
    EXPECT_EQ(Written(kTextUtf8NoMark, {"A"}), "A");
    // Two writes through one writer put the mark only before the first.
    EXPECT_EQ(Written(kTextUtf16Be, {"A", "B"}), std::string("\xFE\xFF\x00\x41\x00\x42", 6)) << "one mark";
    EXPECT_EQ(Written(kTextUtf16LeNoMark, {"\xC3\xA9"}), std::string("\xE9\x00", 2));
    EXPECT_EQ(Written(kTextUtf16Le, {"\xF0\x9F\x8E\xB9"}), std::string("\xFF\xFE\x3C\xD8\xB9\xDF", 6));

    // Long texts go in chunks, every unit written.
    const std::string many(70000 * 2, 'x');
    // 140000 input bytes must become 280000 output bytes, so no chunk boundary may lose a unit.
    EXPECT_EQ(Written(kTextUtf16LeNoMark, {many}).size(), many.size() * 2);

    // A writer over a null file refuses every write.
    TextEncodingWriter closed(nullptr, kTextAscii);
    EXPECT_FALSE(closed.WriteInEncoding("A", 1));
}

TEST(TextEncoding, Utf8AndUtf16Conversions) {
    std::u16string units;
    ASSERT_TRUE(Utf8ToUtf16("a\xF0\x9F\x8E\xB9z", 6, &units));
    EXPECT_EQ(units, (std::u16string{u'a', 0xD83C, 0xDFB9, u'z'}));
    std::string bytes;
    ASSERT_TRUE(Utf16ToUtf8(units.data(), units.size(), &bytes));
    EXPECT_EQ(bytes, "a\xF0\x9F\x8E\xB9z");

    // A zero byte ends the text and the conversion still succeeds. The \x80 case fails and leaves
    // the output empty.
    EXPECT_TRUE(Utf8ToUtf16("ab\0cd", 5, &units));
    EXPECT_EQ(units, u"ab") << "a zero byte ends the text";
    EXPECT_FALSE(Utf8ToUtf16("\x80", 1, &units));
    EXPECT_TRUE(units.empty());
    EXPECT_FALSE(Utf8ToUtf16("\xF4\x90\x80\x80", 4, &units)) << "above U+10FFFF";
    EXPECT_FALSE(Utf8ToUtf16("\xF8\x88\x80\x80\x80", 5, &units));
    ASSERT_TRUE(Utf8ToUtf16("\xE9\x41", 2, &units));
    EXPECT_EQ(units, u"A") << "a sequence cut short is dropped";

    const char16_t lowFirst[] = {0xDC00, u'a'};
    // A leading low half fails, and so does a high half that is last or not followed by a low
    // half. A zero unit ends the text early, and the conversion still succeeds.
    EXPECT_FALSE(Utf16ToUtf8(lowFirst, 2, &bytes));
    const char16_t highLast[] = {u'a', 0xD800};
    EXPECT_FALSE(Utf16ToUtf8(highLast, 2, &bytes));
    const char16_t highThenA[] = {0xD800, u'a'};
    EXPECT_FALSE(Utf16ToUtf8(highThenA, 2, &bytes));
    const char16_t stops[] = {u'h', u'i', 0, u'x'};
    ASSERT_TRUE(Utf16ToUtf8(stops, 4, &bytes));
    EXPECT_EQ(bytes, "hi");

    EXPECT_EQ(Utf8ToCString("fl\xC3\xB6te"), QString::fromUtf8("fl\xC3\xB6te"));
    EXPECT_EQ(CStringToUtf8(QString::fromUtf8("\xF0\x9F\x8E\xB9")), "\xF0\x9F\x8E\xB9");
}
