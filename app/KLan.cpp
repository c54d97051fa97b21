#include "KLan.h"

#include "About.h"
#include "BusyCursor.h"
#include "ChartDesign.h"
#include "ChartViews.h"
#include "FileNames.h"
#include "FixedSizeWindows.h"
#include "Glyphs.h"
#include "KeyboardMenus.h"
#include "MenuBarStyle.h"

#include <QAction>
#include <QFrame>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace vizode::app {

namespace {

// Wayland tells a program nothing of the compositor's panels: the available area is the
// whole screen there. A window made to fit the screen keeps this much room for a panel.
constexpr int UnknownPanelAllowance = 48;

} // namespace

TForm1::TForm1(dialogs::Dialogs* dialogs, QWidget* parent)
    : QMainWindow(parent)
    , m_ownDialogs(dialogs ? nullptr : std::make_unique<dialogs::QtDialogs>())
    , m_dialogs(dialogs ? dialogs : m_ownDialogs.get())
    , m_errorDisplay(this)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ZUNT - Методика \"Черно-красные таблицы\" Шульте-Горбова"));
    setWindowIcon(applicationIcon());
    // A window of fixed size offers no maximize button: where maximizing means taking
    // the screen's size (Wayland) it could not follow. (Qt's own Wayland title bar shows
    // the button all the same; see windowStateChanged.)
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    // The shared save dialog asks before replacing a file and can be resized.
    m_saveDialog.overwritePrompt = true;
    m_saveDialog.enableSizing = true;

    createWorkArea();
    createMenuBar();
    createAnalysisPopup();
    FormCreate();
    // Once every entry is in the menu bar: the mnemonics are set in this one place.
    new KeyboardMenus(menuBar());
}

TForm1::~TForm1() = default;

void TForm1::createWorkArea()
{
    auto* client = new QWidget;
    m_client = client;
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(chart::WorkPanelSize);
    // The client area keeps its pixel layout whatever the screen. Where the screen is too
    // small for the window (a high scale factor on a small screen), the client scrolls
    // inside a window that fits; elsewhere the scroll area shows all of it, without bars.
    m_clientScroll = new QScrollArea(this);
    m_clientScroll->setObjectName(QStringLiteral("clientScroll"));
    m_clientScroll->setFrameShape(QFrame::NoFrame);
    m_clientScroll->setAlignment(Qt::AlignCenter);
    m_clientScroll->setWidget(client);
    m_clientScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_clientScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_clientScroll->setFixedSize(client->size());
    setCentralWidget(m_clientScroll);
    // The client area alone being fixed would leave the window resizable: fix the
    // window to its size hint (menu bar plus client area) as well.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Created before the work panel so that the panel, once shown, covers it.
    Bevel1 = new QFrame(client);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(0, 0, 1032, 2);

    paWork = new QWidget(client);
    paWork->setObjectName(QStringLiteral("paWork"));
    paWork->setGeometry(QRect(QPoint(0, 0), chart::WorkPanelSize));
    paWork->setAutoFillBackground(true);

    // Chart 3 is created first and is therefore the lowest of the three.
    ChartSH3 = new chart::ChartWidget(paWork);
    ChartSH3->setObjectName(QStringLiteral("ChartSH3"));
    ChartSH3->setGeometry(chart::chartPlace(3));
    ChartSH1 = new chart::ChartWidget(paWork);
    ChartSH1->setObjectName(QStringLiteral("ChartSH1"));
    ChartSH1->setGeometry(chart::chartPlace(1));
    ChartSH2 = new chart::ChartWidget(paWork);
    ChartSH2->setObjectName(QStringLiteral("ChartSH2"));
    ChartSH2->setGeometry(chart::chartPlace(2));
    meAnalysis = new analysis::AnalysisEdit(paWork);
    meAnalysis->setGeometry(chart::AnalysisPlace);

    setTabOrder(ChartSH1, ChartSH2);
    setTabOrder(ChartSH2, ChartSH3);
    setTabOrder(ChartSH3, meAnalysis);

    m_chartSet = std::make_unique<results::ChartSet>(std::array<chart::ChartWidget*, 3>{ChartSH1, ChartSH2, ChartSH3});
    m_chartSet->buttons().setClickHandler([this](QToolButton* button) {
        runCommand([this, button] { spSH11Click(button); });
    });
    m_analysis = std::make_unique<analysis::AnalysisCommands>(meAnalysis, *m_dialogs, m_saveDialog, this);
}

