/*
 * Builds a three by three grid of checkable tool buttons, three on each chart, and keeps at most
 * one per chart down. A click goes to buttonClicked, which lifts the other buttons of the group
 * and then calls the handler given to setClickHandler. spSH11Click fits as the body of such a
 * handler: it turns the button back into task and attempt by a search of m_buttons and shows or
 * hides that attempt's marks. The buttons start disabled, so a user can click one only after
 * enable.
 */
#include "AttemptButtons.h"

#include "ChartSet.h"

#include <QFont>
#include <QPalette>
#include <QToolButton>

#include <stdexcept>

namespace vizode::results {

namespace {

QColor captionColour(int a)
{
    return AttemptColour(a);
}

} // namespace

AttemptButtons::AttemptButtons(const std::array<QWidget*, 3>& parents, QObject* owner)
    : QObject(owner)
{
    // The captions are 12-point bold (16 pixels high) in the attempt's colour.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(16);
    font.setBold(true);

    for (int t = 1; t <= 3; ++t) {
        for (int a = 1; a <= 3; ++a) {
            // The chart becomes the button's parent and deletes it, so the pointers kept in
            // m_buttons are good only while the charts live.
            auto* button = new QToolButton(parents[t - 1]);
            button->setObjectName(QStringLiteral("spSH%1%2").arg(t).arg(a));
            // The caption is a plain digit: no mnemonic, no shortcut.
            button->setText(QString::number(a));
            button->setCheckable(true);
            button->setChecked(false);
            button->setEnabled(false);
            button->setFocusPolicy(Qt::NoFocus);
            button->setAutoRaise(false);
            button->setFont(font);
            QPalette palette = button->palette();
            // Only the Active and Inactive groups get the attempt's colour; a disabled button
            // keeps the palette's own disabled text colour.
            palette.setColor(QPalette::Active, QPalette::ButtonText, captionColour(a));
            palette.setColor(QPalette::Inactive, QPalette::ButtonText, captionColour(a));
            button->setPalette(palette);
            button->setGeometry(buttonLeft(t), buttonTop(a), ButtonSize, ButtonSize);
            connect(button, &QToolButton::clicked, this, [this, button] { buttonClicked(button); });
            m_buttons[t - 1][a - 1] = button;
        }
    }
}

int AttemptButtons::buttonLeft(int t)
{
    // On charts 511 and 1023 pixels wide both values leave 37 pixels to the right edge: 25 for the
    // button and 12 free.
    return t == 3 ? 986 : 474;
}

int AttemptButtons::buttonTop(int a)
{
    // The tops are 32, 80 and 128, which leaves 23 pixels between buttons 25 pixels high.
    return 32 + (a - 1) * 48;
}

QToolButton* AttemptButtons::button(int t, int a) const
{
    if (t < 1 || t > 3 || a < 1 || a > 3)
        throw std::out_of_range("attempt button index");
    return m_buttons[t - 1][a - 1];
}

int AttemptButtons::groupIndex(const QToolButton* button) const
{
    // Only pointers are compared, so a null or foreign button is never dereferenced and gives 0.
    for (int t = 1; t <= 3; ++t)
        for (int a = 1; a <= 3; ++a)
            if (m_buttons[t - 1][a - 1] == button)
                return t;
    return 0;
}

int AttemptButtons::tag(const QToolButton* button) const
{
    for (int t = 1; t <= 3; ++t)
        for (int a = 1; a <= 3; ++a)
            if (m_buttons[t - 1][a - 1] == button)
                return a;
    return 0;
}

void AttemptButtons::enable(int t, int a)
{
    button(t, a)->setEnabled(true);
}

void AttemptButtons::setClickHandler(ClickHandler handler)
{
    m_handler = std::move(handler);
}

void AttemptButtons::buttonClicked(QToolButton* clicked)
{
    // Qt has already flipped the clicked button. Lifting the others goes through
    // setChecked, which emits no clicked(): their handler must not run, so the marks of
    // their attempts keep their visibility.
    if (clicked->isChecked()) {
        // Clicks come only from buttons stored by the constructor, so t is 1 to 3 and t - 1 is a
        // valid row.
        const int t = groupIndex(clicked);
        for (QToolButton* other : m_buttons[t - 1])
            if (other != clicked && other->isChecked())
                other->setChecked(false);
    }
    // This also runs when the button went up, so the handler has to read isChecked() itself.
    if (m_handler)
        m_handler(clicked);
}

void spSH11Click(AttemptSeriesTable& table, const AttemptButtons& buttons, QToolButton* Sender)
{
    const int t = buttons.groupIndex(Sender);
    const int a = buttons.tag(Sender);
    // Leaves before table.at, which would throw for an index of 0.
    if (t == 0 || a == 0)
        return;
    table.at(t, a).point->setMarksVisible(Sender->isChecked());
}

} // namespace vizode::results
