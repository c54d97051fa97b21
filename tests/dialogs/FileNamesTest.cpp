#include "FileNames.h"

#include <gtest/gtest.h>

namespace vizode::dialogs::test {

namespace {

struct ExtCase {
    const char* name;
    const char* expected;
};

const ExtCase extCases[] = {
    {"/data/X.txt", "/data/X.rtf"},
    {"/home/a.b/X", "/home/a.b/X.rtf"},      // a dot in a folder is no extension
    {"/data/X.tar.gz", "/data/X.tar.rtf"},   // only the last dot counts
    {"/data/X.", "/data/X.rtf"},
    {"/data/X", "/data/X.rtf"},
    {"X", "X.rtf"},
    {"/data/.profile", "/data/.rtf"},
    {"/da.ta/", "/da.ta/.rtf"},
    {"", ".rtf"},
    {"/data/Иванов.txt", "/data/Иванов.rtf"},
};

} // namespace

TEST(ChangeFileExt, ReplacesOrAppendsTheExtension)
{
    for (const ExtCase& c : extCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(changeFileExt(QString::fromUtf8(c.name), QStringLiteral(".rtf")),
                  QString::fromUtf8(c.expected));
    }
}

TEST(SafeFileStem, KeepsOrdinaryStemsAndDefusesPathParts)
{
    struct Case {
        QString stem;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("1234"), QStringLiteral("1234")},
        {QString(), QString()},
        {QStringLiteral(" a.b "), QStringLiteral(" a.b ")},
        {QStringLiteral("."), QStringLiteral("_")},
        {QStringLiteral(".."), QStringLiteral("__")},
        // A leading "." would make the saved file hidden: leading dots become "_".
        {QStringLiteral("../../etc/x"), QStringLiteral("___.._etc_x")},
        {QStringLiteral(".profile"), QStringLiteral("_profile")},
        {QStringLiteral("..."), QStringLiteral("___")},
        {QStringLiteral("a.b."), QStringLiteral("a.b.")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("a_b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem.toStdString());
        EXPECT_EQ(safeFileStem(c.stem), c.expected);
    }
}

// A stem too long for a file name is cut between characters and ends in "…", so that
// the proposed name with its longest suffix stays under the file system's 255 bytes
// and can really be created.
TEST(SafeFileStem, LongStemsAreCutToAFileName)
{
    const QString ellipsis = QStringLiteral("\u2026");
    const QString cyrillic = QStringLiteral("\u0416");      // 2 bytes in UTF-8
    const QString astral = QString::fromUcs4(U"\U0001F600"); // 4 bytes, two UTF-16 units
    struct Case {
        const char* name;
        QString stem;
        QString expected;
    };
    const Case cases[] = {
        {"ASCII at the limit", QString(MaxStemBytes, u'a'), QString(MaxStemBytes, u'a')},
        {"ASCII one over", QString(MaxStemBytes + 1, u'a'), QString(MaxStemBytes - 3, u'a') + ellipsis},
        {"Cyrillic at the limit", cyrillic.repeated(MaxStemBytes / 2), cyrillic.repeated(MaxStemBytes / 2)},
        {"Cyrillic one over", cyrillic.repeated(MaxStemBytes / 2 + 1), cyrillic.repeated(MaxStemBytes / 2 - 2) + ellipsis},
        // A character that would straddle the limit is left out whole, never split.
        {"four-byte characters", astral.repeated(1000), astral.repeated((MaxStemBytes - 3) / 4) + ellipsis},
        {"ellipses from the reader", ellipsis.repeated(1000), ellipsis.repeated((MaxStemBytes - 3) / 3) + ellipsis},
        {"separators and leading dots are still defused", QStringLiteral("../") + QString(1000, u'b'),
         QStringLiteral("___") + QString(MaxStemBytes - 6, u'b') + ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString safe = safeFileStem(c.stem);
        EXPECT_EQ(safe, c.expected);
        // A save first writes "NAME.XXXXXX", 7 bytes more than the name.
        EXPECT_LE(safe.toUtf8().size() + QByteArrayLiteral(" Vizode12.gif").size(), 255 - 7);
        EXPECT_FALSE(safe.toUtf8().contains("\xEF\xBF\xBD")); // no half of a character
    }
}

} // namespace vizode::dialogs::test
