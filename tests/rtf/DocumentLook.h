#pragma once
// Test helpers: documents built from short descriptions, and documents described as
// text with every character's resolved look, so that two documents compare as strings
// and a failure shows where they differ.

#include <QColor>
#include <QString>
#include <QTextCharFormat>
#include <QTextDocument>

#include <memory>
#include <string>
#include <vector>

namespace vizode::rtf::test {

// A document with the analysis area's default font: Courier New, 16 pixels.
std::unique_ptr<QTextDocument> analysisDocument();

// Character formatting of a run; what is not given stays unset, so the document's
// default font applies to it.
struct Look {
    QString family = {};
    double points = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor colour = {};
};
QTextCharFormat toFormat(const Look& look);

struct RunSpec {
    QString text;
    Look look;
};
struct ParagraphSpec {
    Qt::Alignment alignment = Qt::AlignLeft;
    std::vector<RunSpec> runs;
};
void build(QTextDocument& document, const std::vector<ParagraphSpec>& paragraphs);

// One line per paragraph: its alignment (L, C, R, J), "|", then the text with a tag
// "<family points b i u s #rrggbb>" wherever the resolved look changes, e.g.
// "C|<Courier New 12>plain <Arial 10 b>bold".
std::string describe(const QTextDocument& document);

// The paragraphs' raw text (line separators and tabs kept), joined with '\n'.
QString rawText(const QTextDocument& document);

// The text as it is saved: like rawText, but continuation blocks joined to the block
// before them and the marks of line breaks past the height bound read as line separators.
QStringList savedParagraphs(const QTextDocument& document);
QString savedText(const QTextDocument& document);

} // namespace vizode::rtf::test
