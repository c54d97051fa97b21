#include "FontColourDialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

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
}

QFont FontColourDialog::withPointSize(const QFont& font, qreal dotsPerInch)
{
    if (font.pointSizeF() > 0 || font.pixelSize() <= 0 || dotsPerInch <= 0)
        return font;
    QFont converted = font;
    converted.setPointSizeF(font.pixelSize() * 72.0 / dotsPerInch);
    return converted;
}

void FontColourDialog::setChoice(const FontChoice& choice)
{
    // The panel lists installed families only; a face the document names but this system
    // replaces ("Courier New" drawn as Liberation Mono) is shown as its replacement, so that
    // the panel finds its styles and sizes.
    QFont shown = withPointSize(choice.font, logicalDpiY());
    m_requestedFamily = choice.font.family();
    m_shownFamily = QFontInfo(shown).family();
    shown.setFamilies({m_shownFamily});
    m_fontPanel->setCurrentFont(shown);
    setColour(choice.colour);
}

FontChoice FontColourDialog::choice() const
{
    QFont font = m_fontPanel->currentFont();
    // Unless the user picked another face, the text keeps the name it had, so that a
    // document written here still names "Courier New" for other systems.
    if (!m_requestedFamily.isEmpty() && font.family() == m_shownFamily)
        font.setFamilies({m_requestedFamily});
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
