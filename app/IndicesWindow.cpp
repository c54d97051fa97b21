/*
 * Turns an examination's indices into four text tables and shows them with bar charts of the work
 * curves. The path runs from report::examinationIndices through indicesTables to m_tables, which
 * feeds both the widgets and the clipboard, so the two carry the same text. The curves travel
 * beside them in m_curves. showExamination and showNoFile replace this state and then call
 * rebuild, which discards the old widgets and creates new ones. Geometry of the bar charts is
 * computed separately by layoutStageBars, and painting only draws the stored result.
 */
#include "IndicesWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vizode::app {

namespace {

// Shown where an optional value is missing, which keeps "no value" distinct from a zero.
const QString Absent = QStringLiteral("—");

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// Seconds with one decimal on screen.
QString seconds(int64_t milliseconds)
{
    return text(report::formatSeconds(milliseconds, 1));
}

QString seconds(const std::optional<int64_t>& milliseconds)
{
    return milliseconds ? seconds(*milliseconds) : Absent;
}

QString tenths(const std::optional<int64_t>& value)
{
    return value ? text(report::formatTenths(*value)) : Absent;
}

QString milliseconds(double value)
{
    return text(report::formatNumber(value, 1));
}

QString milliseconds(const std::optional<double>& value)
{
    return value ? milliseconds(*value) : Absent;
}

QString percent(const std::optional<double>& value)
{
    return value ? text(report::formatPercent(*value)) : Absent;
}

// Both ends are inclusive, hence the - 1: a stage with firstPosition 8 and size 7 gives "8-14".
QString stageRange(const report::Stage& stage)
{
    return QStringLiteral("%1-%2").arg(stage.firstPosition).arg(stage.firstPosition + stage.size - 1);
}

// Gives one row per attempt, plus a row for all attempts together where a task has several. The
// cells in the row lambda must stay in the order of the headings, as nothing else ties a value to
// its column.
IndicesTable figuresTable(const report::ExaminationIndices& indices)
{
    IndicesTable table{QStringLiteral("Показатели заданий и попыток (время ответа в мс)"),
                       {QStringLiteral("Задание"), QStringLiteral("Попытка"), QStringLiteral("Засчитана"),
                        QStringLiteral("Ответов"), QStringLiteral("Ошибок"), QStringLiteral("Ош. цвета"),
                        QStringLiteral("Ош. послед."), QStringLiteral("Время, с"),
                        QStringLiteral("Среднее"), QStringLiteral("Медиана"), QStringLiteral("Ст. откл."),
                        QStringLiteral("V, %"), QStringLiteral("Мин."), QStringLiteral("Макс."),
                        QStringLiteral("Темп, %")},
                       {}};
    for (const report::TaskIndices& task : indices.tasks) {
        if (task.attempts.empty()) {
            QStringList row{QString::number(task.task), QStringLiteral("нет ответов")};
            // Pads the row to full width so that it has as many cells as the others, in the copied
            // text too. The code after it adds nothing for such a task, since its attempt list is
            // empty.
            while (row.size() < table.headings.size())
                row << QString();
            table.rows << row;
        }
        const auto row = [&](const QString& attempt, const QString& counts, const report::Figures& f,
                             report::ErrorKinds errors, const std::optional<int64_t>& pace) {
            table.rows << QStringList{QString::number(task.task),
                                      attempt,
                                      counts,
                                      QString::number(f.responses),
                                      QString::number(f.wrongResponses),
                                      QString::number(errors.colour),
                                      QString::number(errors.sequence),
                                      seconds(f.totalTime),
                                      milliseconds(f.mean),
                                      milliseconds(f.median),
                                      milliseconds(f.standardDeviation),
                                      percent(f.coefficientOfVariation),
                                      QString::number(f.fastest),
                                      QString::number(f.slowest),
                                      tenths(pace)};
        };
        // The counted attempt is recognised by address, not by number. The loop variable must
        // therefore stay a reference: a copy would have another address and no row would get "да".
        for (const report::AttemptIndices& a : task.attempts)
            row(QString::number(a.attempt), &a == task.last() ? QStringLiteral("да") : QString(), a.figures, a.errors,
                a.paceChangeTenths);
        // All attempts together, as the report shows them, where there are several.
        if (task.overall && task.attempts.size() > 1)
            row(QStringLiteral("все"), QString(), *task.overall, task.overallErrors, std::nullopt);
    }
    return table;
}

// The grid is fixed: three task rows and a switching row, against the counted attempts and
// attempts 1 to 3. Whatever the examination lacks becomes a dash, so the shape does not depend on
// the data.
IndicesTable timesTable(const report::ExaminationIndices& indices)
{
    IndicesTable table{QStringLiteral("Время выполнения и время переключения, с"),
                       {QStringLiteral("Показатель"), QStringLiteral("Засчитанные попытки"), QStringLiteral("Попытка 1"),
                        QStringLiteral("Попытка 2"), QStringLiteral("Попытка 3")},
                       {}};
    // Searches by attempt number rather than by position, so with only attempts 1 and 3 present
    // the latter still lands in its own column. The pointer refers into indices, and null means
    // that the task or the attempt is missing.
    const auto attemptOf = [&indices](int t, int attempt) -> const report::AttemptIndices* {
        if (const report::TaskIndices* task = indices.task(t))
            for (const report::AttemptIndices& a : task->attempts)
                if (a.attempt == attempt)
                    return &a;
        return nullptr;
    };
    for (int t = 1; t <= 3; ++t) {
        QStringList row{QStringLiteral("T%1").arg(t), seconds(indices.taskTime(t))};
        for (int a = 1; a <= 3; ++a) {
            const report::AttemptIndices* attempt = attemptOf(t, a);
            row << (attempt ? seconds(attempt->time) : Absent);
        }
        table.rows << row;
    }
    QStringList switching{QStringLiteral("Переключение T3 − (T1 + T2)"), seconds(indices.switchingTime)};
    for (int a = 1; a <= 3; ++a) {
        // The per-attempt list need not hold all three attempts; one that is not found gets a
        // dash.
        const auto found = std::find_if(indices.switchingByAttempt.begin(), indices.switchingByAttempt.end(),
                                        [a](const report::AttemptSwitching& s) { return s.attempt == a; });
        switching << (found != indices.switchingByAttempt.end() ? seconds(found->time) : Absent);
    }
    table.rows << switching;
    return table;
}

// Lists the stages of each task's last() attempt, one row per stage; a task for which last() is
// null contributes nothing. The mean is computed here, and the time is converted to double before
// dividing: 3650 ms over 7 responses gives about 521.4, where integer division would cut it to
// 521.
IndicesTable curveTable(const report::ExaminationIndices& indices)
{
    IndicesTable table{
        QStringLiteral("Кривая работоспособности засчитанных попыток: этапы по %1 ответов").arg(report::StageSize),
                       {QStringLiteral("Задание"), QStringLiteral("Попытка"), QStringLiteral("Этап"),
                        QStringLiteral("Ответов"), QStringLiteral("Время этапа, с"), QStringLiteral("Среднее, мс")},
                       {}};
    for (const report::TaskIndices& task : indices.tasks) {
        const report::AttemptIndices* last = task.last();
        if (!last)
            continue;
        for (const report::Stage& stage : last->stages)
            table.rows << QStringList{QString::number(task.task), QString::number(last->attempt), stageRange(stage),
                                      QString::number(stage.size), seconds(stage.time),
                                      milliseconds(double(stage.time) / stage.size)};
    }
    return table;
}

IndicesTable changesTable(const report::ExaminationIndices& indices)
{
    IndicesTable table{QStringLiteral("Изменения от попытки к попытке"),
                       {QStringLiteral("Задание"), QStringLiteral("Попытки"), QStringLiteral("Время, с"),
                        QStringLiteral("Время, %"), QStringLiteral("Ошибок"), QStringLiteral("Ошибок, %")},
                       {}};
    for (const report::TaskIndices& task : indices.tasks)
        for (const report::AttemptStep& step : task.steps)
            table.rows << QStringList{QString::number(task.task), QStringLiteral("%1 → %2").arg(step.from).arg(step.to),
                                      seconds(step.time.difference), tenths(step.time.percentTenths),
                                      QString::number(step.wrongResponses.difference),
                                      tenths(step.wrongResponses.percentTenths)};
    // Keeps the table from being empty. This single one-cell row is the shape that tableWidget
    // stretches across all columns.
    if (table.rows.isEmpty())
        table.rows << QStringList{QStringLiteral("нет заданий с повторными попытками")};
    return table;
}

// A table that shows all its rows and columns: the window scrolls, the tables do not.
QTableWidget* tableWidget(const IndicesTable& table, QWidget* parent)
{
    auto* widget = new QTableWidget(int(table.rows.size()), int(table.headings.size()), parent);
    widget->setHorizontalHeaderLabels(table.headings);
    widget->verticalHeader()->hide();
    widget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    widget->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Tab leaves the table for the next control instead of walking its cells.
    widget->setTabKeyNavigation(false);
    // Scroll bars can be off only because the fixed height and minimum width set at the end make
    // room for all the rows and columns.
    widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    widget->setAccessibleName(table.title);
    // Cells beyond the headings are ignored, and a row shorter than the headings leaves its
    // remaining cells empty.
    for (int r = 0; r < table.rows.size(); ++r)
        for (int c = 0; c < table.rows[r].size() && c < table.headings.size(); ++c) {
            auto* item = new QTableWidgetItem(table.rows[r][c]);
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
            widget->setItem(r, c, item);
        }
    // A lone cell is a message, not data, so it spans the full width instead of sitting in the
    // first column.
    if (table.rows.size() == 1 && table.rows[0].size() == 1)
        widget->setSpan(0, 0, 1, int(table.headings.size()));
    widget->resizeColumnsToContents();
    // Rows come after columns, since the height of wrapped text depends on the column width. The
    // height sum below then reads the final row heights.
    widget->resizeRowsToContents();
    int height = widget->horizontalHeader()->sizeHint().height() + 2 * widget->frameWidth();
    for (int r = 0; r < widget->rowCount(); ++r)
        height += widget->rowHeight(r);
    widget->setFixedHeight(height);
    // Only a minimum: the header length is the sum of the column widths, and the layout may make
    // the widget wider.
    widget->setMinimumWidth(widget->horizontalHeader()->length() + 2 * widget->frameWidth());
    return widget;
}

} // namespace

