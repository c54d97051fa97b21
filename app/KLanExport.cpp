#include "KLan.h"

#include <stdexcept>

namespace vizode::app {

void TForm1::btSaveClick()
{
    throw std::runtime_error("Экспорт графиков ещё не подключён");
}

void TForm1::mmSaveChart3Click()
{
    throw std::runtime_error("Экспорт графиков ещё не подключён");
}

} // namespace vizode::app
