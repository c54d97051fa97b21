#include "RtfDocumentBuilder.h"

#include "RtfFormat.h"
#include "RtfTables.h"

#include <QFont>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextDocument>

#include <algorithm>
#include <limits>

namespace vizode::rtf {

DocumentBuilder::DocumentBuilder(QTextDocument* document, const FontTable& fonts,
                                 const ColourTable& colours)
    : m_cursor(document)
    , m_fonts(fonts)
    , m_colours(colours)
{
}

void DocumentBuilder::beginDocument(qsizetype fileSize)
{
    m_runBudget = int(std::clamp<qsizetype>(fileSize / BytesPerDocumentRun, MinDocumentRuns,
                                            std::numeric_limits<int>::max()));
    m_blockBudget = int(std::clamp<qsizetype>(fileSize / BytesPerDocumentBlock, MinDocumentBlocks,
                                              std::numeric_limits<int>::max()));
    const QFont defaultFont = m_cursor.document()->defaultFont();
    if (defaultFont.pixelSize() > 0)
        m_defaultPixels = defaultFont.pixelSize();
    else if (defaultFont.pointSizeF() > 0)
        m_defaultPixels = defaultFont.pointSizeF() * 96.0 / 72.0;
    m_cursor.beginEditBlock();
    m_cursor.select(QTextCursor::Document);
    m_cursor.removeSelectedText();
    m_cursor.setBlockFormat(QTextBlockFormat());
    m_cursor.setBlockCharFormat(QTextCharFormat());
    m_cursor.setCharFormat(QTextCharFormat());
}

void DocumentBuilder::endDocument()
{
    m_cursor.endEditBlock();
}

QTextCharFormat DocumentBuilder::charFormat(const CharacterProperties& properties) const
{
    QTextCharFormat format;
    if (const FontEntry* font = m_fonts.find(properties.font)) {
        if (!font->family.isEmpty()) {
            format.setFontFamilies(QStringList{font->family});
            format.setProperty(FaceKeyProperty, font->family);
        }
        if (font->charset >= 0)
            format.setProperty(CharsetProperty, font->charset);
    }
    if (properties.halfPoints > 0)
        format.setFontPointSize(properties.halfPoints / 2.0);
    if (properties.bold)
        format.setFontWeight(QFont::Bold);
    if (properties.italic)
        format.setFontItalic(true);
    if (properties.underline)
        format.setFontUnderline(true);
    if (properties.strikeOut)
        format.setFontStrikeOut(true);
    if (const QColor colour = m_colours.at(properties.colour); colour.isValid())
        format.setForeground(colour);
    return format;
}

// --- text into runs --------------------------------------------------------------

void DocumentBuilder::beginText(const TextStyle& style)
{
    materializeParagraph();
    if (!m_run || !(style.character == m_run->requested)) {
        m_text.resolveLoneSurrogate();
        flushRun();
        startRun(style.character);
    }
    if (m_lineBreakPending) {
        m_lineBreakPending = false;
        m_text.flushBytes();
        m_text.resolveLoneSurrogate();
        m_text.appendDecoded(QChar(0x2028));
    }
    m_written = WrittenAlignment{style.alignment, false};
}

void DocumentBuilder::appendBytes(std::string_view bytes, int codePage, const TextStyle& style)
{
    beginText(style);
    m_text.resolveLoneSurrogate();
    appendPendingCellTab();
    m_text.appendBytes(bytes, codePage);
}

void DocumentBuilder::appendUnit(char16_t unit, const TextStyle& style)
{
    beginText(style);
    m_text.flushBytes();
    appendPendingCellTab();
    m_text.appendUnit(unit);
}

void DocumentBuilder::appendPlain(QStringView text, const TextStyle& style)
{
    if (text.isEmpty())
        return;
    beginText(style);
    m_text.appendPlain(text);
}

void DocumentBuilder::appendPendingCellTab()
{
    if (!m_cellTabPending)
        return;
    m_cellTabPending = false;
    m_text.appendDecoded(QChar(u'\t'));
}

void DocumentBuilder::endCell(const TextStyle& style)
{
    if (m_cellTabPending) {
        // The cell before this one was empty: it still takes its tab.
        m_cellTabPending = false;
        appendUnit(u'\t', style);
    }
    m_cellTabPending = true;
}

void DocumentBuilder::endHiddenGroup()
{
    if (m_run && m_run->properties.hidden && m_text.hasPending()) {
        // Each group of hidden text is one object, so that "{\v a}{\v b}" written for
        // two objects reads back as two, not one; also when its last bytes still wait
        // for the second byte of a double-byte character.
        m_text.resolveLoneSurrogate();
        flushRun();
    }
}

void DocumentBuilder::groupClosed(Qt::Alignment closing, Qt::Alignment after)
{
    if (m_written && closing == m_written->alignment && after != closing)
        m_written->closedWithGroup = true;
}

void DocumentBuilder::flushRun()
{
    const QString text = m_text.take();
    if (text.isEmpty())
        return;
    const std::optional<CharacterProperties> joinedAfter = m_block.joinedAfter;
    m_block.joinedAfter.reset();
    Run& run = *m_run;
    if (run.properties.hidden && !run.parked
        && (m_block.runs >= MaxRunsPerBlock || m_documentRuns >= m_runBudget)) {
        // A further group of hidden text in the same format, past the bounds.
        if (m_parkedHidden.isEmpty())
            m_parkedProperties = run.properties;
        run.parked = true;
    }
    if (run.parked) {
        m_parkedHidden += text;
        return;
    }
    QTextCharFormat format = charFormat(run.properties);
    if (run.properties.hidden) {
        // The object character, drawn as nothing, stays with the text before it: a
        // split waits for the next shown character, so that the same text read again
        // is split at the same places.
        format.setObjectType(HiddenTextObject);
        format.setProperty(HiddenTextProperty, text);
        m_cursor.insertText(QString(QChar(QChar::ObjectReplacementCharacter)), format);
        m_block.lastShown.reset();
        if (++m_block.length >= MaxBlockLength)
            m_block.splitPending = true;
    } else {
        // The first run of a paragraph joined to the block, in the format of the shown
        // text just before it, goes on in the same stretch.
        const int blocks = m_blocks;
        insertShown(text, format);
        m_lastShown = m_run->properties;
        m_block.lastShown = m_run->properties;
        if (joinedAfter == m_run->properties && m_blocks == blocks)
            return;
    }
    ++m_block.runs;
    ++m_documentRuns;
}

void DocumentBuilder::startRun(const CharacterProperties& requested)
{
    Run& run = m_run.emplace(Run{requested, requested, false});
    if (m_estimatedHeight > MaxEstimatedHeight)
        run.properties.halfPoints = 0;
    if (m_block.runs < MaxRunsPerBlock && m_documentRuns < m_runBudget)
        return;
    // Past the bounds no new format begins: hidden text waits for the end of the
    // block, shown text goes on in the format of the last shown run.
    if (requested.hidden) {
        if (m_parkedHidden.isEmpty())
            m_parkedProperties = requested;
        run.parked = true;
    } else if (m_lastShown) {
        run.properties = *m_lastShown;
    }
}

// --- runs into blocks ------------------------------------------------------------

void DocumentBuilder::insertShown(const QString& text, QTextCharFormat format)
{
    // A character adds its share of a line of the area's width, a line separator a
    // whole line; past MaxEstimatedHeight the rest is shown in the default size, and
    // line separators become marks in a format that says so.
    CharacterProperties& properties = m_run->properties;
    double pixels = properties.halfPoints > 0 ? properties.halfPoints * 2.0 / 3.0 : m_defaultPixels;
    // A block ends after MaxBlockLength characters, or after MaxWordLength characters
    // without a space; the paragraph goes on in a continuation block. The split waits
    // for the next character, so that no empty block is left at a paragraph's end, and
    // never falls between the halves of a surrogate pair.
    QString pending;
    const auto insertPending = [&] {
        if (!pending.isEmpty())
            m_cursor.insertText(pending, format);
        pending.clear();
    };
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (m_block.splitPending && !QChar::isLowSurrogate(unit)) {
            insertPending();
            splitBlock();
        }
        const bool pastHeight = m_estimatedHeight > MaxEstimatedHeight;
        // Past the height or the bound on blocks a line break is a mark that takes no
        // line and needs no block of its own.
        const bool marksBreaks = pastHeight || blocksSpent();
        if (unit == 0x2028 && !marksBreaks) {
            // In a block of joined paragraphs a line separator ends a paragraph, so a
            // paragraph with a line break of its own takes a block of its own.
            if (m_joined) {
                insertPending();
                separateJoinedParagraph();
            }
            m_blockHasLineBreak = true;
        }
        if (marksBreaks && !QChar::isLowSurrogate(unit)
            && (!format.boolProperty(LineBreakMarkProperty) || (pastHeight && properties.halfPoints != 0))) {
            insertPending();
            if (pastHeight) {
                properties.halfPoints = 0;
                pixels = m_defaultPixels;
            }
            format = charFormat(properties);
            format.setProperty(LineBreakMarkProperty, true);
        }
        if (marksBreaks && (unit == LineBreakMark || unit == ParagraphMark)) {
            // A zero-width space or word joiner of the text itself is not a mark: it
            // keeps a format of its own.
            insertPending();
            QTextCharFormat plain = format;
            plain.clearProperty(LineBreakMarkProperty);
            m_cursor.insertText(QString(character), plain);
        } else {
            pending.append(marksBreaks && unit == 0x2028 ? QChar(LineBreakMark) : character);
        }
        if (marksBreaks && unit == 0x2028) {
            // The mark takes no line, and is a letter of a word for the bounds.
            ++m_block.wordLength;
        } else {
            m_block.wordLength = (unit == u' ' || unit == u'\t' || unit == 0x2028 || unit == 0x3000) ? 0 : m_block.wordLength + 1;
            m_estimatedHeight += unit == 0x2028 ? pixels * EstimatedLineSpacing
                                                : pixels * pixels * EstimatedLineSpacing / EstimatedLineWidth;
        }
        ++m_block.length;
        if (m_block.wordLength >= MaxWordLength || m_block.length >= MaxBlockLength)
            m_block.splitPending = true;
    }
    insertPending();
}