// The order is that of the window and of the copied text. rebuild places the bar charts under the
// table at index 2, so moving the curve table means changing that index too.
std::vector<IndicesTable> indicesTables(const report::ExaminationIndices& indices)
{
    return {figuresTable(indices), timesTable(indices), curveTable(indices), changesTable(indices)};
}

// Each table becomes a title line, a heading line and its rows, each ended by a newline. A blank
// line goes before every table but the first, so the text does not end in one; no tables give an
// empty string.
QString tabSeparatedText(const std::vector<IndicesTable>& tables)
{
    QString out;
    for (std::size_t k = 0; k < tables.size(); ++k) {
        if (k > 0)
            out += u'\n';
        out += tables[k].title + u'\n';
        out += tables[k].headings.join(u'\t') + u'\n';
        for (const QStringList& row : tables[k].rows)
            out += row.join(u'\t') + u'\n';
    }
    return out;
}

// Computes all rectangles of the chart without touching a widget: the caller supplies the size and
// the line height. Bars start from a zero line, so negative stage times hang below it.
StageBarLayout layoutStageBars(const std::vector<report::Stage>& stages, QSizeF size, double textHeight)
{
    StageBarLayout layout;
    // A line of title above, a line of values over the bars, a line of stage labels below.
    const double margin = 4;
    // For a size of 280 x 170 and a line height of 14, the title takes y 4 to 18, the highest
    // bar's value 18 to 32, the plot 32 to 152 and the labels 152 to 166, with 4 left as margin.
    layout.plot = QRectF(margin, margin + 2 * textHeight, size.width() - 2 * margin,
                         size.height() - 2 * margin - 3 * textHeight);
    // With no stages or no room, the result has a plot rectangle but no bars, and the divisions
    // below are not reached. paintEvent takes the empty bar list as the sign to draw no baseline.
    if (stages.empty() || layout.plot.width() <= 0 || layout.plot.height() <= 0)
        return layout;
    // Both extremes start at 0 so that zero is always within the scale, even when all times have
    // the same sign.
    int64_t highest = 0;
    int64_t lowest = 0;
    for (const report::Stage& stage : stages) {
        highest = std::max(highest, stage.time);
        lowest = std::min(lowest, stage.time);
    }
    // At least 1, because stages that all took zero time would otherwise cause a division by zero.
    const double span = double(std::max<int64_t>(1, highest - lowest));
    // Times of 3000 and -1000 give a span of 4000; in a plot 120 high the baseline lies 90 below
    // its top. The first bar fills those 90 and the second the 30 beneath. Without negative times
    // the baseline is the bottom of the plot.
    layout.baseline = layout.plot.top() + layout.plot.height() * double(highest) / span;
    const double slot = layout.plot.width() / double(stages.size());
    // A quarter of the slot, at most 8 pixels: a slot of 68 leaves a bar of 60, a slot of 20 a bar
    // of 15. Half the gap goes on either side.
    const double gap = std::min(8.0, slot / 4);
    for (std::size_t k = 0; k < stages.size(); ++k) {
        const report::Stage& stage = stages[k];
        const double x = layout.plot.left() + slot * double(k);
        const double y = layout.plot.top() + layout.plot.height() * double(highest - stage.time) / span;
        StageBar bar;
        // For a negative time y lies below the baseline; min and max keep the top edge above the
        // bottom one in both cases.
        bar.bar = QRectF(QPointF(x + gap / 2, std::min(y, layout.baseline)),
                         QPointF(x + slot - gap / 2, std::max(y, layout.baseline)));
        bar.label = stageRange(stage);
        bar.labelBox = QRectF(x, layout.plot.bottom(), slot, textHeight);
        bar.value = seconds(stage.time);
        // Placed on the bar's upper edge, which for a negative time is the baseline.
        bar.valueBox = QRectF(x, bar.bar.top() - textHeight, slot, textHeight);
        layout.bars.push_back(bar);
    }
    return layout;
}

