#pragma once
// The analysis area meAnalysis: a rich-text editor whose default character format is
// Courier New of 16 pixels, with both scroll bars always shown and lines wrapped at the
// area's width. Its context menu is the window's pmRichEdit: the area only announces
// right clicks (customContextMenuRequested) and leaves the menu to the window.
// It knows no files; loading and saving are AnalysisCommands' job.
// A line break typed (Shift+Enter) in a block of joined short paragraphs, where every
// line separator ends a paragraph, first gives the paragraph a block of its own, so
// that the break is saved as a line break.

#include <QTextEdit>

namespace vizode::analysis {

class AnalysisEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit AnalysisEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vizode::analysis
