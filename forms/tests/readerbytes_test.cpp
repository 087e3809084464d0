// SPDX-License-Identifier: MIT
// The bounds-checked cursor the picture readers read their files through.
#include <string>

#include <gtest/gtest.h>

#include <QByteArray>

#include "pictures/readers/bytes.h"
#include "rowname.h"

namespace forms::readers {
namespace {

using forms::fixtures::RowName;

// lengthBytes is the width of the big-endian length field. counted is how many of that field's
// bytes the declared length includes, so 00 04 with counted 2 leaves a 2-byte section. taken says
// whether takeSection must succeed.
struct SectionCase {
    const char* name;
    QByteArray data; ///< the length field, then what follows
    int lengthBytes;
    qint64 counted;
    bool taken;
    QByteArray section; ///< when taken
};

// The rows cover each field width, a zero-length section, a length that counts its own field, and
// lengths that reach exactly to, just past or far beyond the end. In the last case the 8-byte
// all-ones value must not wrap around into a small length.
const SectionCase kSectionCases[] = {
    { "byteLength",
        QByteArray("\x02"
                   "abc",
            4),
        1, 0, true, "ab" },
    { "wordLength",
        QByteArray("\x00\x03"
                   "abcd",
            6),
        2, 0, true, "abc" },
    { "longLength",
        QByteArray("\x00\x00\x00\x02"
                   "xyz",
            7),
        4, 0, true, "xy" },
    { "wideLength",
        QByteArray("\x00\x00\x00\x00\x00\x00\x00\x01"
                   "q",
            9),
        8, 0, true, "q" },
    { "emptySection",
        QByteArray("\x00\x00"
                   "a",
            3),
        2, 0, true, "" },
    { "sizeCountsItsOwnWord",
        QByteArray("\x00\x04"
                   "rgx",
            5),
        2, 2, true, "rg" },
    { "sizeOnlyItsOwnWord", QByteArray("\x00\x02", 2), 2, 2, true, "" },
    { "sizeSmallerThanItsOwnWord",
        QByteArray("\x00\x01"
                   "ab",
            4),
        2, 2, false, {} },
    { "sectionRunsPastTheEnd",
        QByteArray("\x00\x05"
                   "abcd",
            6),
        2, 0, false, {} },
    { "sectionToTheVeryEnd",
        QByteArray("\x00\x04"
                   "abcd",
            6),
        2, 0, true, "abcd" },
    { "lengthFieldCutShort", QByteArray("\x00\x00\x01", 3), 4, 0, false, {} },
    { "wideLengthBeyondAnyFile",
        QByteArray("\xff\xff\xff\xff\xff\xff\xff\xff"
                   "a",
            9),
        8, 0, false, {} },
    { "wideLengthJustPastTheEnd",
        QByteArray("\x00\x00\x00\x00\x00\x00\x00\x02"
                   "a",
            9),
        8, 0, false, {} },
};

class SectionTest : public ::testing::TestWithParam<SectionCase> { };

TEST_P(SectionTest, TakesTheSectionItsLengthDeclaresOrNothing)
{
    const SectionCase& row = GetParam();
    Cursor cursor(row.data);
    QByteArrayView section;
    ASSERT_EQ(cursor.takeSection(row.lengthBytes, section, row.counted), row.taken);
    // After a refusal, the section and position are left unchecked.
    if (!row.taken)
        return;
    EXPECT_EQ(section.toByteArray(), row.section);
    // The cursor stands right after the section.
    EXPECT_EQ(cursor.position(), row.lengthBytes + row.section.size());
}

INSTANTIATE_TEST_SUITE_P(Cursor, SectionTest, ::testing::ValuesIn(kSectionCases), RowName());

TEST(Cursor, SkippingASectionMovesPastItAndKeepsReading)
{
    const QByteArray data("\x00\x02"
                          "ab"
                          "\x07",
        5);
    Cursor cursor(data);
    // This reads the 2-byte length 2 and passes over "ab", leaving the cursor on the 0x07 byte.
    ASSERT_TRUE(cursor.skipSection(2));
    uint32_t next = 0;
    ASSERT_TRUE(cursor.u8(next));
    EXPECT_EQ(next, 7u);
    EXPECT_FALSE(cursor.skipSection(2)); // nothing left for a length
}

} // namespace
} // namespace forms::readers