StageBarChart::StageBarChart(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(200, 150);
    // Charts in one row share the width, while the height stays at that of sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StageBarChart::setStages(const QString& title, const std::vector<report::Stage>& stages)
{
    m_title = title;
    m_stages = stages;
    setAccessibleName(title);
    // New stages do not change the widget's size, so no resize event would recompute the layout;
    // it has to be done here before the repaint.
    relayout();
    update();
}

QSize StageBarChart::sizeHint() const
{
    return {280, 170};
}

void StageBarChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// The stored layout depends on the stages, the widget size and the font height. It is refreshed
// when stages are set and when the widget is resized.
void StageBarChart::relayout()
{
    m_layout = layoutStageBars(m_stages, QSizeF(size()), fontMetrics().height());
}

void StageBarChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    // The offset of 4 equals the margin in layoutStageBars, which reserves this line for the
    // title.
    painter.drawText(QRectF(0, 4, width(), fontMetrics().height()), Qt::AlignHCenter, m_title);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 255));
    for (const StageBar& bar : m_layout.bars)
        painter.drawRect(bar.bar);
    painter.setPen(Qt::black);
    // The baseline is drawn after the bars so that they do not cover it.
    if (!m_layout.bars.empty())
        painter.drawLine(QPointF(m_layout.plot.left(), m_layout.baseline),
                         QPointF(m_layout.plot.right(), m_layout.baseline));
    for (const StageBar& bar : m_layout.bars) {
        painter.drawText(bar.labelBox, Qt::AlignHCenter | Qt::AlignTop, bar.label);
        painter.drawText(bar.valueBox, Qt::AlignHCenter | Qt::AlignBottom, bar.value);
    }
}

