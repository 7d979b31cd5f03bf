#pragma once
// Report drawing: the kit every report shares (fonts, header with the logo, money and date
// texts, cuts) and the list reports. Pure drawing: no database, no window, no state. Each
// generator takes the rows the calling screen already holds and returns a new sheet; a row that
// lacks a key the report reads, or holds text where a number is read, raises ErrorReporte.
#include "database/fila.h"
#include "nucleo/registro.h"
#include "reportes/hoja_reporte.h"

#include <QFont>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <stdexcept>

// A row of a report: database rows and records both become this.
using FilaReporte = QVariantMap;
using FilasReporte = QList<FilaReporte>;
FilasReporte filas_de(const Filas &filas);
FilasReporte filas_de(const QList<Registro> &registros);

class ErrorReporte : public std::runtime_error
{
public:
    explicit ErrorReporte(const QString &mensaje) : std::runtime_error(mensaje.toStdString()) {}
    QString mensaje() const { return QString::fromUtf8(what()); }
};

inline constexpr int ALTO_LOGO_REPORTE = 92;
inline constexpr int ANCHO_MAX_LOGO_REPORTE = 190;

namespace reporte {

// ---- Kit ------------------------------------------------------------------------------
// The report face at `tamano` pixels (Segoe UI where installed, else its installed substitute).
QFont _fuente(int tamano, bool negrita = false);
// Width of the text's ink box.
int _ancho(const QString &texto, const QFont &fuente);
// Draws the text so that its advance ends at `x_derecha` / is centred on `x_centro`.
void _texto_der(HojaReporte &hoja, const QString &texto, int x_derecha, int y, const QFont &fuente,
                const QColor &color = Qt::black);
void _texto_centro(HojaReporte &hoja, const QString &texto, int x_centro, int y,
                   const QFont &fuente, const QColor &color = Qt::black);
// Pastes the logo file scaled to `alto_px` high (at most 190 wide); the size pasted, or an
// empty size when there is no logo or it cannot be read. Never raises.
QSize pegar_logo_negocio(HojaReporte &hoja, const std::optional<QString> &logo_path, int x = 30,
                         int y = 22, int alto_px = ALTO_LOGO_REPORTE);
// "dd/mm/yyyy" from the first ten characters read as "yyyy-MM-dd"; "—" when they do not parse.
QString _fecha_corta(const QVariant &fecha);
// "$1,234.50"; a negative amount keeps its sign after the dollar sign: "$-12.00".
QString _dinero(double monto);
// A whole number without a decimal point, a fraction in its shortest form ("3", "47.5").
QString _numero_simple(double valor);
// The text cut to `limite` characters (code points, not UTF-16 units): the first `limite` − 3
// followed by "..." when longer.
QString _cortar(const QString &texto, int limite);
// Number of characters as the cuts count them.
int _caracteres(const QString &texto);

// ---- List reports -----------------------------------------------------------------------
HojaReporte generar_inventario_imagen(const QString &nombre_negocio, const QString &filtro_texto,
                                      const FilasReporte &productos, int ancho_px = 1150,
                                      const std::optional<QString> &logo_path = std::nullopt,
                                      bool con_caducidad = false);
HojaReporte generar_auditoria_imagen(const QString &nombre_negocio, const QString &filtro_texto,
                                     const FilasReporte &registros,
                                     const QMap<QString, QString> &etiquetas_acciones,
                                     int ancho_px = 1150,
                                     const std::optional<QString> &logo_path = std::nullopt);
HojaReporte generar_compras_imagen(const QString &nombre_negocio, const QString &filtro_texto,
                                   const FilasReporte &compras, int ancho_px = 1150,
                                   const std::optional<QString> &logo_path = std::nullopt);
HojaReporte generar_pagos_servicio_imagen(const QString &nombre_negocio,
                                          const QString &filtro_texto, const FilasReporte &pagos,
                                          int ancho_px = 1150,
                                          const std::optional<QString> &logo_path = std::nullopt);
HojaReporte generar_historial_abonos_imagen(const QString &nombre_negocio,
                                            const QString &filtro_texto, const FilasReporte &pagos,
                                            int ancho_px = 1150,
                                            const std::optional<QString> &logo_path = std::nullopt,
                                            std::optional<double> debe_hoy = std::nullopt);
HojaReporte generar_historial_ventas_imagen(const QString &nombre_negocio,
                                            const QString &filtro_texto, const FilasReporte &ventas,
                                            int ancho_px = 1150,
                                            const std::optional<QString> &logo_path = std::nullopt);
HojaReporte generar_recargas_imagen(const QString &nombre_negocio, const QString &filtro_texto,
                                    const FilasReporte &recargas, int ancho_px = 1150,
                                    const std::optional<QString> &logo_path = std::nullopt);
HojaReporte generar_lista_compra_imagen(const QString &nombre_negocio, const FilaReporte &lista,
                                        const FilasReporte &detalle, int ancho_px = 1000,
                                        const std::optional<QString> &logo_path = std::nullopt);

// ---- Balance report ---------------------------------------------------------------------
inline constexpr int ALTO_GRAFICA = 210;
inline constexpr int ANCHO_MAX_BARRA = 46;
inline constexpr int AIRE_ROTULO = 8;
inline constexpr int ANCHO_MINIMO_GRAFICA = 300;
inline constexpr int MAX_BARRAS = 31;
inline constexpr int ALTO_AVISO_SIN_VENTAS = 52;

// One bar of the chart: a day or a run of days, named by its first day.
struct BarraGrafica
{
    QString dia;
    double ingresos = 0, costos = 0, ganancia = 0, num_ventas = 0;
};
struct SerieAgrupada
{
    QList<BarraGrafica> barras;
    QString unidad; // "día", "semana", "mes" or "año"
};
// Days up to 31, weeks up to 217 entries, then months of 30 days; when `max_barras` is given
// and the groups would still be more, the runs widen to years (and to several years) until
// they fit.
SerieAgrupada _agrupar_serie(const QList<Registro> &serie, int max_barras = 0);
QString _rotulo_dia(const QString &dia, const QString &unidad);
QString _monto_corto(double valor);
bool hay_algo_que_graficar(const QList<Registro> &serie);
struct SitioGrafica
{
    std::optional<int> x;
    int alto = 0;
};
SitioGrafica sitio_para_la_grafica(const QStringList &lineas_resumen, const QFont &fuente,
                                   int x_izq, int x_der, const std::optional<QList<Registro>> &serie);
int dibujar_grafica_ganancias(HojaReporte &hoja, const QList<Registro> &serie, int x, int y,
                              int ancho, int alto, const QFont &fuente, const QFont &fuente_titulo);
// The figure lines of the balance, in the order they are printed.
QStringList lineas_del_resumen(const Registro &resumen);

HojaReporte generar_reporte_imagen(const QString &nombre_negocio, const QString &periodo_texto,
                                   const Registro &resumen, const FilasReporte &top_vendidos,
                                   const FilasReporte &stock_bajo,
                                   const FilasReporte &menos_vendidos = {},
                                   const FilasReporte &faltantes_caja = {}, int ancho_px = 850,
                                   const std::optional<QString> &logo_path = std::nullopt,
                                   const std::optional<QList<Registro>> &ganancia_diaria = std::nullopt);

} // namespace reporte
