#pragma once
// The "Показатели" window: the method's indices of the loaded examination as tables
// (figures per task and attempt with the error kinds and the pace change, task times
// and the switching time, the work curve of each task's counting attempt, the changes
// from attempt to attempt) and the work curves as small bar charts of stage times. A
// button copies the tables as tab-separated text, so that they paste into a spreadsheet
// as cells. It is non-modal and owned by the main window, which hands it every
// successful load and tells it about a failed one; it reads no file and computes nothing
// itself (the numbers come from report/Indices.h).

#include "Indices.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vizode::app {

// One table as shown and as copied: a title line, the column headings and the rows.
struct IndicesTable {
    QString title;
    QStringList headings;
    QList<QStringList> rows;
};

// The tables of one examination, texts as shown (seconds and per cents with one
// decimal, absent values as "—").
std::vector<IndicesTable> indicesTables(const report::ExaminationIndices& indices);

// The tables as tab-separated lines: per table its title, its headings and its rows,
// with an empty line between tables; lines end in "\n".
QString tabSeparatedText(const std::vector<IndicesTable>& tables);

// Where the bars of a work curve go in a chart of a given size: computed whenever the
// stages or the size change, so that painting only draws.
struct StageBar {
    QRectF bar;
    QRectF labelBox; // the stage under the bar ("1-10", "41-49")
    QString label;
    QRectF valueBox; // the stage time over the bar, seconds
    QString value;
};

struct StageBarLayout {
    QRectF plot;          // the area of the bars
    double baseline = 0;  // y of zero seconds
    std::vector<StageBar> bars;
};

// Bars side by side across the plot, their heights in proportion to the stage times
// from a zero baseline (negative times, which a results file may hold, hang below it).
StageBarLayout layoutStageBars(const std::vector<report::Stage>& stages, QSizeF size, double textHeight);

// A small bar chart of the stage times of one attempt.
class StageBarChart : public QWidget {
public:
    explicit StageBarChart(QWidget* parent = nullptr);
    void setStages(const QString& title, const std::vector<report::Stage>& stages);
    const StageBarLayout& barLayout() const { return m_layout; }
    QString title() const { return m_title; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QString m_title;
    std::vector<report::Stage> m_stages;
    StageBarLayout m_layout;
};

class IndicesWindow : public QWidget {
public:
    explicit IndicesWindow(QWidget* owner);

    // The figures of an examination read in full from fileName.
    void showExamination(const QString& fileName, const QString& subjectLine, const report::Examination& examination);
    // The last load failed: nothing to show.
    void showNoFile();

    QString heading() const;
    const std::vector<IndicesTable>& tables() const { return m_tables; }
    // The charts of the tasks with responses, in task order.
    std::vector<StageBarChart*> curveCharts() const { return m_charts; }
    QPushButton* copyButton() const { return m_copy; }
    // Сравнить…: the owner connects it; enabled while an examination is shown.
    QPushButton* compareButton() const { return m_compare; }
    QPushButton* closeButton() const { return m_close; }
    // What Копировать puts on the clipboard.
    QString clipboardText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();

    QLabel* m_heading = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_compare = nullptr;
    QPushButton* m_close = nullptr;
    std::vector<IndicesTable> m_tables;
    std::vector<std::pair<QString, std::vector<report::Stage>>> m_curves;
    std::vector<StageBarChart*> m_charts;
};

} // namespace vizode::app