IndicesWindow::IndicesWindow(QWidget* owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("IndicesWindow"));
    setWindowTitle(QStringLiteral("Показатели"));
    setWindowModality(Qt::NonModal);
    resize(1000, 720);

    auto* layout = new QVBoxLayout(this);
    m_heading = new QLabel(this);
    m_heading->setWordWrap(true);
    m_heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_heading);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // Keeps the scroll area itself out of the Tab order, so focus moves between the tables and the
    // buttons.
    scroll->setFocusPolicy(Qt::NoFocus);
    m_content = new QWidget(scroll);
    m_contentLayout = new QVBoxLayout(m_content);
    scroll->setWidget(m_content);
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_copy = new QPushButton(QStringLiteral("Копировать"), this);
    m_copy->setToolTip(QStringLiteral("Таблицы в буфер обмена, столбцы через табуляцию"));
    m_compare = new QPushButton(QStringLiteral("Сравнить…"), this);
    m_compare->setToolTip(QStringLiteral("Сравнить с другим файлом результатов"));
    m_close = new QPushButton(QStringLiteral("Закрыть"), this);
    buttons->addWidget(m_compare);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    // The text is assembled at the moment of the click, so it follows whatever file is shown then.
    connect(m_copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(clipboardText()); });
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    // Must come last: it uses the heading, both buttons and the content layout created above.
    showNoFile();
}

