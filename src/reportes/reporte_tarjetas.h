#pragma once
// The illustrated cards of the "Ver" menu: word wrapping by measured width, justified lines,
// the thirteen card icons and the card drawing itself.
#include "reportes/hoja_reporte.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class QPainter;

namespace reporte {

// Lines of words: a word joins the line while the line, joined by single spaces, measures at most
// `ancho_max_px` by advance width; a word wider than that stands alone on its line.
QList<QStringList> _partir_lineas(const QString &texto, const QFont &fuente, int ancho_max_px);
// Every line but the last (and any single-word line) spread across `ancho_max_px`; returns the y
// below the last line.
int _dibujar_lineas_justificadas(HojaReporte &hoja, const QList<QStringList> &lineas,
                                 const QFont &fuente, int x_izq, int ancho_max_px, int y,
                                 int alto_linea, const QColor &fill = Qt::black);

using DibujoIcono = std::function<void(QPainter &, int cx, int cy, int r, const QColor &color)>;
const std::map<QString, DibujoIcono> &ICONOS_CONSEJOS();

HojaReporte generar_consejo_imagen(const QString &nombre_quelmora, int numero, int total,
                                   const QString &titulo, const QString &texto,
                                   const QString &icono_clave, int ancho_px = 640,
                                   const QString &categoria = QStringLiteral("Consejos del sistema"),
                                   const QString &etiqueta = QStringLiteral("Consejo"));

// A box with a coloured bar on its left, a title and the body lines justified inside it; the body
// must have been split at (x_der − x_izq) − 48. Returns the y below the box.
int _dibujar_caja_destacada(HojaReporte &hoja, int x_izq, int x_der, int y, const QString &titulo,
                            const QList<QStringList> &lineas_cuerpo, const QFont &f_titulo,
                            const QFont &f_texto, const QColor &color_barra,
                            const QColor &color_fondo, int alto_linea = 20);
// The maker's wordmark centred on `x_centro`: what follows the first hyphen in the accent colour,
// with a row of dots beneath.
void _dibujar_logo_quorvel(HojaReporte &hoja, int x_centro, int y, const QString &texto,
                           const QFont &f_marca, const QColor &color_principal = Qt::white,
                           const QColor &color_acento = QColor("#90caf9"));
HojaReporte generar_nosotros_imagen(const QString &marca, const QString &subtitulo_marca,
                                    const QString &nombre_quelmora, const QStringList &parrafos,
                                    const QString &mision_titulo, const QString &mision_texto,
                                    const QString &cierre, int ancho_px = 900);

} // namespace reporte
