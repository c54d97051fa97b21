#include "FontColourDialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace vizode::dialogs {

namespace {

// The words of style names, in lower case, and what each becomes. A style name is read
// word by word ("Semi" and the like joined to the word after them).
enum class Part { Weight, Width, Slant };
struct StyleWord {
    const char16_t* english;
    Part part;
    const char16_t* russian;
};
// Bold is "Полужирный", as Russian systems name the bold face; the other weights are
// named so that no two of them read alike.
constexpr StyleWord StyleWords[] = {
    {u"thin", Part::Weight, u"тонкий"},
    {u"hairline", Part::Weight, u"тонкий"},
    {u"extralight", Part::Weight, u"сверхсветлый"},
    {u"ultralight", Part::Weight, u"сверхсветлый"},
    {u"light", Part::Weight, u"светлый"},
    {u"regular", Part::Weight, u"обычный"},
    {u"normal", Part::Weight, u"обычный"},
    {u"book", Part::Weight, u"обычный"},
    {u"roman", Part::Weight, u"обычный"},
    {u"medium", Part::Weight, u"средний"},
    {u"semibold", Part::Weight, u"среднежирный"},
    {u"demibold", Part::Weight, u"среднежирный"},
    {u"bold", Part::Weight, u"полужирный"},
    {u"extrabold", Part::Weight, u"жирный"},
    {u"ultrabold", Part::Weight, u"жирный"},
    {u"black", Part::Weight, u"сверхжирный"},
    {u"heavy", Part::Weight, u"сверхжирный"},
    {u"condensed", Part::Width, u"узкий"},
    {u"narrow", Part::Width, u"узкий"},
    {u"semicondensed", Part::Width, u"полуузкий"},
    {u"extracondensed", Part::Width, u"сверхузкий"},
    {u"ultracondensed", Part::Width, u"сверхузкий"},
    {u"expanded", Part::Width, u"широкий"},
    {u"semiexpanded", Part::Width, u"полуширокий"},
    {u"extraexpanded", Part::Width, u"сверхширокий"},
    {u"italic", Part::Slant, u"курсив"},
    {u"oblique", Part::Slant, u"курсив"},
};

// "SemiBold Italic", "Bold-Italic", "BoldItalic", "Semi Bold" -> semibold, italic / bold, italic.
QStringList styleWords(const QString& style)
{
    QStringList words;
    QString word;
    for (qsizetype i = 0; i < style.size(); ++i) {
        const QChar c = style.at(i);
        const bool separator = c == u' ' || c == u'-' || c == u'_';
        const bool newWord = c.isUpper() && i > 0 && style.at(i - 1).isLower();
        if ((separator || newWord) && !word.isEmpty()) {
            words << word.toLower();
            word.clear();
        }
        if (!separator)
            word += c;
    }
    if (!word.isEmpty())
        words << word.toLower();
    QStringList joined;
    for (const QString& w : words) {
        const bool prefix = !joined.isEmpty()
            && (joined.back() == u"semi" || joined.back() == u"demi" || joined.back() == u"extra"
                || joined.back() == u"ultra");
        if (prefix)
            joined.back() += w;
        else
            joined << w;
    }
    return joined;
}

// Shows each style of the list by its Russian name, unless two styles of the family
// would read alike: those keep the names the font gives them.
class RussianStyleDelegate : public QStyledItemDelegate {
public:
    RussianStyleDelegate(QListView* list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {
    }

    QString displayText(const QVariant& value, const QLocale&) const override
    {
        return shownName(m_list, value.toString());
    }

    static QString shownName(const QListView* list, const QString& style)
    {
        const QString russian = FontColourDialog::russianStyleName(style);
        const QAbstractItemModel* model = list->model();
        int alike = 0;
        for (int row = 0; model && row < model->rowCount(); ++row)
            alike += FontColourDialog::russianStyleName(model->index(row, 0).data().toString()) == russian ? 1 : 0;
        return alike > 1 ? style : russian;
    }

private:
    QListView* m_list;
};

} // namespace

QString FontColourDialog::russianStyleName(const QString& style)
{
    QString weight;
    QString width;
    QString slant;
    for (const QString& word : styleWords(style)) {
        const StyleWord* found = nullptr;
        for (const StyleWord& known : StyleWords)
            if (word == QStringView(known.english))
                found = &known;
        if (found == nullptr)
            return style;
        QString& part = found->part == Part::Weight ? weight : found->part == Part::Width ? width : slant;
        if (!part.isEmpty() && part != QStringView(found->russian))
            return style;
        part = QString::fromUtf16(found->russian);
    }
    // A regular weight goes without saying beside a width or a slant.
    if (weight == u"обычный" && !(width.isEmpty() && slant.isEmpty()))
        weight.clear();
    QStringList parts;
    for (const QString* part : {&weight, &width, &slant})
        if (!part->isEmpty())
            parts << *part;
    if (parts.isEmpty())
        return style;
    QString name = parts.join(u' ');
    name[0] = name.at(0).toUpper();
    return name;
}

void FontColourDialog::showRussianStyleNames()
{
    // The panel's lists are, in order, the families, the styles and the sizes; the field
    // above each hands its focus to it.
    const QList<QListView*> lists = m_fontPanel->findChildren<QListView*>();
    if (lists.size() < 3)
        return;
    m_styleList = lists.at(1);
    for (QLineEdit* field : m_fontPanel->findChildren<QLineEdit*>())
        if (field->focusProxy() == m_styleList)
            m_styleField = field;
    m_styleList->setItemDelegate(new RussianStyleDelegate(m_styleList));
    if (m_styleField == nullptr)
        return;
    // The panel writes the chosen style's own name into the field; it reads it back
    // from the list, never from the field.
    connect(m_styleField, &QLineEdit::textChanged, this, &FontColourDialog::showStyleFieldInRussian);
    showStyleFieldInRussian();
}

void FontColourDialog::showStyleFieldInRussian()
{
    if (m_styleList == nullptr || m_styleField == nullptr)
        return;
    const QString shown = RussianStyleDelegate::shownName(m_styleList, m_styleField->text());
    if (shown != m_styleField->text()) {
        const QSignalBlocker blocker(m_styleField);
        m_styleField->setText(shown);
    }
}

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
    showRussianStyleNames();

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
