/*
 * Draws the sheets for the inventory, the purchases and a shopping list, and opens them in the
 * preview. Each hoja_de_… function joins the business name, the logo and the converted rows and
 * returns the sheet, letting exceptions out to its caller. Each imprimir_… function passes its
 * counterpart as a lambda to mostrar, which turns an exception raised while drawing into an error
 * dialog. The lambdas capture by reference, which holds because mostrar runs them before it
 * returns.
 */
#include "qt_ui/catalogo/impresion_catalogo_qt.h"

#include "nucleo/errores.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/reportes/reporte_salida_qt.h"
#include "reportes/reporte.h"

#include <functional>

namespace {

// Draws, then shows under the suggested name `prefijo` + "_" + the time + ".pdf".
void mostrar(QWidget *padre, Database &db, const QString &prefijo,
             const std::function<HojaReporte()> &dibujar)
{
    HojaReporte hoja;
    try {
        hoja = dibujar();
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo armar el reporte"), texto_del_error(e),
                  padre);
        return;
    }
    // Stands outside the try, so only a failure to draw gets the message above; an exception from
    // the preview goes on to the caller. The prefix "compras" gives "compras_", the time stamp,
    // then ".pdf".
    mostrar_reporte(padre, db, hoja,
                    prefijo + QStringLiteral("_") + sello_de_tiempo() + QStringLiteral(".pdf"));
}

} // namespace

HojaReporte hoja_de_inventario(Database &db, const QString &subtitulo, const Filas &filas,
                               bool con_caducidad)
{
    return reporte::generar_inventario_imagen(nombre_negocio(db), subtitulo, filas_de(filas), 1150,
                                              logo_del_reporte(db), con_caducidad);
}

HojaReporte hoja_de_compras(Database &db, const QString &filtro, const Filas &filas)
{
    return reporte::generar_compras_imagen(nombre_negocio(db), filtro, filas_de(filas), 1150,
                                           logo_del_reporte(db));
}

HojaReporte hoja_de_lista_compra(Database &db, const Fila &lista, const Filas &items)
{
    return reporte::generar_lista_compra_imagen(nombre_negocio(db), lista.a_mapa(), filas_de(items),
                                                1000, logo_del_reporte(db));
}

void imprimir_inventario(QWidget *padre, Database &db, const QString &subtitulo, const Filas &filas,
                         bool con_caducidad)
{
    mostrar(padre, db, QStringLiteral("inventario"),
            [&] { return hoja_de_inventario(db, subtitulo, filas, con_caducidad); });
}

void imprimir_compras(QWidget *padre, Database &db, const QString &filtro, const Filas &filas)
{
    mostrar(padre, db, QStringLiteral("compras"),
            [&] { return hoja_de_compras(db, filtro, filas); });
}

void imprimir_lista_compra(QWidget *padre, Database &db, const Fila &lista, const Filas &items)
{
    mostrar(padre, db, QStringLiteral("lista_compra"),
            [&] { return hoja_de_lista_compra(db, lista, items); });
}
