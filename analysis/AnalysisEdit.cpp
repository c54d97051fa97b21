#include "AnalysisEdit.h"

#include "AnalysisDocument.h"

namespace vizode::analysis {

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

} // namespace vizode::analysis
