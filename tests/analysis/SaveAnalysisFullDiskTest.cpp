// Save > Analysis on a filesystem that runs out of room: the whole file or the message,
// and the earlier file of that name as it was.

#include "AnalysisDocument.h"
#include "AnalysisErrors.h"
#include "FullFilesystem.h"

#include <RtfWriter.h>

#include <QString>
#include <QTextDocument>

namespace vizode::analysis::test {
namespace {

class SaveAnalysisFullDisk : public testsupport::FullFilesystem {};

TEST_F(SaveAnalysisFullDisk, WritesTheWholeFileOrFailsAndKeepsTheEarlierOne)
{
    // About 2 KB of RTF (within any write buffer) and about 20 KB (beyond it).
    for (const int lines : {10, 400}) {
        QTextDocument document;
        QString text;
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("Строка заключения %1\n").arg(i);
        document.setPlainText(text);
        const QByteArray rtf = rtf::RtfWriter().write(&document);
        const std::string earlier = "{\\rtf1 earlier analysis}";
        const std::size_t whole = std::size_t(rtf.size());
        const testsupport::FullDiskCase cases[] = {
            {false, 0, false},
            {true, 0, false},
            {true, whole / 2 / Page * Page, false}, // part of the new file fits
            {false, whole, true},
            {true, whole, true},
        };
        for (const testsupport::FullDiskCase& c : cases) {
            SCOPED_TRACE(testing::Message() << rtf.size() << " bytes, earlier " << c.earlierFile << ", room " << c.room);
            clear();
            if (c.earlierFile)
                write("a.rtf", earlier);
            leaveRoom(c.room);
            const QString name = QString::fromStdString((m_mount / "a.rtf").string());
            if (c.fits) {
                writeAnalysisFile(&document, name);
                EXPECT_EQ(read("a.rtf"), rtf.toStdString());
            } else {
                try {
                    writeAnalysisFile(&document, name);
                    ADD_FAILURE() << "reported success; the file holds " << read("a.rtf").size() << " bytes";
                } catch (const EStreamError& error) {
                    EXPECT_STREQ(error.what(), "Failed to Save Stream");
                }
                if (c.earlierFile) {
                    EXPECT_EQ(read("a.rtf"), earlier);
                }
            }
            EXPECT_EQ(entries(), c.fits || c.earlierFile ? std::vector<std::string>{"a.rtf"} : std::vector<std::string>{});
        }
    }
}

} // namespace
} // namespace vizode::analysis::test
