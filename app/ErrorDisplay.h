#pragma once
// The one place where an error escaping a command is shown. Qt does not carry
// exceptions through its event loop, so every command handler of the program runs
// through ErrorDisplay::run: an exception ends the command and its message appears in a
// modal error box captioned with the application title; the program then goes on with
// whatever state the command left. A silent cancel (gif::EAbort) shows nothing. Errors
// meant for the user (errors::UserError) are shown with their own text; any other
// exception is a fault of the program, shown as a Russian message that the command
// failed unexpectedly (with the technical text after it) and logged to stderr.
//
// The box itself is replaceable so that tests can record what would be shown.

#include <QString>

#include <functional>

class QWidget;

namespace vizode::app {

// The application title: caption of every error box.
inline constexpr char16_t ApplicationTitle[] = u"ZUNT.Vizode.An";

// The message as shown, with the full stop that errors::displayed adds ("File not
// found" -> "File not found."; a message ending in "." or ")" stays as it is).
QString displayedMessage(const QString& message);

// The text shown for an exception that is no user error (errors::unexpectedError);
// technicalText is its own text, if any, kept for a bug report.
QString unexpectedErrorMessage(const QString& technicalText);

class ErrorDisplay {
public:
    using MessageBox = std::function<void(QWidget* parent, const QString& caption, const QString& text)>;

    explicit ErrorDisplay(QWidget* parent = nullptr);

    // Runs one command. When it fails (or is cancelled), a busy cursor it left is
    // restored before the message is shown.
    void run(const std::function<void()>& command);

    // Replaces the box (tests record the text instead of showing it).
    void setMessageBox(MessageBox box);
    void show(const QString& message);

private:
    static void restoreCursor();
    void showUnexpected(const QString& technicalText);

    QWidget* m_parent;
    MessageBox m_box;
};

} // namespace vizode::app
