#include "FontColourDialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace vizode::dialogs {

FontColourDialog::FontColourDialog(QWidget* parent)
    : QDialog(parent)
    , m_fontPanel(new QFontDialog(this))
    , m_colourButton(new QPushButton(this))
{
    // The font dialog serves as a plain panel inside this dialog: no window of its own
    // and no buttons, ours accept or reject the whole choice.
    m_fontPanel->setWindowFlags(Qt::Widget);
    m_fontPanel->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // Its title is Qt's own, so the translator gives it in the user's language.
    setWindowTitle(m_fontPanel->windowTitle());

    auto* colourLabel = new QLabel(QStringLiteral("Цвет:"), this);
    colourLabel->setBuddy(m_colourButton);
    m_colourButton->setObjectName(QStringLiteral("colourButton"));
    connect(m_colourButton, &QPushButton::clicked, this, &FontColourDialog::pickColour);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(colourLabel);
    colourRow->addWidget(m_colourButton);
    colourRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_fontPanel);
    layout->addLayout(colourRow);
    layout->addWidget(buttons);

    setColour(Qt::black);
    m_panelStart = m_fontPanel->currentFont();
    m_initialFont = m_panelStart;
}

QFont FontColourDialog::withPointSize(const QFont& font, qreal dotsPerInch)
{
    if (font.pointSizeF() > 0 || font.pixelSize() <= 0 || dotsPerInch <= 0)
        return font;
    QFont converted = font;
    converted.setPointSizeF(font.pixelSize() * 72.0 / dotsPerInch);
    return converted;
}

QString FontColourDialog::matchingStyle(const QString& family, const QFont& font)
{
    // The panel finds its style by name, but names the styles as the font files do
    // ("Regular", "Bold Italic") while a font without a style name of its own is
    // described in the user's language ("Обычный"); so the style is looked up here by
    // what it is: the same slant, then the nearest weight.
    QString best;
    int bestDistance = 0;
    for (const QString& style : QFontDatabase::styles(family)) {
        if (QFontDatabase::italic(family, style) != font.italic())
            continue;
        const int distance = std::abs(QFontDatabase::weight(family, style) - font.weight());
        if (best.isEmpty() || distance < bestDistance) {
            best = style;
            bestDistance = distance;
        }
    }
    return best;
}

void FontColourDialog::setChoice(const FontChoice& choice)
{
    // The panel lists installed families only; a face the document names but this system
    // replaces ("Courier New" drawn as Liberation Mono) is shown as its replacement, so that
    // the panel finds its styles and sizes.
    QFont shown = withPointSize(choice.font, logicalDpiY());
    const QString shownFamily = QFontInfo(shown).family();
    shown.setFamilies({shownFamily});
    shown.setStyleName(matchingStyle(shownFamily, shown));
    m_fontPanel->setCurrentFont(shown);
    m_initialFont = choice.font;
    m_panelStart = m_fontPanel->currentFont();
    setColour(choice.colour);
}

FontChoice FontColourDialog::choice() const
{
    // The font the dialog was opened with, with what the user changed in the panel:
    // what was not touched stays exactly as it was (a face drawn by a replacement keeps
    // its own name for other systems, a size between two listed points keeps its size).
    const QFont current = m_fontPanel->currentFont();
    QFont font = m_initialFont;
    if (current.family() != m_panelStart.family())
        font.setFamilies({current.family()});
    if (current.weight() != m_panelStart.weight())
        font.setWeight(current.weight());
    if (current.italic() != m_panelStart.italic())
        font.setItalic(current.italic());
    if (current.pointSizeF() != m_panelStart.pointSizeF())
        font.setPointSizeF(current.pointSizeF());
    if (current.underline() != m_panelStart.underline())
        font.setUnderline(current.underline());
    if (current.strikeOut() != m_panelStart.strikeOut())
        font.setStrikeOut(current.strikeOut());
    return {font, m_colour};
}

void FontColourDialog::setColour(const QColor& colour)
{
    m_colour = colour.isValid() ? colour : QColor(Qt::black);
    QPixmap swatch(32, 14);
    swatch.fill(m_colour);
    m_colourButton->setIcon(QIcon(swatch));
    m_colourButton->setIconSize(swatch.size());
    m_colourButton->setToolTip(m_colour.name());
}

void FontColourDialog::pickColour()
{
    const QColor picked = QColorDialog::getColor(m_colour, this);
    if (picked.isValid())
        setColour(picked);
}

} // namespace vizode::dialogs
