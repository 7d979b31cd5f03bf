#pragma once
// The texts of the "Ver" menu's illustrated pages, apart from any drawing or window code.
#include <QString>
#include <vector>

namespace contenido_ver {

// One card: a one-line title, the key of its icon and one paragraph without line breaks.
struct Tarjeta
{
    QString titulo;
    QString icono;
    QString texto;
};

const std::vector<Tarjeta> &CONSEJOS_SISTEMA();
const std::vector<Tarjeta> &LINEAMIENTOS_SISTEMA();

} // namespace contenido_ver
