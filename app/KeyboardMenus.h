#pragma once
// The menu bar from the keyboard. Every entry of the menu bar and of its drop-down menus
// gets an Alt mnemonic; Alt pressed and released alone, or F10, enters the menu bar (its
// first entry highlighted, the arrows move, Enter or Down opens); Alt+letter chooses an
// entry at once. The underlines of the mnemonics show only while Alt is held or while
// the menu bar is worked from the keyboard: otherwise the captions read exactly as they
// are written.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QMenuBar;

namespace vizode::app {

class MenuBarStyle;

// caption with an "&" before the character that becomes its mnemonic: the first
// character of a word that no caption in taken uses yet (letters and digits only,
// compared without case), else the first such character anywhere; the caption as it
// is when every character is taken. The chosen character is added to taken.
QString withMnemonic(const QString& caption, QStringList& taken);

class KeyboardMenus : public QObject {
    Q_OBJECT
public:
    // Gives the entries of menuBar and of its drop-down menus their mnemonics and makes
    // the menu bar reachable from the keyboard. Entries added later get none.
    explicit KeyboardMenus(QMenuBar* menuBar);

    // Whether the underlines of the mnemonics show now.
    bool cuesShown() const { return m_cuesShown; }

    // F10: the menu bar with its first entry highlighted, as after Alt.
    void enterMenuBar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void assignMnemonics(const QList<QAction*>& actions);
    void refreshSoon();
    void refresh();
    bool menusInUse() const;
    void setCuesShown(bool shown);

    QMenuBar* m_menuBar;
    QList<QPointer<MenuBarStyle>> m_styles; // of the menu bar and its drop-downs
    QPointer<QWidget> m_focusBefore; // where the keyboard was before F10
    bool m_altHeld = false;
    bool m_keyboardEntered = false;
    bool m_refreshPending = false;
    bool m_cuesShown = false;
};

} // namespace vizode::app
