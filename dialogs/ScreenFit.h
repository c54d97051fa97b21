#pragma once
// Dialogs and message boxes that stay readable on any screen: a dialog never opens
// larger than the room its screen leaves (a compositor that centres it on a small
// screen, as weston's kiosk shell does, would otherwise put its name field and buttons
// off the screen), and a message box is wide enough for the window system's title bar
// to show its whole caption ("ZUNT.Vizode.An") beside the title-bar buttons.

#include <QMessageBox>
#include <QSize>
#include <QString>

class QFont;
class QScreen;
class QWidget;

namespace vizode::dialogs {

// What the window system adds around a dialog (title bar and borders), allowed for
// before the dialog is framed.
inline constexpr QSize DialogFrameAllowance(16, 48);
// The room a title bar needs beside its caption: the window icon and the close,
// maximize and minimize buttons with their margins.
inline constexpr int TitleBarButtonsRoom = 160;

// The size a dialog that would open at wanted takes in room (the screen's available
// area): as wanted where it fits with its frame, else as much as fits, but never
// under minimum.
QSize fittingDialogSize(QSize wanted, QSize minimum, QSize room);

// The screen a dialog of parent opens on: the parent's, else the primary one.
QScreen* dialogScreen(const QWidget* parent);

// Shrinks dialog, not yet shown, to fit the screen it opens on.
void fitDialogToScreen(QWidget& dialog, const QWidget* parent);

// The width a message box must have for its caption to show whole in a title bar
// drawn with font (bold, as title bars draw it).
int captionRoomWidth(const QString& caption, const QFont& font);

// A message box set up (not shown) with its caption whole and its size within its
// screen.
std::unique_ptr<QMessageBox> createMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                              const QString& text, QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton);

// Shows such a box modally and returns the button pressed.
QMessageBox::StandardButton showMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                           const QString& text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton);

} // namespace vizode::dialogs