QAction* TForm1::addCommand(QWidget* menu, const QIcon& icon, const QString& caption, void (TForm1::*handler)())
{
    auto* action = new QAction(icon, caption, menu);
    menu->addAction(action);
    connect(action, &QAction::triggered, this, [this, handler] { runCommand([this, handler] { (this->*handler)(); }); });
    return action;
}

void TForm1::createMenuBar()
{
    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    auto* style = new MenuBarStyle();
    style->setParent(MainMenu1);
    MainMenu1->setStyle(style);

    mmOpen = addCommand(MainMenu1, glyph(Glyph::Open), QStringLiteral("Data"), &TForm1::mmOpenClick);
    mmChart12 = addCommand(MainMenu1, glyph(Glyph::Chart12), QStringLiteral("Chart [1-2]"), &TForm1::mmChart12Click);
    mmChart3 = addCommand(MainMenu1, glyph(Glyph::Chart3), QStringLiteral("Chart [3]"), &TForm1::mmChart3Click);

    mmSave = new QMenu(QStringLiteral("Save"), MainMenu1);
    mmSave->setObjectName(QStringLiteral("mmSave"));
    mmSave->menuAction()->setIcon(glyph(Glyph::Save));
    MainMenu1->addMenu(mmSave);
    mmSaveAnalysis = addCommand(mmSave, glyph(Glyph::SaveAnalysis), QStringLiteral("Analysis"),
                                &TForm1::mmSaveAnalysisClick);
    mmSaveChart12 = addCommand(mmSave, glyph(Glyph::SaveChart12), QStringLiteral("Chart [1-2]"), &TForm1::btSaveClick);
    mmSaveChart3 = addCommand(mmSave, glyph(Glyph::SaveChart3), QStringLiteral("Chart [3]"),
                              &TForm1::mmSaveChart3Click);
    mmSaveReport = addCommand(mmSave, glyph(Glyph::SaveAnalysis), QStringLiteral("Report (PDF)"),
                              &TForm1::mmSaveReportClick);
    mmIndices = addCommand(MainMenu1, QIcon(), QStringLiteral("Показатели"), &TForm1::mmIndicesClick);
    mmIndices->setObjectName(QStringLiteral("mmIndices"));

    mmOpen->setObjectName(QStringLiteral("mmOpen"));
    mmChart12->setObjectName(QStringLiteral("mmChart12"));
    mmChart3->setObjectName(QStringLiteral("mmChart3"));
    mmSaveAnalysis->setObjectName(QStringLiteral("mmSaveAnalysis"));
    mmSaveChart12->setObjectName(QStringLiteral("mmSaveChart12"));
    mmSaveChart3->setObjectName(QStringLiteral("mmSaveChart3"));
    mmSaveReport->setObjectName(QStringLiteral("mmSaveReport"));

    m_targets = CommandTargets{mmOpen,       mmChart12,     mmChart3,     mmSave->menuAction(),
                               mmSaveAnalysis, mmSaveChart12, mmSaveChart3, paWork,
                               m_chartSet.get(), mmSaveReport, mmIndices};
}

void TForm1::createAnalysisPopup()
{
    pmRichEdit = new QMenu(this);
    pmRichEdit->setObjectName(QStringLiteral("pmRichEdit"));
    analysis::AnalysisCommands* commands = m_analysis.get();
    auto add = [this, commands](const QIcon& icon, const QString& caption, const char* name,
                                void (analysis::AnalysisCommands::*handler)()) {
        auto* action = pmRichEdit->addAction(icon, caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this,
                [this, commands, handler] { runCommand([commands, handler] { (commands->*handler)(); }); });
        return action;
    };
    using analysis::AnalysisCommands;
    miUnDo = add(glyph(Glyph::UnDo), QStringLiteral("UnDo"), "miUnDo", &AnalysisCommands::miUnDoClick);
    N3 = pmRichEdit->addSeparator();
    miCut = add(glyph(Glyph::Cut), QStringLiteral("Cut"), "miCut", &AnalysisCommands::miCutClick);
    miCopy = add(glyph(Glyph::Copy), QStringLiteral("Copy"), "miCopy", &AnalysisCommands::miCopyClick);
    miPaste = add(glyph(Glyph::Paste), QStringLiteral("Paste"), "miPaste", &AnalysisCommands::miPasteClick);
    N2 = pmRichEdit->addSeparator();
    miSelectAll = add(glyph(Glyph::SelectAll), QStringLiteral("Select All"), "miSelectAll",
                      &AnalysisCommands::miSelectAllClick);
    N1 = pmRichEdit->addSeparator();
    miFont = add(glyph(Glyph::Font), QStringLiteral("Font of Select"), "miFont", &AnalysisCommands::miFontClick);
    N4 = pmRichEdit->addSeparator();
    miLeft = add(glyph(Glyph::AlignLeft), QStringLiteral("Left"), "miLeft", &AnalysisCommands::miLeftClick);
    miCenter = add(glyph(Glyph::AlignCenter), QStringLiteral("Center"), "miCenter", &AnalysisCommands::miCenterClick);
    miRight = add(glyph(Glyph::AlignRight), QStringLiteral("Right"), "miRight", &AnalysisCommands::miRightClick);

    // The area announces right clicks in its viewport's coordinates.
    connect(meAnalysis, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { pmRichEdit->popup(meAnalysis->viewport()->mapToGlobal(position)); });
}