void DocumentBuilder::splitBlock()
{
    flushParkedHidden();
    QTextBlockFormat format = m_cursor.blockFormat();
    format.clearProperty(JoinedParagraphsProperty);
    m_cursor.insertBlock(format, QTextCharFormat());
    m_cursor.block().setUserState(ContinuationBlockState);
    ++m_blocks;
    m_paragraphSplit = true;
    m_estimatedHeight += m_defaultPixels * EstimatedLineSpacing;
    m_block = BlockFill{};
}

void DocumentBuilder::flushParkedHidden()
{
    if (m_parkedHidden.isEmpty())
        return;
    QTextCharFormat format = charFormat(m_parkedProperties);
    format.setObjectType(HiddenTextObject);
    format.setProperty(HiddenTextProperty, m_parkedHidden);
    m_cursor.insertText(QString(QChar(QChar::ObjectReplacementCharacter)), format);
    m_parkedHidden.clear();
    m_block.lastShown.reset();
    ++m_block.length;
}

void DocumentBuilder::endBlock()
{
    flushParkedHidden();
    m_block = BlockFill{};
    // Hidden text parked past the bounds of the block just ended is not past them in
    // the next: the run begins again there, so that its groups keep their places.
    if (m_run && m_run->parked)
        m_run.reset();
}

