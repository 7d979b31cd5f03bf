#pragma once
// The compatibility page: the minimum and recommended requirements of the system, and this very
// computer measured against them (operating system, memory, free disk, screen), scored out of 100
// with a verdict. The measurements come from probes so the scoring can be checked anywhere.

#include "reportes/hoja_reporte.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace compatibilidad {

struct Parte
{
    QString etiqueta;
    QString detectado;
    int puntos = 0;
    int maximo = 0;
};

struct Diagnostico
{
    int puntaje = 0;
    QString veredicto;
    QList<Parte> partes; // system, memory, disk, screen
};

// What the diagnosis asks of the computer; each gives nothing when it cannot be measured.
struct Sondas
{
    // The name of the running system ("Debian GNU/Linux 12 (bookworm), 64 bits").
    std::function<std::optional<QString>()> sistema;
    std::function<std::optional<double>()> ram_gb;
    std::function<std::optional<double>()> disco_libre_gb;
};

// The probes of this computer: the system's name, its total memory and the free space of the
// volume holding `carpeta`.
Sondas sondas_del_equipo(const QString &carpeta);
std::optional<double> _ram_total_gb();

QString veredicto_de(int puntaje);
Diagnostico diagnosticar(const Sondas &sondas, int ancho, int alto, int escala);

// Green when full marks, red at zero, amber in between; and the box backgrounds of each.
QString _color_por_puntaje(int pts, int pts_max);
extern const QMap<QString, QString> _FONDO_POR_COLOR;

// The words of `texto` in lines no wider than `ancho` pixels in `fuente`; a word wider than the
// line stands on its own line.
QStringList _partir_lineas(const QString &texto, const QFont &fuente, int ancho);

HojaReporte generar_compatibilidad_imagen(const QString &nombre_quelmora, int ancho_px = 900,
                                          const std::optional<Diagnostico> &diagnostico = {});

} // namespace compatibilidad
