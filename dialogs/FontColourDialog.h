#pragma once
// The font dialog of Font of Select: Qt's font panel (face, style, size, underline and
// strike-out) with a text-colour button beside it, since QFontDialog offers no colour.
// It shows and returns a FontChoice; applying it to text is the command's job. The
// styles are shown by Russian names ("Полужирный курсив" for "Bold Italic"); the panel
// still works with the names the font lists.

#include "Dialogs.h"

#include <QDialog>

class QFontDialog;
class QLineEdit;
class QListView;
class QPushButton;

namespace vizode::dialogs {

class FontColourDialog : public QDialog {
    Q_OBJECT
public:
    explicit FontColourDialog(QWidget* parent = nullptr);

    void setChoice(const FontChoice& choice);
    FontChoice choice() const;

    void setColour(const QColor& colour);
    QColor colour() const { return m_colour; }

    QFontDialog* fontPanel() const { return m_fontPanel; }
    QPushButton* colourButton() const { return m_colourButton; }

    // font with its size in points: the font panel lists point sizes only. A pixel
    // size is converted at dotsPerInch, so the text keeps its size on this screen.
    static QFont withPointSize(const QFont& font, qreal dotsPerInch);
    // The style of family, as the font lists it, that has font's slant and the weight
    // nearest to font's; empty when the family lists no style of that slant.
    static QString matchingStyle(const QString& family, const QFont& font);
    // The Russian name of a style as fonts name them: weight, then width, then slant
    // ("Condensed Bold Oblique" -> "Полужирный узкий курсив"); the name itself when a
    // word of it is not known.
    static QString russianStyleName(const QString& style);

    // The panel's list of styles and the field above it that shows the chosen one.
    QListView* styleList() const { return m_styleList; }
    QLineEdit* styleField() const { return m_styleField; }

private:
    void pickColour();
    void showRussianStyleNames();
    void showStyleFieldInRussian();

    QFontDialog* m_fontPanel;
    QPushButton* m_colourButton;
    QColor m_colour;
    QFont m_initialFont; // as given to setChoice
    QFont m_panelStart;  // the panel's font right after setChoice
    QListView* m_styleList = nullptr;
    QLineEdit* m_styleField = nullptr;
};

} // namespace vizode::dialogs
