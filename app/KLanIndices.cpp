#include "KLan.h"

#include "IndicesWindow.h"

#include <QPushButton>

namespace vizode::app {

// Показатели: the indices of the loaded examination in a window of their own, beside
// the charts. The window is made on first use and then only shown again.
void TForm1::mmIndicesClick()
{
    if (!m_indicesWindow) {
        m_indicesWindow = new IndicesWindow(this);
        connect(m_indicesWindow->compareButton(), &QPushButton::clicked, this,
                [this] { runCommand([this] { compareClick(); }); });
        indicesFollowLoad(m_examinationLoaded);
    }
    m_indicesWindow->show();
    m_indicesWindow->raise();
    m_indicesWindow->activateWindow();
}

void TForm1::indicesFollowLoad(bool loaded)
{
    m_examinationLoaded = loaded;
    if (!m_indicesWindow)
        return;
    if (loaded)
        m_indicesWindow->showExamination(m_resultsFileName, SubjectLine(), m_examination);
    else
        m_indicesWindow->showNoFile();
}

} // namespace vizode::app
