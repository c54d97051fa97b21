#include "About.h"

#include "Glyphs.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <qdrawutil.h>

namespace vizode::app {

namespace {

QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& geometry, Qt::Alignment alignment,
                  bool wordWrap = false)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    label->setWordWrap(wordWrap);
    return label;
}

// The design sizes of the labels follow their texts in the original face; a substitute
// face may be a pixel or two wider. Widen such a label rather than clip its text: a
// centred label keeps its centre, a left-aligned one its left edge.
void fitTextWidth(QLabel* label)
{
    int needed = 0;
    for (const QString& line : label->text().split(u'\n'))
        needed = qMax(needed, label->fontMetrics().horizontalAdvance(line));
    const QRect design = label->geometry();
    if (label->wordWrap() || needed <= design.width())
        return;
    QRect widened = design;
    widened.setWidth(needed);
    if (label->alignment() & Qt::AlignHCenter)
        widened.moveCenter(QPoint(design.center().x(), design.center().y()));
    label->setGeometry(widened);
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    setWindowIcon(applicationIcon());
    setModal(false);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(298, 225);

    Panel2 = new BevelPanel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(8, 8, 281, 185);

    AppIcon = new QLabel(Panel2);
    AppIcon->setObjectName(QStringLiteral("AppIcon"));
    AppIcon->setGeometry(12, 8, 32, 32);
    AppIcon->setPixmap(applicationPicture());
    AppIcon->setToolTip(QStringLiteral("Click twice here!"));

    WebLabel = new ShadowLabel(QStringLiteral("ZUNT.Vizode - Analysis"), Panel2);
    WebLabel->setObjectName(QStringLiteral("WebLabel"));
    WebLabel->setGeometry(64, 10, 185, 15);
    WebLabel->setToolTip(QStringLiteral("Web Site"));

    Label3 = makeLabel(Panel2,
                       QStringLiteral("Методика диагностика\nпереключения и концентрации\nвнимания Шульте-Горбова"),
                       QRect(77, 28, 156, 39), Qt::AlignHCenter | Qt::AlignTop);
    Label3->setObjectName(QStringLiteral("Label3"));

    Label1 = makeLabel(Panel2, QStringLiteral(" Version 3.01"), QRect(13, 76, 62, 13), Qt::AlignLeft | Qt::AlignTop);
    Label1->setObjectName(QStringLiteral("Label1"));

    // The contact block states facts only: what this build is, where its manual lies
    // (the install puts README.md beside the program) and that no licence is granted
    // with it. There is no support address or telephone to give.
    ContactLine = makeLabel(Panel2, QStringLiteral("Vizode 3.01, Qt %1").arg(QString::fromLatin1(qVersion())),
                            QRect(13, 95, 182, 13), Qt::AlignLeft | Qt::AlignTop);
    ContactSeparator = new QFrame(Panel2);
    ContactSeparator->setFrameShape(QFrame::HLine);
    ContactSeparator->setFrameShadow(QFrame::Sunken);
    ContactSeparator->setGeometry(5, 120, 271, 2);
    ManualLine = makeLabel(Panel2, QStringLiteral("Руководство: файл README.md"), QRect(16, 128, 250, 13),
                           Qt::AlignHCenter | Qt::AlignTop);
    ManualFolderLine = makeLabel(Panel2, QStringLiteral("в папке программы"), QRect(16, 147, 250, 13),
                                 Qt::AlignHCenter | Qt::AlignTop);
    LicenceLine = makeLabel(Panel2, QStringLiteral("Лицензия не указана"), QRect(8, 164, 250, 13),
                            Qt::AlignHCenter | Qt::AlignTop, true);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(111, 196, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);

    for (QLabel* label : Panel2->findChildren<QLabel*>())
        fitTextWidth(label);

    // Centred on the screen, not on the main window.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TAboutBox::setOwnerWindow(QWidget* owner)
{
    m_owner = owner;
}

void TAboutBox::showAbout()
{
    // The box stays a window of its own (the main window does not own the object), but
    // the window system learns whose box it is. That has to be known before the box is
    // shown: a Wayland compositor takes it when the window appears.
    if (m_owner != nullptr && !isVisible()) {
        QWidget* ownerWindow = m_owner->window();
        ownerWindow->winId();
        winId();
        windowHandle()->setTransientParent(ownerWindow->windowHandle());
    }
    show();
    raise();
    activateWindow();
}

void TAboutBox::OKButtonClick()
{
    hide();
    emit okPressed();
}

void TAboutBox::reject()
{
    hide();
}

ShadowLabel::ShadowLabel(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}

void ShadowLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    const QRect textRect = rect().adjusted(0, 0, -1, -1);
    painter.setPen(palette().color(QPalette::Highlight));
    painter.drawText(textRect.translated(1, 1), flags, m_text);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(textRect, flags, m_text);
}

BevelPanel::BevelPanel(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
}

void BevelPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    qDrawShadePanel(&painter, rect(), palette(), true, 1);
    qDrawShadePanel(&painter, rect().adjusted(1, 1, -1, -1), palette(), false, 1);
}

} // namespace vizode::app
