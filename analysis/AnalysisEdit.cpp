#include "AnalysisEdit.h"

#include "AnalysisDocument.h"

#include <RtfFormat.h>

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>

namespace vizode::analysis {
namespace {

// Gives the paragraph at position a block of its own when it shares one with other
// paragraphs. A separator is replaced by a block boundary, so no position moves.
void separateParagraphAt(QTextDocument* document, int position)
{
    const QTextBlock block = document->findBlock(position);
    if (!block.blockFormat().boolProperty(rtf::JoinedParagraphsProperty))
        return;
    const QString text = block.text();
    const int offset = position - block.position();
    const qsizetype previous = offset > 0 ? text.lastIndexOf(QChar(0x2028), offset - 1) : -1;
    const qsizetype next = text.indexOf(QChar(0x2028), offset);
    QTextBlockFormat own = block.blockFormat();
    own.clearProperty(rtf::JoinedParagraphsProperty);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    if (next >= 0) {
        cursor.setPosition(block.position() + int(next));
        const QTextCharFormat format = cursor.charFormat();
        cursor.deleteChar();
        cursor.insertBlock(block.blockFormat(), format);
    }
    cursor.setPosition(position);
    if (previous >= 0) {
        cursor.setPosition(block.position() + int(previous));
        const QTextCharFormat format = cursor.charFormat();
        cursor.deleteChar();
        cursor.insertBlock(own, format);
    } else {
        cursor.setBlockFormat(own);
    }
    cursor.endEditBlock();
}

} // namespace

AnalysisEdit::AnalysisEdit(QWidget* parent)
    : QTextEdit(parent)
{
    setObjectName(QStringLiteral("meAnalysis"));
    // The widget's font is the document's default font: plain text and text without a
    // format of its own are drawn with it.
    setFont(analysisDefaultFont());
    document()->setDefaultFont(analysisDefaultFont());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAcceptRichText(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void AnalysisEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::InsertLineSeparator) && !isReadOnly()) {
        const QTextCursor cursor = textCursor();
        separateParagraphAt(document(), cursor.selectionStart());
        if (cursor.hasSelection())
            separateParagraphAt(document(), cursor.selectionEnd());
    }
    QTextEdit::keyPressEvent(event);
}

} // namespace vizode::analysis