// --- paragraphs into blocks ------------------------------------------------------

void DocumentBuilder::paragraphBreak(const TextStyle& style)
{
    if (m_paragraphs + (m_paragraphPending ? 1 : 0) >= MaxParagraphs) {
        // Past the limit a break becomes a line separator in the last paragraph, but
        // only once something follows it: the file's final \par still just ends the
        // last paragraph, so a document at the limit reads back as it was written.
        if (m_lineBreakPending) {
            m_lineBreakPending = false;
            appendUnit(0x2028, style);
        }
        m_lineBreakPending = true;
        return;
    }
    m_text.resolveLoneSurrogate();
    flushRun();
    materializeParagraph();
    flushParkedHidden();
    const BlockFill block = m_block;
    endBlock();
    // A paragraph takes the paragraph properties in force at its \par, or those its
    // text was written under when they ended with a group before the \par.
    const Qt::Alignment alignment =
        m_written && m_written->closedWithGroup ? m_written->alignment : style.alignment;
    const Qt::Alignment blockAlignment = applyParagraphFormat(alignment);
    if (m_paragraphs >= BlocksBeforeJoining && !m_paragraphSplit && !m_blockHasLineBreak
        && block.length < MaxJoinedBlockLength && block.runs < MaxJoinedBlockRuns)
        m_joinable = JoinableBlock{blockAlignment, block.length, block.runs, block.lastShown};
    else
        m_joinable.reset();
    m_paragraphPending = true;
    if (m_written)
        m_written->closedWithGroup = false;
    m_cellTabPending = false;
}

