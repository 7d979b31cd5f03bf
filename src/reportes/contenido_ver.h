#pragma once
// The texts of the "Ver" menu's illustrated pages, apart from any drawing or window code.
#include <QString>
#include <QStringList>
#include <vector>

namespace contenido_ver {

// One card: a one-line title, the key of its icon and one paragraph without line breaks.
struct Tarjeta
{
    QString titulo;
    QString icono;
    QString texto;
};

// The about page.
struct Nosotros
{
    QString marca;
    QString subtitulo_marca;
    QStringList parrafos;
    QString mision_titulo;
    QString mision_texto;
    QString cierre;
};

const Nosotros &NOSOTROS();
const std::vector<Tarjeta> &CONSEJOS_SISTEMA();
const std::vector<Tarjeta> &LINEAMIENTOS_SISTEMA();

} // namespace contenido_ver
