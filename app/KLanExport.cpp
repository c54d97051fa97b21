#include "KLan.h"

#include "ChartExport.h"

namespace vizode::app {

// Save > Chart [1-2]: the two charts of tasks 1 and 2 stand at fixed places of the
// client area, so a fixed rectangle from its origin covers both.
void TForm1::btSaveClick()
{
    showChartsInView();
    exporting::runChartExport(exporting::ChartPicture::Charts12,
                              {this, *m_dialogs, m_saveDialog, m_exeDir, FileStem(), m_gifWork},
                              [this] { return exporting::charts12CaptureRect(*m_client); });
}

// Save > Chart [3]: the chart of task 3 by its own client area.
void TForm1::mmSaveChart3Click()
{
    showChartsInView();
    exporting::runChartExport(exporting::ChartPicture::Chart3,
                              {this, *m_dialogs, m_saveDialog, m_exeDir, FileStem(), m_gifWork},
                              [this] { return exporting::chart3CaptureRect(*ChartSH3); });
}

} // namespace vizode::app
