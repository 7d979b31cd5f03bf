#pragma once
// Pieces shared by the report generators: reading row fields and the list-report frame.
#include "reportes/reporte.h"

namespace reporte::kit {

inline constexpr int MARGEN = 30;

// The value of `clave`; raises when the row lacks it.
QVariant dato(const FilaReporte &fila, const QString &clave);
// Text of the field, or `vacio` when it is null or blank.
QString texto_o(const FilaReporte &fila, const QString &clave, const QString &vacio);
// The number of the field (null counts 0); raises when the row lacks it or it is not a number.
double numero(const FilaReporte &fila, const QString &clave);
// A record member read the same way (the balance dictionaries).
double numero_de_registro(const Registro &r, const char *clave);

struct Columna
{
    QString titulo;
    int ancho;
    bool derecha = false;
};

// The frame of a list report: header block, table, empty message and footer lines.
struct ListaReporte
{
    QString titulo;
    QString filtro;
    QList<Columna> columnas;
    QList<QStringList> celdas;   // one text per column and row
    QList<bool> con_banda;       // light red band behind the row (low stock)
    QString mensaje_vacio;
    QStringList pie;
    int asignacion_pie = 0;
    int alto_renglon = 26;
};
HojaReporte dibujar_lista(const QString &nombre_negocio, const ListaReporte &lista, int ancho_px,
                          const std::optional<QString> &logo_path);
// Steps 2 to 6 of every header: the business name, three centred lines and the rule.
void encabezado(HojaReporte &hoja, const QString &nombre_negocio, const QString &titulo,
                const QString &linea1, const QString &linea2);
QString generado_el();

} // namespace reporte::kit
