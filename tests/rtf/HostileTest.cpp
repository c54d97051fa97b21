// Analysis files that are not RTF at all: the reader must say so and leave the document
// exactly as it was, so that the caller can fall back to plain text.

#include "RtfReader.h"

#include <QTextDocument>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vizode::rtf::test {
namespace {

TEST(RtfNotRtf, IsRefusedAndTheDocumentKept)
{
    const std::vector<std::pair<std::string, QByteArray>> rows = {
        {"zero bytes", QByteArray()},
        {"blanks only", QByteArray(" \r\n\t ")},
        {"a brace alone", QByteArray("{")},
        {"the header cut before its last letter", QByteArray("{\\rt")},
        {"plain text", QByteArray("Иванов: анализ")},
        {"a NUL byte before the header", QByteArray("\0{\\rtf1 x}", 10)},
    };
    for (const auto& [name, bytes] : rows) {
        SCOPED_TRACE(name);
        QTextDocument document;
        document.setPlainText(QStringLiteral("kept"));
        EXPECT_FALSE(RtfReader::looksLikeRtf(bytes));
        EXPECT_FALSE(RtfReader().read(bytes, &document));
        EXPECT_EQ(document.toPlainText(), QStringLiteral("kept"));
    }
}

} // namespace
} // namespace vizode::rtf::test
