#pragma once
// The analysis area meAnalysis: a rich-text editor whose default character format is
// Courier New of 16 pixels, with both scroll bars always shown and lines wrapped at the
// area's width. Its context menu is the window's pmRichEdit: the area only announces
// right clicks (customContextMenuRequested) and leaves the menu to the window.
// It knows no files; loading and saving are AnalysisCommands' job.
// A line break typed (Shift+Enter) in a block of joined short paragraphs, where every
// line separator ends a paragraph, first gives the paragraph a block of its own, so
// that the break is saved as a line break. Likewise a Backspace, Delete, or typing or
// pasting over a selection, that merges such a block with a block of paragraphs of its
// own first gives the paragraphs at both edges blocks of their own, so that no paragraph
// end turns into a line break or back. The window's Cut command does the same through
// cutSelection(); its Paste reaches the area's insertFromMimeData like a pasting key.

#include <QTextEdit>

namespace vizode::analysis {

class AnalysisEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit AnalysisEdit(QWidget* parent = nullptr);

    // Moves the selection to the clipboard as Ctrl+X does: QTextEdit::cut() removes it
    // without the edge handling above.
    void cutSelection();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace vizode::analysis
