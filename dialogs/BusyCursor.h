#pragma once
// The hourglass for the length of a command that makes the user wait (reading a
// results file, writing a report), restored on every way out of it, an exception
// included.

#include <QCursor>
#include <QGuiApplication>

namespace vizode::dialogs {

class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace vizode::dialogs
