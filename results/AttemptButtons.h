#pragma once
// The nine attempt buttons (three per chart) and their group behaviour: in the group of
// one chart at most one button is down and all may be up. Qt's exclusive QButtonGroup
// cannot have all buttons up, hence this small helper.
//
// A click flips the clicked button; when it goes down, the button of its group that was
// down goes up without its click handler running. Then the click handler runs for the
// clicked button only. The helper knows nothing of series: spSH11Click does that.

#include <QObject>

#include <array>
#include <functional>

class QToolButton;
class QWidget;

namespace vizode::results {

class AttemptSeriesTable;

class AttemptButtons : public QObject {
    Q_OBJECT
public:
    using ClickHandler = std::function<void(QToolButton*)>;

    // parents[0..2]: the charts of tasks 1..3 that carry the buttons of their group.
    explicit AttemptButtons(const std::array<QWidget*, 3>& parents, QObject* owner = nullptr);

    QToolButton* button(int t, int a) const;
    // The group (task) and tag (attempt) of one of our buttons; 0 for any other widget.
    int groupIndex(const QToolButton* button) const;
    int tag(const QToolButton* button) const;

    // Makes the button of task t, attempt a usable; nothing disables it again.
    void enable(int t, int a);

    // Runs after a click has flipped a button and lifted its group's previous one.
    void setClickHandler(ClickHandler handler);

    // Left edge of the buttons: in the right margin of the chart.
    static int buttonLeft(int t);
    static int buttonTop(int a);
    static constexpr int ButtonSize = 25;

private:
    void buttonClicked(QToolButton* button);

    std::array<std::array<QToolButton*, 3>, 3> m_buttons{};
    ClickHandler m_handler;
};

// Shows the marks (picked numbers) of the attempt of the clicked button when the button
// is now down, and hides them when it is up. The button's group is the task, its tag
// the attempt.
void spSH11Click(AttemptSeriesTable& table, const AttemptButtons& buttons, QToolButton* Sender);

} // namespace vizode::results