void TForm1::installAboutEntry()
{
    // The window manager's own menu cannot be extended on X11 or Wayland, so the About
    // entry stands at the end of the menu bar, outside the command-state table. It
    // sends the same command the window menu's entry would.
    mmAbout = menuBar()->addAction(glyph(Glyph::About), QStringLiteral("О программе"));
    mmAbout->setObjectName(QStringLiteral("mmAbout"));
    connect(mmAbout, &QAction::triggered, this,
            [this] { runCommand([this] { systemCommand(AboutCommandId); }); });
}

void TForm1::FormCreate()
{
    m_exeDir = dialogs::exeDir();
    installAboutEntry();
    m_analysis->clearAtStartUp();
    CommandStates::startUp(m_targets);
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    watchWindow();
    // The window system may add its frame only once the window is on the screen.
    QTimer::singleShot(0, this, &TForm1::fitToScreen);
}

void TForm1::watchWindow()
{
    // Unique connections: the window is shown more than once, and its handle may be new.
    if (QWindow* window = windowHandle()) {
        connect(window, &QWindow::screenChanged, this, &TForm1::screenChanged, Qt::UniqueConnection);
        connect(window, &QWindow::windowStateChanged, this, &TForm1::windowStateChanged, Qt::UniqueConnection);
        screenChanged(window->screen());
    }
}

void TForm1::screenChanged(QScreen* screen)
{
    if (screen != nullptr)
        connect(screen, &QScreen::availableGeometryChanged, this, &TForm1::fitToScreen, Qt::UniqueConnection);
    fitToScreen();
}

void TForm1::windowStateChanged(Qt::WindowState state)
{
    // Emitted as soon as the maximized state is asked for, before the window system
    // answers with the new size: the window must be able to take it by then.
    if ((state == Qt::WindowMaximized || state == Qt::WindowFullScreen) && !m_sizeRelaxed
        && !maximizedKeepsSize(QGuiApplication::platformName()))
        relaxSize();
}

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Back to the fixed size only once the window system has left the maximized state:
    // until then it still expects the window at the maximized size.
    if (event->type() == QEvent::WindowStateChange && m_sizeRelaxed
        && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        fixSize();
}

void TForm1::relaxSize()
{
    m_sizeRelaxed = true;
    // The size is the window system's now; it may be smaller than the client area.
    m_clientScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_clientScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_clientScroll->setMinimumSize(0, 0);
    m_clientScroll->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout()->activate();
}

void TForm1::fixSize()
{
    m_sizeRelaxed = false;
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    fitToScreen();
    layout()->activate();
}

void TForm1::fitToScreen()
{
    const QScreen* screen = this->screen();
    if (screen == nullptr || m_sizeRelaxed)
        return;
    // The frame is what the window system adds around the window (nothing until it has
    // framed it); the menu bar stands above the client area.
    const QSize frame = frameGeometry().size() - geometry().size();
    QSize available = screen->availableGeometry().size();
    if (screen->availableGeometry() == screen->geometry() && QGuiApplication::platformName().startsWith(u"wayland"))
        available.rheight() -= UnknownPanelAllowance;
    const QSize room = available - frame - QSize(0, menuBar()->sizeHint().height());
    const int extent = m_clientScroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_clientScroll);
    const QSize visible = visibleClientSize(m_client->size(), room, extent);
    // Bars only where the window cannot show the whole client area: a bar left over from
    // a smaller screen would otherwise take room from a client area that fits.
    const bool scrolls = visible != m_client->size();
    m_clientScroll->setHorizontalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_clientScroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_clientScroll->setFixedSize(visible);
}

void TForm1::showChartsInView()
{
    // A chart picture is what the screen shows at the charts' place: where the client
    // area scrolls, the charts (at its top) come into view first.
    m_clientScroll->horizontalScrollBar()->setValue(0);
    m_clientScroll->verticalScrollBar()->setValue(0);
}

