#pragma once
// The comparison window: the loaded examination (A) beside a second one (B) that the
// examiner chose with "Сравнить…" in the Показатели window. It shows the two subject
// lines, a red note when they name different people, per task the response-time curves
// of both counting attempts in one chart on one vertical scale, and every index side by
// side with the difference and the change in per cent. "Сохранить отчёт…" asks the owner
// to save the same as a PDF. Non-modal; it keeps its own copy of what it shows, so a
// later load in the main window does not change it.

#include "ComparisonReport.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace vizode::app {

// One chart of the window, painted by the same code as the PDF.
class ComparisonChartView : public QWidget {
public:
    ComparisonChartView(const report::ComparisonChart& chart, QWidget* parent);
    const report::ComparisonChart& chart() const { return m_chart; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    report::ComparisonChart m_chart;
};

class ComparisonWindow : public QWidget {
public:
    // save is called by "Сохранить отчёт…"; it runs the dialog and shows any error.
    ComparisonWindow(QWidget* owner, std::function<void()> save);

    void showComparison(const report::ComparisonContent& content);

    const report::ComparisonContent& content() const { return m_content; }
    QString subjectText() const;
    // The note on different people as shown; empty when hidden.
    QString noteText() const;
    QTableWidget* table() const { return m_table; }
    std::vector<ComparisonChartView*> charts() const { return m_charts; }
    QPushButton* saveButton() const { return m_save; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    report::ComparisonContent m_content;
    QLabel* m_subjects = nullptr;
    QLabel* m_note = nullptr;
    QVBoxLayout* m_chartLayout = nullptr;
    std::vector<ComparisonChartView*> m_charts;
    QTableWidget* m_table = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace vizode::app
