#pragma once
// The About box: a fixed-size dialog with the program's picture, name, method, version
// and a contact block. It is created hidden at start-up and afterwards only shown
// (without being modal) and hidden. OK hides it and tells the main window, which then
// enables Data; closing it with the close box (or Escape) only hides it.

#include <QDialog>
#include <QPointer>

class QFrame;
class QLabel;
class QPushButton;

namespace vizode::app {

class ShadowLabel;
class BevelPanel;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QPushButton* OKButton = nullptr;
    BevelPanel* Panel2 = nullptr;
    QLabel* AppIcon = nullptr;
    ShadowLabel* WebLabel = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* ContactLine = nullptr;
    QFrame* ContactSeparator = nullptr;
    QLabel* ManualLine = nullptr;
    QLabel* ManualFolderLine = nullptr;
    QLabel* LicenceLine = nullptr;

    // The window the box belongs to: the window system keeps the box above it (it is
    // transient for it), so that clicking the main window cannot hide the box behind it.
    void setOwnerWindow(QWidget* owner);

    // Shows the box without making it modal, above its owner window, and brings it to
    // the front and activates it also when it is already visible.
    void showAbout();
    void OKButtonClick();

signals:
    // OK was pressed (after the box has been hidden).
    void okPressed();

public slots:
    // Closing the box only hides it; it never counts as OK.
    void reject() override;

private:
    QPointer<QWidget> m_owner;
};

// A caption drawn twice: a one-pixel shadow in the highlight colour offset to the lower
// right, then the text itself. Bold, centred and word-wrapped as the box needs it.
class ShadowLabel : public QWidget {
    Q_OBJECT
public:
    explicit ShadowLabel(const QString& text, QWidget* parent = nullptr);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// A panel with a lowered outer and a raised inner bevel, each one pixel wide.
class BevelPanel : public QWidget {
    Q_OBJECT
public:
    explicit BevelPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vizode::app
