#include "ErrorDisplay.h"

#include "GifErrors.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>

#include <exception>

Q_LOGGING_CATEGORY(lcErrors, "vizode.errors")

namespace vizode::app {

QString displayedMessage(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

ErrorDisplay::ErrorDisplay(QWidget* parent)
    : m_parent(parent)
    , m_box([](QWidget* boxParent, const QString& caption, const QString& text) {
        QMessageBox::critical(boxParent, caption, text, QMessageBox::Ok);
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

void ErrorDisplay::run(const std::function<void()>& command)
{
    try {
        command();
    } catch (const gif::EAbort&) {
        restoreCursor();
    } catch (const std::exception& error) {
        restoreCursor();
        show(QString::fromUtf8(error.what()));
    } catch (...) {
        restoreCursor();
        qCWarning(lcErrors) << "a command ended with an exception of unknown type";
        show(QStringLiteral("Внутренняя ошибка программы"));
    }
}

} // namespace vizode::app
