#include "ErrorDisplay.h"

#include "GifErrors.h"
#include "Messages.h"
#include "ScreenFit.h"
#include "UserError.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>

#include <exception>

Q_LOGGING_CATEGORY(lcErrors, "vizode.errors")

namespace vizode::app {

QString displayedMessage(const QString& message)
{
    return QString::fromStdString(errors::displayed(message.toStdString()));
}

ErrorDisplay::ErrorDisplay(QWidget* parent)
    : m_parent(parent)
    , m_box([](QWidget* boxParent, const QString& caption, const QString& text) {
        // Wide enough for the title bar to show the whole caption.
        dialogs::showMessageBox(boxParent, QMessageBox::Critical, caption, text, QMessageBox::Ok, QMessageBox::Ok);
    })
{
}

void ErrorDisplay::restoreCursor()
{
    // Commands run one at a time from the event loop: a busy cursor still set when one
    // has failed was left by it, and the box must not appear under an hourglass.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void ErrorDisplay::setMessageBox(MessageBox box)
{
    m_box = std::move(box);
}

void ErrorDisplay::show(const QString& message)
{
    m_box(m_parent, QString::fromUtf16(ApplicationTitle), displayedMessage(message));
}

QString unexpectedErrorMessage(const QString& technicalText)
{
    return QString::fromStdString(errors::unexpectedError(technicalText.toStdString()));
}

void ErrorDisplay::showUnexpected(const QString& technicalText)
{
    // A fault of the program, not of the user's data: its own text (a standard library
    // message, an index name) means nothing to the examiner, so the box says in Russian
    // what happened and keeps the text only for a bug report; the log gets it as well.
    qCCritical(lcErrors).noquote() << "a command failed unexpectedly:"
                                   << (technicalText.isEmpty() ? QStringLiteral("exception of unknown type")
                                                               : technicalText);
    show(unexpectedErrorMessage(technicalText));
}

void ErrorDisplay::run(const std::function<void()>& command)
{
    try {
        command();
    } catch (const gif::EAbort&) {
        restoreCursor();
    } catch (const errors::UserError& error) {
        restoreCursor();
        show(QString::fromUtf8(error.what()));
    } catch (const std::exception& error) {
        restoreCursor();
        showUnexpected(QString::fromUtf8(error.what()));
    } catch (...) {
        restoreCursor();
        showUnexpected(QString());
    }
}

} // namespace vizode::app