void IndicesWindow::showExamination(const QString& fileName, const QString& subjectLine,
                                    const report::Examination& examination)
{
    // Local to this call; what is displayed or copied later comes from m_tables and m_curves.
    const report::ExaminationIndices indices = report::examinationIndices(examination);
    const QString file = QStringLiteral("Файл результатов: ") + QFileInfo(fileName).fileName();
    // An empty subject line is left out together with its line break, so the heading does not
    // begin with a blank line.
    m_heading->setText(subjectLine.isEmpty() ? file : subjectLine + u'\n' + file);
    m_tables = indicesTables(indices);
    m_curves.clear();
    for (const report::TaskIndices& task : indices.tasks)
        if (const report::AttemptIndices* last = task.last())
            m_curves.emplace_back(QStringLiteral("Задание %1, попытка %2, с").arg(task.task).arg(last->attempt),
                                  last->stages);
    m_copy->setEnabled(true);
    m_compare->setEnabled(true);
    // Called after both members are filled, because the new widgets are created from them.
    rebuild();
}

// Empties the tables and curves before rebuilding, which leaves only the stretch in the content
// area. Copying and comparing are disabled, as there is nothing to act on.
void IndicesWindow::showNoFile()
{
    m_heading->setText(QStringLiteral("Файл результатов не загружен: показателей нет."));
    m_tables.clear();
    m_curves.clear();
    m_copy->setEnabled(false);
    m_compare->setEnabled(false);
    rebuild();
}

QString IndicesWindow::heading() const
{
    return m_heading->text();
}

QString IndicesWindow::clipboardText() const
{
    return tabSeparatedText(m_tables);
}

void IndicesWindow::rebuild()
{
    // The previous file's widgets go at once: the new ones take their place in the
    // focus chain.
    while (QLayoutItem* item = m_contentLayout->takeAt(0)) {
        // takeAt hands over the item but does not delete its widget, which is a child of m_content
        // and would stay visible there.
        if (QWidget* widget = item->widget())
            delete widget;
        else if (QLayout* inner = item->layout()) {
            // The row of bar charts is a nested layout. Deleting a layout does not delete the
            // widgets it arranges, so they are removed one by one first.
            while (QLayoutItem* innerItem = inner->takeAt(0)) {
                delete innerItem->widget();
                delete innerItem;
            }
        }
        // For a nested layout the item is the layout object itself, so this also frees the emptied
        // row.
        delete item;
    }
    // These pointers refer to charts deleted above and must be dropped before new ones are added.
    m_charts.clear();

    const auto addTitle = [this](const QString& title) {
        auto* label = new QLabel(title, m_content);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        m_contentLayout->addWidget(label);
    };
    for (std::size_t k = 0; k < m_tables.size(); ++k) {
        addTitle(m_tables[k].title);
        m_contentLayout->addWidget(tableWidget(m_tables[k], m_content));
        // The bar charts of the work curves go under their table.
        if (k == 2 && !m_curves.empty()) {
            auto* row = new QHBoxLayout();
            for (const auto& [title, stages] : m_curves) {
                auto* chart = new StageBarChart(m_content);
                chart->setStages(title, stages);
                row->addWidget(chart);
                m_charts.push_back(chart);
            }
            m_contentLayout->addLayout(row);
        }
    }
    if (!m_tables.empty()) {
        auto* rules = new QLabel(QString::fromStdString(report::indicesRulesNote()), m_content);
        rules->setWordWrap(true);
        m_contentLayout->addWidget(rules);
    }
    // Takes up the spare height at the end, so short content stays at the top instead of being
    // spread out.
    m_contentLayout->addStretch(1);
}

// Escape closes the window, which a plain QWidget would not do by itself; other keys keep their
// default handling.
void IndicesWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace vizode::app