QSize visibleClientSize(QSize client, QSize room, int scrollBarExtent)
{
    if (client.width() <= room.width() && client.height() <= room.height())
        return client;
    QSize visible = client.boundedTo(room);
    // A bar along one edge takes room from the other direction: give it that room
    // where the screen has it, so that the bar does not call for the other one too.
    for (int pass = 0; pass < 2; ++pass) {
        if (visible.height() < client.height())
            visible.setWidth(qMin(client.width() + scrollBarExtent, room.width()));
        if (visible.width() < client.width())
            visible.setHeight(qMin(client.height() + scrollBarExtent, room.height()));
    }
    return visible.expandedTo(QSize(1, 1));
}

bool maximizedKeepsSize(QStringView platformName)
{
    return dialogs::maximizedKeepsSize(platformName);
}

void showMainWindow(TForm1& window)
{
    if (maximizedKeepsSize(QGuiApplication::platformName()))
        window.showMaximized();
    else
        window.show();
    // Windows' first place for a new window can leave part of one this size off the
    // screen (Wine puts it a quarter of the screen in), and it is known only once the
    // window shows: the window then moves just far enough to lie within the screen's
    // room, its top left corner kept on the screen first.
    if (QGuiApplication::platformName() == u"windows" && window.screen() != nullptr) {
        const QRect room = window.screen()->availableGeometry();
        QRect frame = window.frameGeometry();
        frame.moveRight(qMin(frame.right(), room.right()));
        frame.moveBottom(qMin(frame.bottom(), room.bottom()));
        frame.moveLeft(qMax(frame.left(), room.left()));
        frame.moveTop(qMax(frame.top(), room.top()));
        if (frame.topLeft() != window.frameGeometry().topLeft())
            window.move(frame.topLeft());
    }
}

void TForm1::setAboutBox(TAboutBox* aboutBox)
{
    if (m_aboutBox) {
        disconnect(m_aboutBox, nullptr, this, nullptr);
        m_aboutBox->setOwnerWindow(nullptr);
    }
    m_aboutBox = aboutBox;
    if (m_aboutBox) {
        m_aboutBox->setOwnerWindow(this);
        connect(m_aboutBox, &TAboutBox::okPressed, this,
                [this] { runCommand([this] { CommandStates::aboutOkPressed(m_targets); }); });
    }
}

void TForm1::runCommand(const std::function<void()>& command)
{
    m_errorDisplay.run(command);
}

QString TForm1::SafeFileStem() const
{
    return dialogs::safeFileStem(m_subject.FileStem);
}

void TForm1::systemCommand(int commandId)
{
    if (commandId == AboutCommandId && m_aboutBox)
        m_aboutBox->showAbout();
}

void TForm1::mmOpenClick()
{
    m_openDialog.title = QStringLiteral("Данные по методике \"Шульте-Горбова\"");
    m_openDialog.filter = QStringLiteral("Data Files (*.txt)|*.TXT");
    m_openDialog.initialDir = m_exeDir + QStringLiteral("Data");
    m_openDialog.fileName.clear();
    m_openDialog.hideReadOnly = true;
    m_openDialog.enableSizing = true;
    m_openDialog.fileMustExist = false;
    m_openDialog.pathMustExist = false;
    m_openDialog.overwritePrompt = false;

    const std::optional<QString> chosen = m_dialogs->openFile(this, m_openDialog);
    if (!chosen)
        return;

    // Restored on every way out: a failed load must not leave the hourglass.
    dialogs::BusyCursor busy;
    results::ChartSetSink sink(*m_chartSet, m_subject);
    m_resultsFileName = *chosen;
    m_examination = {};
    indicesFollowLoad(false);
    report::ExaminationSink figures(m_examination);
    report::BothSinks both(sink, figures);
    results::readResultsFile(chosen->toStdString(), both);
    m_analysis->loadCompanion(*chosen);
    CommandStates::resultsFileLoaded(m_targets);
    indicesFollowLoad(true);
}

void TForm1::mmChart12Click()
{
    CommandStates::chart12Chosen(m_targets);
}

void TForm1::mmChart3Click()
{
    CommandStates::chart3Chosen(m_targets);
}

void TForm1::mmSaveAnalysisClick()
{
    m_analysis->mmSaveAnalysisClick(m_exeDir, SafeFileStem());
}

void TForm1::spSH11Click(QToolButton* Sender)
{
    results::spSH11Click(m_chartSet->table(), m_chartSet->buttons(), Sender);
}

} // namespace vizode::app
