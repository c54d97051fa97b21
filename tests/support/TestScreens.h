#pragma once
// The offscreen platform's own screen is 800 x 600, smaller than the main window, which
// would then scroll its client area. Window tests on that platform get screens of their
// own instead: the first as large as the X test screen (1280 x 1024), and where asked a
// second one right of it with 2560 x 1440 pixels at scale 2 (1280 x 720 in the window's
// coordinates), on which the window does not fit.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace vizode::testsupport {

// Chooses the offscreen platform with those screens, unless another platform (or an
// offscreen platform with options) was chosen from outside. Call before the application
// object is created; folder must live until then.
inline void useOffscreenTestScreens(const QTemporaryDir& folder, bool withScaledScreen, bool force)
{
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    if (!force && chosen != "offscreen")
        return;
    QByteArray screens = R"({"name": "main", "x": 0, "y": 0, "width": 1280, "height": 1024,
                             "logicalDpi": 96, "logicalBpi": 96, "dpr": 1})";
    if (withScaledScreen)
        // The platform's geometry is in the window's coordinates already.
        screens += R"(, {"name": "scaled", "x": 1280, "y": 0, "width": 1280, "height": 720,
                         "logicalDpi": 96, "logicalBpi": 96, "dpr": 2})";
    const QString path = folder.filePath(QStringLiteral("screens.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write("{\"screens\": [" + screens + "]}");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}

} // namespace vizode::testsupport
