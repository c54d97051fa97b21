// vizode-batch: the charts, reports and figures of many results files in one command.
// It draws off the screen and needs no display: unless the user chose a platform, it
// takes the offscreen one.

#include "BatchPlatform.h"
#include "BatchRun.h"
#include "ChartDesign.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char* argv[])
{
    // Before anything else: an interrupt during the start must not leave a half run.
    vizode::batch::installInterruptHandlers();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vizode::batch::chooseTheFontFolder();
    // The tool prints only its own lines: Qt's notes about the environment (such as a
    // missing XDG_RUNTIME_DIR) mean nothing to its user. A fatal message still ends it.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "vizode-batch: %s\n", message.toUtf8().constData());
            std::abort();
        }
    });
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vizode-batch"));
    // The faces of the charts, the reports and the attempt buttons, as in the window.
    vizode::chart::substituteMissingFonts();

    const QString defaultOut = QCoreApplication::applicationDirPath() + QStringLiteral("/Results");
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const vizode::batch::ParsedOptions parsed =
        vizode::batch::parseOptions(QApplication::arguments().mid(1), defaultOut, cores > 0 ? cores : 1);
    if (!parsed.options) {
        std::fprintf(stderr, "vizode-batch: %s\nПодробнее: vizode-batch --help\n", parsed.error.toUtf8().constData());
        return 2;
    }
    if (parsed.options->help) {
        std::fputs(vizode::batch::usageText().toUtf8().constData(), stdout);
        return 0;
    }
    if (parsed.options->version) {
        std::fputs(vizode::batch::versionText().toUtf8().constData(), stdout);
        return 0;
    }
    vizode::batch::keepFreedMemory();
    vizode::batch::BatchStreams streams;
    streams.showProgress = vizode::batch::errorsGoToATerminal();
    return vizode::batch::runBatch(*parsed.options, streams);
}