Qt::Alignment DocumentBuilder::applyParagraphFormat(Qt::Alignment alignment)
{
    // The paragraph may have been split into continuation blocks: each of them takes
    // the paragraph's format.
    if (m_joined) {
        // The block, and any continuation block, has its alignment already; past the
        // bound on blocks a paragraph of another alignment takes the block's.
        if (alignment == m_joined->before.alignment || blocksSpent())
            return m_joined->before.alignment;
        separateJoinedParagraph();
    }
    QTextBlockFormat format;
    format.setAlignment(alignment);
    if (!m_paragraphSplit) {
        m_cursor.setBlockFormat(format);
        return alignment;
    }
    QTextCursor paragraph(m_cursor);
    paragraph.setPosition(m_paragraphStart);
    paragraph.setPosition(m_cursor.position(), QTextCursor::KeepAnchor);
    paragraph.setBlockFormat(format);
    return alignment;
}

void DocumentBuilder::materializeParagraph()
{
    if (!m_paragraphPending)
        return;
    m_paragraphPending = false;
    if (m_joinable) {
        // The separator takes the format of the text before it, so that the block
        // stays one fragment where its paragraphs share a format.
        // Past the height the separator is a mark that takes no line.
        QTextCharFormat separator = m_cursor.charFormat();
        if (separator.objectType() == HiddenTextObject)
            separator = QTextCharFormat();
        const bool mark = m_estimatedHeight > MaxEstimatedHeight;
        if (mark)
            separator.setProperty(LineBreakMarkProperty, true);
        m_joined = JoinedParagraph{m_cursor.position(), *m_joinable};
        m_cursor.insertText(QString(QChar(mark ? ParagraphMark : 0x2028)), separator);
        QTextBlockFormat block = m_cursor.blockFormat();
        if (!block.boolProperty(JoinedParagraphsProperty)) {
            block.setProperty(JoinedParagraphsProperty, true);
            m_cursor.setBlockFormat(block);
        }
        m_block.length = m_joinable->length + 1;
        m_block.runs = m_joinable->runs;
        m_block.lastShown = m_joinable->lastShown;
        m_block.joinedAfter = m_joinable->lastShown;
    } else {
        m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        ++m_blocks;
        m_joined.reset();
        m_blockHasLineBreak = false;
    }
    m_joinable.reset();
    m_paragraphStart = m_cursor.position();
    m_paragraphSplit = false;
    m_estimatedHeight += m_defaultPixels * EstimatedLineSpacing;
    ++m_paragraphs;
    m_written.reset();
}

void DocumentBuilder::separateJoinedParagraph()
{
    // The separator becomes a block boundary: no position after it moves.
    QTextCursor cursor(m_cursor.document());
    cursor.setPosition(m_joined->separatorPosition);
    QTextBlockFormat format = cursor.blockFormat();
    cursor.deleteChar();
    format.clearProperty(JoinedParagraphsProperty);
    cursor.insertBlock(format, QTextCharFormat());
    ++m_blocks;
    const JoinableBlock before = m_joined->before;
    m_joined.reset();
    m_blockHasLineBreak = false;
    if (!m_paragraphSplit) {
        m_block.length -= before.length + 1;
        m_block.runs -= before.runs;
    }
}

void DocumentBuilder::finish(const TextStyle& style)
{
    m_text.resolveLoneSurrogate();
    flushRun();
    if (m_paragraphPending)
        return; // the last \par ended the last paragraph
    endBlock();
    applyParagraphFormat(m_written ? m_written->alignment : style.alignment);
}

void DocumentBuilder::keepFinalBreak(const TextStyle& style)
{
    if (m_lineBreakPending) {
        m_lineBreakPending = false;
        appendUnit(0x2028, style);
        flushRun();
    }
    materializeParagraph();
}

} // namespace vizode::rtf
