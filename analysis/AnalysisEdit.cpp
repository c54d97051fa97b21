#include "AnalysisEdit.h"

#include "AnalysisDocument.h"

#include <RtfFormat.h>

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>

#include <utility>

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

bool isJoined(const QTextBlock& block)
{
    return block.blockFormat().boolProperty(rtf::JoinedParagraphsProperty);
}

// Prepares the removal of the text from start to end. A removal across a block boundary
// merges the two end blocks into the first one's format; where only one of them joins
// paragraphs, its line separators would change meaning (paragraph ends into line breaks,
// or back). Each edge paragraph is first given a block of its own, so that both sides
// of the merge read their line separators as line breaks, as the paragraphs there have
// none but their own.
void keepParagraphsAcross(QTextDocument* document, int start, int end)
{
    if (start > end)
        std::swap(start, end);
    const QTextBlock first = document->findBlock(start);
    const QTextBlock last = document->findBlock(end);
    if (first == last || isJoined(first) == isJoined(last))
        return;
    separateParagraphAt(document, end);
    separateParagraphAt(document, start);
}

// The text that event would remove from the area, or an empty range.
std::pair<int, int> removedBy(const QKeyEvent* event, const QTextCursor& cursor)
{
    if (cursor.hasSelection()) {
        // Typed text, Enter, Backspace, Delete and cut all replace the selection; a paste
        // reaches insertFromMimeData, from the keys as from the menu.
        const bool replaces = !event->text().isEmpty() || event->matches(QKeySequence::Cut)
                              || event->matches(QKeySequence::Delete)
                              || event->matches(QKeySequence::DeleteStartOfWord)
                              || event->matches(QKeySequence::DeleteEndOfWord)
                              || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Return
                              || event->key() == Qt::Key_Enter;
        if (replaces)
            return {cursor.selectionStart(), cursor.selectionEnd()};
        return {0, 0};
    }
    QTextCursor reach(cursor);
    if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier)
        reach.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    else if (event->matches(QKeySequence::Delete))
        reach.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    else if (event->matches(QKeySequence::DeleteStartOfWord))
        reach.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
    else if (event->matches(QKeySequence::DeleteEndOfWord))
        reach.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    return {reach.selectionStart(), reach.selectionEnd()};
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
    if (!isReadOnly()) {
        const QTextCursor cursor = textCursor();
        if (event->matches(QKeySequence::InsertLineSeparator)) {
            separateParagraphAt(document(), cursor.selectionStart());
            if (cursor.hasSelection())
                separateParagraphAt(document(), cursor.selectionEnd());
        } else if (const auto [start, end] = removedBy(event, cursor); start != end) {
            keepParagraphsAcross(document(), start, end);
        }
    }
    QTextEdit::keyPressEvent(event);
}

void AnalysisEdit::cutSelection()
{
    const QTextCursor cursor = textCursor();
    if (!isReadOnly() && cursor.hasSelection())
        keepParagraphsAcross(document(), cursor.selectionStart(), cursor.selectionEnd());
    cut();
}

void AnalysisEdit::insertFromMimeData(const QMimeData* source)
{
    const QTextCursor cursor = textCursor();
    if (!isReadOnly() && cursor.hasSelection())
        keepParagraphsAcross(document(), cursor.selectionStart(), cursor.selectionEnd());
    QTextEdit::insertFromMimeData(source);
}

} // namespace vizode::analysis
