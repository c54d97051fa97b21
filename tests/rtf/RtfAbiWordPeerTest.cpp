// Our saves as AbiWord reads them: every run must keep its bold, italic, underline,
// strike-out and colour, and every paragraph its alignment. AbiWord takes \plain inside a
// paragraph as an order to drop the formatting of the paragraph so far, so this fails
// when a run's format is set with \plain instead of in a group of its own. AbiWord's own
// document (--to=abw) is compared, not its HTML export, which spreads one run's bold over
// the whole paragraph. Skipped where AbiWord is not installed.

#include "DocumentLook.h"
#include "RtfWriter.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace vizode::rtf::test {
namespace {

// A run's look as "<b i u s #rrggbb>", only the attributes that are on.
QString lookTag(bool bold, bool italic, bool underline, bool strikeOut, const QString& colour)
{
    QStringList parts;
    if (bold)
        parts.append(QStringLiteral("b"));
    if (italic)
        parts.append(QStringLiteral("i"));
    if (underline)
        parts.append(QStringLiteral("u"));
    if (strikeOut)
        parts.append(QStringLiteral("s"));
    if (!colour.isEmpty())
        parts.append(colour);
    return u'<' + parts.join(u' ') + u'>';
}

// One line per paragraph: alignment letter, "|", then the text with a look tag wherever
// the look changes.
QString describeSpecs(const std::vector<ParagraphSpec>& paragraphs)
{
    QStringList lines;
    for (const ParagraphSpec& paragraph : paragraphs) {
        QString line = paragraph.alignment == Qt::AlignHCenter ? QStringLiteral("C|")
            : paragraph.alignment == Qt::AlignRight            ? QStringLiteral("R|")
            : paragraph.alignment == Qt::AlignJustify          ? QStringLiteral("J|")
                                                               : QStringLiteral("L|");
        QString previous;
        for (const RunSpec& run : paragraph.runs) {
            const Look& look = run.look;
            const QString tag = lookTag(look.bold, look.italic, look.underline, look.strikeOut,
                                        look.colour.isValid() ? look.colour.name() : QString());
            if (tag != previous)
                line += tag;
            previous = tag;
            line += run.text;
        }
        lines.append(line);
    }
    return lines.join(u'\n');
}

// A "name:value; name:value" property list of an AbiWord element.
QHash<QString, QString> properties(QStringView props)
{
    QHash<QString, QString> result;
    for (const QStringView item : props.split(u';')) {
        const qsizetype colon = item.indexOf(u':');
        if (colon > 0)
            result.insert(item.left(colon).trimmed().toString(), item.sliced(colon + 1).trimmed().toString());
    }
    return result;
}

// The paragraphs of an AbiWord document described like describeSpecs(); a run inherits
// what its paragraph states and overrides it.
QString describeAbw(const QByteArray& abw)
{
    QXmlStreamReader xml(abw);
    QStringList lines;
    QString line;
    QString previous;
    QHash<QString, QString> paragraph;
    QHash<QString, QString> run;
    bool inParagraph = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"p") {
            inParagraph = true;
            paragraph = properties(xml.attributes().value(QStringLiteral("props")));
            const QString align = paragraph.value(QStringLiteral("text-align"));
            line = align == u"center" ? QStringLiteral("C|")
                : align == u"right"   ? QStringLiteral("R|")
                : align == u"justify" ? QStringLiteral("J|")
                                      : QStringLiteral("L|");
            previous.clear();
            run.clear();
        } else if (xml.isEndElement() && xml.name() == u"p") {
            inParagraph = false;
            lines.append(line);
        } else if (xml.isStartElement() && xml.name() == u"c") {
            run = properties(xml.attributes().value(QStringLiteral("props")));
        } else if (xml.isEndElement() && xml.name() == u"c") {
            run.clear();
        } else if (xml.isCharacters() && inParagraph && !xml.isWhitespace()) {
            const auto value = [&](const char* name) {
                const QString key = QString::fromLatin1(name);
                return run.contains(key) ? run.value(key) : paragraph.value(key);
            };
            const QString decoration = value("text-decoration");
            const QString colour = value("color");
            const QString tag = lookTag(value("font-weight") == u"bold", value("font-style") == u"italic",
                                        decoration.contains(u"underline"), decoration.contains(u"line-through"),
                                        colour.isEmpty() || colour == u"000000" ? QString() : u'#' + colour);
            if (tag != previous)
                line += tag;
            previous = tag;
            line += xml.text();
        }
    }
    if (xml.hasError())
        return QStringLiteral("<not XML: %1>").arg(xml.errorString());
    return lines.join(u'\n');
}

TEST(RtfAbiWordPeer, KeepsEveryAttributeAndAlignmentOfOurSaves)
{
    if (QStandardPaths::findExecutable(QStringLiteral("abiword")).isEmpty())
        GTEST_SKIP() << "AbiWord is not installed";

    // Formatted runs before, between and after plain ones, in every alignment, so that a
    // format dropped, or one that spreads over its neighbours, shows.
    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    const std::vector<ParagraphSpec> paragraphs = {
        {Qt::AlignLeft,
         {{QStringLiteral("Жирный"), {.bold = true}},
          {QStringLiteral(" обычный "), {}},
          {QStringLiteral("курсив"), {.italic = true}}}},
        {Qt::AlignHCenter,
         {{QStringLiteral("plain "), {}},
          {QStringLiteral("red bold Arial"), {.family = "Arial", .bold = true, .colour = red}},
          {QStringLiteral(" plain"), {}}}},
        {Qt::AlignRight,
         {{QStringLiteral("подчёркнутый"), {.underline = true}},
          {QStringLiteral(" синий"), {.colour = blue}},
          {QStringLiteral(" зачёркнутый"), {.strikeOut = true}}}},
        {Qt::AlignJustify,
         {{QStringLiteral("all"), {.points = 14, .bold = true, .italic = true, .underline = true, .colour = blue}},
          {QStringLiteral(" end"), {}}}},
    };
    auto document = analysisDocument();
    build(*document, paragraphs);
    const QByteArray rtf = RtfWriter().write(document.get());
    SCOPED_TRACE(rtf.toStdString());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString input = folder.filePath(QStringLiteral("analysis.rtf"));
    const QString output = folder.filePath(QStringLiteral("analysis.abw"));
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(rtf), rtf.size());
    file.close();

    QProcess abiword;
    abiword.setProcessChannelMode(QProcess::MergedChannels);
    abiword.start(QStringLiteral("abiword"), {QStringLiteral("--to=abw"), input, QStringLiteral("-o"), output});
    ASSERT_TRUE(abiword.waitForFinished(60000)) << "AbiWord did not finish";
    ASSERT_EQ(abiword.exitCode(), 0) << abiword.readAll().toStdString();
    QFile converted(output);
    ASSERT_TRUE(converted.open(QIODevice::ReadOnly)) << abiword.readAll().toStdString();

    EXPECT_EQ(describeAbw(converted.readAll()).toStdString(), describeSpecs(paragraphs).toStdString());
}

} // namespace
} // namespace vizode::rtf::test
