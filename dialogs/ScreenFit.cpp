#include "ScreenFit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QSpacerItem>
#include <QWidget>

#include <memory>

namespace vizode::dialogs {

namespace {

// Wayland tells a program nothing of the compositor's panels (the available area is the
// whole screen): a panel of up to this height is allowed for there.
constexpr int UnknownPanelAllowance = 48;

QSize roomOn(const QScreen* screen)
{
    if (screen == nullptr)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QSize room = screen->availableGeometry().size();
    if (screen->availableGeometry() == screen->geometry() && QGuiApplication::platformName().startsWith(u"wayland"))
        room.rheight() -= UnknownPanelAllowance;
    return room;
}

} // namespace

QSize fittingDialogSize(QSize wanted, QSize minimum, QSize room)
{
    const QSize fits = (room - DialogFrameAllowance).expandedTo(QSize(1, 1));
    return wanted.boundedTo(fits).expandedTo(minimum);
}

QScreen* dialogScreen(const QWidget* parent)
{
    if (parent != nullptr && parent->screen() != nullptr)
        return parent->screen();
    return QGuiApplication::primaryScreen();
}

void fitDialogToScreen(QWidget& dialog, const QWidget* parent)
{
    const QSize wanted = dialog.size().expandedTo(dialog.sizeHint());
    dialog.resize(fittingDialogSize(wanted, dialog.minimumSize(), roomOn(dialogScreen(parent))));
}

int captionRoomWidth(const QString& caption, const QFont& font)
{
    QFont titleFont = font;
    titleFont.setBold(true);
    return QFontMetrics(titleFont).horizontalAdvance(caption) + TitleBarButtonsRoom;
}

std::unique_ptr<QMessageBox> createMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                              const QString& text, QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton)
{
    auto box = std::make_unique<QMessageBox>(icon, caption, text, buttons, parent);
    box->setDefaultButton(defaultButton);
    // The box sizes itself to its text when shown; a spacer across its grid makes the
    // text's row at least as wide as the title bar needs, within the screen's room.
    const int roomWidth = roomOn(dialogScreen(parent)).width() - DialogFrameAllowance.width();
    const int width = qMin(captionRoomWidth(caption, QApplication::font("QMdiSubWindowTitleBar")), roomWidth);
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    return box;
}

QMessageBox::StandardButton showMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                           const QString& text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton)
{
    const std::unique_ptr<QMessageBox> box = createMessageBox(parent, icon, caption, text, buttons, defaultButton);
    box->exec();
    return box->standardButton(box->clickedButton());
}

} // namespace vizode::dialogs
