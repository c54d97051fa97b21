// Program entry: the application object, its title and translations, the main window
// and the hidden About box, then the message loop until the main window is closed.
// The command line is not read.

#include "About.h"
#include "ChartDesign.h"
#include "FixedSizeWindows.h"
#include "KLan.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The title goes into the application name, not the display name: on X11 Qt
    // appends a display name to every window caption, and the captions are fixed texts.
    QApplication::setApplicationName(QString::fromUtf16(vizode::app::ApplicationTitle));
    // The app id: the desktop matches the windows to the installed vizode.desktop (its
    // icon and name in the task bar and the applications menu).
    QGuiApplication::setDesktopFileName(QStringLiteral("vizode"));

    // The faces the program names, or free ones with their metrics where they are missing.
    vizode::chart::substituteMissingFonts();

    // The program speaks Russian whatever the system's language: numbers, dates and
    // file-type descriptions in its dialogs follow the default locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Qt's own dialogs (file, font, message boxes) speak Russian like the program.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    // The maximize button that Qt's own title bar shows on every window (Wayland) must
    // not end the program on a fixed-size dialog.
    vizode::dialogs::guardFixedSizeWindows(application);

    vizode::app::TForm1 Form1;
    vizode::app::TAboutBox AboutBox;
    Form1.setAboutBox(&AboutBox);

    vizode::app::showMainWindow(Form1);
    return application.exec();
}
