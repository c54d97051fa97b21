#include "AnalysisCommands.h"

#include "AnalysisDocument.h"
#include "AnalysisErrors.h"
#include "FileNames.h"

#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace vizode::analysis {

namespace {

struct FormatRange {
    int start;
    int end;
    QTextCharFormat format;
};

// The stretches of [start, end) that share one character format, paragraph ends
// included, in document order.
std::vector<FormatRange> formatRanges(const QTextDocument* document, int start, int end)
{
    std::vector<FormatRange> ranges;
    auto add = [&](int from, int to, const QTextCharFormat& format) {
        from = std::max(from, start);
        to = std::min(to, end);
        if (from < to)
            ranges.push_back({from, to, format});
    };
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            add(fragment.position(), fragment.position() + fragment.length(), fragment.charFormat());
        }
        const int separator = block.position() + block.length() - 1;
        add(separator, separator + 1, block.charFormat());
    }
    return ranges;
}

} // namespace

AnalysisCommands::AnalysisCommands(AnalysisEdit* area, dialogs::Dialogs& dialogs,
                                   dialogs::FileDialogSettings& saveDialog, QWidget* dialogParent)
    : m_area(area)
    , m_dialogs(dialogs)
    , m_saveDialog(saveDialog)
    , m_dialogParent(dialogParent)
{
}

void AnalysisCommands::resetCaret()
{
    m_area->setTextCursor(QTextCursor(m_area->document()));
}

void AnalysisCommands::clearAtStartUp()
{
    clearAnalysisContent(m_area->document());
    resetCaret();
}

void AnalysisCommands::loadCompanion(const QString& resultsFileName)
{
    const QString analysisFile = dialogs::changeFileExt(resultsFileName, QStringLiteral(".rtf"));
    // Only a regular file is a companion: a folder of that name is none, and reading a
    // pipe or a device could wait for ever.
    if (!QFileInfo(analysisFile).isFile()) {
        clearAtStartUp();
        return;
    }
    QFile file(analysisFile);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(analysisFile);
    // All bytes are read before the area is touched: a read error leaves the previous
    // document in place instead of a part of the new one.
    const QByteArray bytes = readAnalysisBytes(file);
    file.close();
    setAnalysisContent(m_area->document(), bytes);
    resetCaret();
}

void AnalysisCommands::miUnDoClick()
{
    m_area->undo();
}

void AnalysisCommands::miCutClick()
{
    m_area->cutSelection();
}

void AnalysisCommands::miCopyClick()
{
    m_area->copy();
}

void AnalysisCommands::miPasteClick()
{
    m_area->paste();
    m_area->setFocus();
}

void AnalysisCommands::miSelectAllClick()
{
    m_area->selectAll();
}

dialogs::FontChoice AnalysisCommands::selectionFont() const
{
    // The attributes of the first selected character stand for the whole selection.
    QTextCursor probe(m_area->document());
    probe.setPosition(m_area->textCursor().selectionStart() + 1);
    const QTextCharFormat format = probe.charFormat();
    // A fragment names only what it sets itself; the rest comes from the area's default
    // font and the window-text colour.
    dialogs::FontChoice choice;
    choice.font = format.font().resolve(m_area->document()->defaultFont());
    const QBrush foreground = format.foreground();
    choice.colour = format.hasProperty(QTextFormat::ForegroundBrush) && foreground.style() != Qt::NoBrush
        ? foreground.color()
        : m_area->palette().color(QPalette::Text);
    return choice;
}

void AnalysisCommands::applySelectionFont(const dialogs::FontChoice& choice)
{
    const QFont& font = choice.font;
    QTextCharFormat applied;
    QStringList families = font.families();
    if (families.isEmpty())
        families = {font.family()};
    applied.setFontFamilies(families);
    applied.setFontWeight(font.weight());
    applied.setFontItalic(font.italic());
    applied.setFontUnderline(font.underline());
    applied.setFontStrikeOut(font.strikeOut());
    applied.setFontFixedPitch(font.fixedPitch());
    if (font.pointSizeF() > 0)
        applied.setFontPointSize(font.pointSizeF());
    else
        applied.setProperty(QTextFormat::FontPixelSize, font.pixelSize());
    applied.setForeground(choice.colour);

    // Each stretch keeps what the dialog does not edit (links, background, ...), but loses
    // its old size first: a format holding both a point and a pixel size would be drawn
    // with one and written with the other.
    const QTextCursor selection = m_area->textCursor();
    QTextDocument* document = m_area->document();
    const auto ranges = formatRanges(document, selection.selectionStart(), selection.selectionEnd());
    QTextCursor edit(document);
    edit.beginEditBlock();
    for (const FormatRange& range : ranges) {
        QTextCharFormat format = range.format;
        format.clearProperty(QTextFormat::FontPointSize);
        format.clearProperty(QTextFormat::FontPixelSize);
        format.merge(applied);
        edit.setPosition(range.start);
        edit.setPosition(range.end, QTextCursor::KeepAnchor);
        edit.setCharFormat(format);
    }
    edit.endEditBlock();
}

void AnalysisCommands::miFontClick()
{
    if (!m_area->textCursor().hasSelection())
        return;
    const dialogs::FontChoice initial = selectionFont();
    // OK with nothing changed leaves the text exactly as it was: applying the same font
    // would still give every stretch of a mixed selection the first character's font.
    const auto choice = m_dialogs.chooseFont(m_dialogParent, initial);
    if (choice && (choice->font != initial.font || choice->colour != initial.colour))
        applySelectionFont(*choice);
    m_area->setFocus();
}

void AnalysisCommands::miLeftClick()
{
    m_area->setAlignment(Qt::AlignLeft);
}

void AnalysisCommands::miCenterClick()
{
    m_area->setAlignment(Qt::AlignHCenter);
}

void AnalysisCommands::miRightClick()
{
    m_area->setAlignment(Qt::AlignRight);
}

QString AnalysisCommands::proposedAnalysisName(const QString& exeDir, const QString& fileStem)
{
    return dialogs::proposedResultsName(exeDir, fileStem, QStringLiteral(" Vizode.rtf"));
}

void AnalysisCommands::mmSaveAnalysisClick(const QString& exeDir, const QString& fileStem)
{
    // Only the title and the name are ours; filter, folder and options stay as the last
    // user of the shared dialog left them.
    m_saveDialog.title = QString::fromUtf16(SaveAnalysisTitle);
    m_saveDialog.fileName = proposedAnalysisName(exeDir, fileStem);
    const std::optional<QString> chosen = m_dialogs.saveFile(m_dialogParent, m_saveDialog);
    if (!chosen)
        return;
    m_saveDialog.fileName = *chosen;

    QTextDocument* document = m_area->document();
    // The name is used exactly as returned: no extension is added or changed.
    writeAnalysisFile(document, *chosen);
    // After a save UnDo cannot go back past it; content, selection and the modified
    // flag stay as they are.
    const bool modified = document->isModified();
    document->clearUndoRedoStacks();
    document->setModified(modified);
}

} // namespace vizode::analysis
