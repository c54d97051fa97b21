/*
 * Builds the window's widgets once in the constructor and refills them from a ComparisonContent on
 * each showComparison call. That call keeps a copy of the content, sets the two labels, replaces
 * the chart views and rewrites the table rows in place. The texts, rows and painting come from the
 * report functions; the code here arranges them and sizes the table. Showing the window is left to
 * the caller.
 */
#include "ComparisonWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vizode::app {

ComparisonChartView::ComparisonChartView(const report::ComparisonChart& chart, QWidget* parent)
    : QWidget(parent)
    , m_chart(chart)
{
    setMinimumHeight(220);
}

QSize ComparisonChartView::sizeHint() const
{
    return {640, 260};
}

// Passes the widget's whole current rectangle, so the chart is drawn to fit again at whatever size
// the layout gives the view.
void ComparisonChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    report::paintComparisonChart(painter, QRectF(rect()), m_chart);
}

ComparisonWindow::ComparisonWindow(QWidget* owner, std::function<void()> save)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("ComparisonWindow"));
    setWindowTitle(QStringLiteral("Сравнение"));
    setWindowModality(Qt::NonModal);
    resize(1100, 760);

    auto* layout = new QVBoxLayout(this);
    m_subjects = new QLabel(this);
    m_subjects->setWordWrap(true);
    // Plain text, because the label carries file names and subject lines: with automatic
    // detection, characters that look like markup would be interpreted instead of shown.
    m_subjects->setTextFormat(Qt::PlainText);
    m_subjects->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_subjects);
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setStyleSheet(QStringLiteral("color: #c80000; font-weight: bold;"));
    m_note->hide();
    layout->addWidget(m_note);

    auto* body = new QHBoxLayout();
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* charts = new QWidget(scroll);
    m_chartLayout = new QVBoxLayout(charts);
    scroll->setWidget(charts);
    body->addWidget(scroll, 3);

    // The five columns have to agree with the headings and with the five cells that showComparison
    // writes for each row.
    m_table = new QTableWidget(0, 5, this);
    m_table->setHorizontalHeaderLabels(report::comparisonHeadings());
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    // No horizontal bar is needed, because showComparison sets a minimum width that holds all the
    // columns. Rows may still scroll vertically.
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body->addWidget(m_table, 0);
    layout->addLayout(body, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_save = new QPushButton(QStringLiteral("Сохранить отчёт…"), this);
    m_close = new QPushButton(QStringLiteral("Закрыть"), this);
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    // The callback is moved into the connection, which outlives the constructor's parameter. With
    // this as context, the connection ends together with the window.
    connect(m_save, &QPushButton::clicked, this, [save = std::move(save)] { save(); });
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
}

void ComparisonWindow::showComparison(const report::ComparisonContent& content)
{
    m_content = content;
    const report::Comparison& c = content.comparison;
    // The four values go into one arg call, which substitutes them in a single pass. With chained
    // calls, a file name containing "%2" would be taken for a placeholder.
    m_subjects->setText(QStringLiteral("A: %1 (%2)\nB: %3 (%4)")
                            .arg(QString::fromStdString(c.subjectLineA), content.fileNameA,
                                 QString::fromStdString(c.subjectLineB), content.fileNameB));
    m_note->setText(c.note ? QString::fromStdString(*c.note) : QString());
    m_note->setVisible(c.note.has_value());

    for (ComparisonChartView* view : m_charts)
        delete view;
    // The views have just been deleted, so their pointers must go before new ones are added;
    // charts() hands out this list.
    m_charts.clear();
    while (QLayoutItem* item = m_chartLayout->takeAt(0))
        delete item;
    for (const report::ComparisonChart& chart : content.charts) {
        auto* view = new ComparisonChartView(chart, m_chartLayout->parentWidget());
        m_chartLayout->addWidget(view);
        m_charts.push_back(view);
    }
    if (content.charts.empty())
        m_chartLayout->addWidget(
            new QLabel(QStringLiteral("Ни в одном из файлов нет ответов: графиков нет."), m_chartLayout->parentWidget()));
    m_chartLayout->addStretch(1);

    const std::vector<report::ComparisonRow> rows = report::comparisonRows(c);
    m_table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const report::ComparisonRow& row = rows[static_cast<std::size_t>(r)];
        const QStringList cells = {row.label, row.a, row.b, row.difference, row.percent};
        for (int col = 0; col < cells.size(); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            // The label column keeps the default left alignment; figures are right-aligned so that
            // their digits line up.
            if (col > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(r, col, item);
        }
    }
    // Must follow the filling of the cells and come before the width sum below, which reads the
    // resulting column widths.
    m_table->resizeColumnsToContents();
    // The whole table in view: its width follows its columns, the charts take the rest.
    int width = 2 * m_table->frameWidth() + m_table->verticalScrollBar()->sizeHint().width();
    for (int col = 0; col < m_table->columnCount(); ++col)
        width += m_table->columnWidth(col);
    m_table->setMinimumWidth(width);
}

QString ComparisonWindow::subjectText() const
{
    return m_subjects->text();
}

QString ComparisonWindow::noteText() const
{
    // isVisibleTo(this) asks whether the note would show if the window were shown, so the answer
    // is also right before the window is opened. isVisible() would be false then.
    return m_note->isVisibleTo(this) ? m_note->text() : QString();
}

// A plain QWidget window does not close on Escape as a dialog does, so the key is handled here;
// other keys go to the base class.
void ComparisonWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace vizode::app
