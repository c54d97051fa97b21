#include "KeyboardMenus.h"

#include "MenuBarStyle.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTimer>

namespace vizode::app {

QString withMnemonic(const QString& caption, QStringList& taken)
{
    auto free = [&](qsizetype i) {
        return caption.at(i).isLetterOrNumber() && !taken.contains(caption.at(i).toLower());
    };
    auto wordStart = [&](qsizetype i) { return i == 0 || !caption.at(i - 1).isLetterOrNumber(); };
    qsizetype chosen = -1;
    for (qsizetype i = 0; i < caption.size() && chosen < 0; ++i)
        if (wordStart(i) && free(i))
            chosen = i;
    for (qsizetype i = 0; i < caption.size() && chosen < 0; ++i)
        if (free(i))
            chosen = i;
    if (chosen < 0)
        return caption;
    taken << caption.at(chosen).toLower();
    return caption.left(chosen) + u'&' + caption.mid(chosen);
}

KeyboardMenus::KeyboardMenus(QMenuBar* menuBar)
    : QObject(menuBar)
    , m_menuBar(menuBar)
{
    if (auto* style = qobject_cast<MenuBarStyle*>(menuBar->style()))
        m_styles << style;
    assignMnemonics(menuBar->actions());
    for (QAction* action : menuBar->actions()) {
        if (QMenu* menu = action->menu()) {
            assignMnemonics(menu->actions());
            // The drop-down gets a style of its own that it is asked whether to underline;
            // owned by the menu, it lasts as long as the menu does.
            auto* style = new MenuBarStyle();
            style->setParent(menu);
            menu->setStyle(style);
            m_styles << style;
        }
    }

    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), menuBar->window());
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, &KeyboardMenus::enterMenuBar);

    // Alt may be pressed anywhere in the program, and a mouse click anywhere ends the
    // keyboard's work in the menus.
    qApp->installEventFilter(this);
}

void KeyboardMenus::assignMnemonics(const QList<QAction*>& actions)
{
    // Letters set by hand first, so that no other entry takes them.
    QStringList taken;
    for (const QAction* action : actions) {
        const QString text = action->text();
        const qsizetype at = text.indexOf(u'&');
        if (at >= 0 && at + 1 < text.size())
            taken << text.at(at + 1).toLower();
    }
    for (QAction* action : actions)
        if (!action->isSeparator() && !action->text().contains(u'&'))
            action->setText(withMnemonic(action->text(), taken));
}

void KeyboardMenus::enterMenuBar()
{
    // What a lone Alt does: the menu bar takes the keyboard with its first entry
    // highlighted; Escape, or an entry chosen, gives the keyboard back (see refresh).
    if (m_menuBar->hasFocus())
        return;
    m_focusBefore = QApplication::focusWidget();
    m_keyboardEntered = true;
    m_menuBar->setFocus(Qt::MenuBarFocusReason);
    for (QAction* action : m_menuBar->actions()) {
        if (action->isVisible() && !action->isSeparator()) {
            m_menuBar->setActiveAction(action);
            break;
        }
    }
    refresh();
}

bool KeyboardMenus::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt && !key->isAutoRepeat()) {
            const bool pressed = event->type() == QEvent::KeyPress;
            if (pressed != m_altHeld) {
                m_altHeld = pressed;
                if (pressed)
                    m_keyboardEntered = true;
                // The menu bar decides on the release whether it takes the keyboard;
                // the underlines stay if it did.
                refreshSoon();
            }
        } else if (event->type() == QEvent::KeyRelease) {
            // Escape or Enter may just have closed the menus.
            refreshSoon();
        }
        break;
    }
    case QEvent::MouseButtonPress:
        m_keyboardEntered = false;
        refreshSoon();
        break;
    case QEvent::WindowBlocked:
    case QEvent::WindowDeactivate:
        // A command opened a dialog (Alt+D) or the user went to another window: the
        // release of Alt may go there and never reach this window.
        if (watched == m_menuBar->window()) {
            m_altHeld = false;
            m_keyboardEntered = false;
            refreshSoon();
        }
        break;
    case QEvent::FocusIn:
    case QEvent::Hide:
        if (watched->isWidgetType())
            refreshSoon();
        break;
    default:
        break;
    }
    return false;
}

void KeyboardMenus::refreshSoon()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        refresh();
    });
}

bool KeyboardMenus::menusInUse() const
{
    if (m_menuBar->hasFocus())
        return true;
    // A drop-down of the menu bar, or a submenu of one.
    for (QWidget* popup = QApplication::activePopupWidget(); popup; popup = popup->parentWidget())
        if (popup == m_menuBar)
            return true;
    return false;
}

void KeyboardMenus::refresh()
{
    // The menu bar may keep the keyboard after Escape or a chosen entry (nothing is
    // highlighted any more): it goes back where it was before F10, or nowhere.
    if (m_menuBar->hasFocus() && !m_menuBar->activeAction() && !QApplication::activePopupWidget()) {
        if (m_focusBefore)
            m_focusBefore->setFocus(Qt::MenuBarFocusReason);
        else
            m_menuBar->clearFocus();
    }
    if (!m_menuBar->hasFocus())
        m_focusBefore = nullptr;
    if (!m_altHeld && !menusInUse())
        m_keyboardEntered = false;
    setCuesShown(m_altHeld || m_keyboardEntered);
}

void KeyboardMenus::setCuesShown(bool shown)
{
    if (shown == m_cuesShown)
        return;
    m_cuesShown = shown;
    for (MenuBarStyle* style : std::as_const(m_styles))
        if (style)
            style->setMnemonicsShown(shown);
    m_menuBar->update();
    for (QAction* action : m_menuBar->actions())
        if (QMenu* menu = action->menu())
            menu->update();
}

} // namespace vizode::app
