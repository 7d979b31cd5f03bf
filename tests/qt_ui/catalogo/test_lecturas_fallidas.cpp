// A list that cannot be read says so where its rows or its figures would be: the catalogue's
// screens and dialogs never show a failed read as an empty list or a zero.
#include "comun/tabla_ilegible.h"
#include "qt_ui/catalogo/comun_catalogo_ui.h"
#include "qt_ui/catalogo/compras_qt.h"
#include "qt_ui/catalogo/elegir_paquete_qt.h"
#include "qt_ui/catalogo/listas_compra_qt.h"
#include "qt_ui/catalogo/promociones_qt.h"
#include "qt_ui/catalogo/proveedores_qt.h"

#include <QLabel>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// What the window says of a failed read, when it says it in sight.
QString lectura_fallida_en(QWidget *ventana)
{
    // Goes through the labels at any depth and returns the first match, or an empty string when
    // there is none. isVisibleTo() leaves out a label that is hidden inside the window, so a
    // message that was written but never revealed does not count.
    for (QLabel *l : ventana->findChildren<QLabel *>())
        if (l->isVisibleTo(ventana) && l->text().startsWith(QStringLiteral("No se pudo leer")))
            return l->text();
    return QString();
}

// One window to try: nombre labels the trace, tabla is the table taken away, and abrir builds a
// new window that the caller has to delete.
struct Lectura
{
    const char *nombre;
    const char *tabla;
    std::function<QWidget *()> abrir;
    // What the window shows once the table is back, to tell the failure from "nothing there".
    std::function<bool(QWidget *)> leyo;
};

} // namespace

class LecturasFallidas : public ConCatalogoUi
{
};

TEST_F(LecturasFallidas, UnaTablaIlegibleSeDiceEnLaVentanaNoComoVacia)
{
    // From here on each list gets exactly one row, because the checks after recovery look for one.
    // A second row in any of them would break its case.
    const qint64 proveedor = db->agregar_proveedor(QStringLiteral("Distribuidora Sur"));
    const qint64 lapiz = articulo(QStringLiteral("Lápiz HB"), 40);
    // Serves two cases: the general purchase history and the history of this supplier.
    db->registrar_compra(proveedor,
                         {Registro{{"variante_id", lapiz},
                                   {"producto_id", producto_de(lapiz)},
                                   {"nombre", "Lápiz HB"},
                                   {"cantidad", 12.0},
                                   {"costo_unitario", 3.0},
                                   {"subtotal", 36.0},
                                   {"unidad", "pieza"}}},
                         QStringLiteral("admin"), QString());
    db->agregar_promocion_dia(10, std::nullopt, QStringLiteral("TODOS"), QString(), QString());
    db->agregar_paquete(QStringLiteral("Kit escolar"), {{lapiz, 2.0}}, QString(), QVariant(),
                        QString());
    db->guardar_lista_compra(QStringLiteral("Pedido del lunes"),
                             {Registro{{"variante_id", lapiz},
                                       {"nombre_producto", "Lápiz HB"},
                                       {"variante_desc", nullptr},
                                       {"cantidad", 24.0},
                                       {"costo_estimado", 3.0}}});
    Database &d = *db;
    // Each leyo casts, unchecked, to the type its own abrir creates, so the two must be changed
    // together. Most count rows; the supplier's history is recognised by its summary sentence
    // instead.
    const QList<Lectura> casos{
        {"proveedores", "proveedores", [&d] { return PantallaTabla::crear<TabProveedores>(d); },
         [](QWidget *w) { return static_cast<TabProveedores *>(w)->modelo->rowCount() == 1; }},
        {"historial de compras", "compras", [&d] { return new TabCompras(d); },
         [](QWidget *w) { return static_cast<TabCompras *>(w)->historial->rowCount() == 1; }},
        {"promociones", "promociones", [&d] { return new TabPromociones(d); },
         [](QWidget *w) { return static_cast<TabPromociones *>(w)->modelo->rowCount() == 1; }},
        {"historial de un proveedor", "compras",
         [&d, proveedor] {
             // The supplier is read while "compras" is the unreadable table. Its own table still
             // answers, so there is a row to dereference.
             return new DialogoHistorialProveedor(nullptr, d, *d.obtener_proveedor(proveedor));
         },
         [](QWidget *w) {
             return static_cast<DialogoHistorialProveedor *>(w)->resumen->text().startsWith(
                 QStringLiteral("1 compra(s)"));
         }},
        {"listas de compra", "listas_compra", [&d] { return new DialogoListasCompra(nullptr, d); },
         [](QWidget *w) { return static_cast<DialogoListasCompra *>(w)->modelo->rowCount() == 1; }},
        {"paquetes para vender", "paquetes", [&d] { return new DialogoElegirPaquete(nullptr, d); },
         [](QWidget *w) {
             return static_cast<DialogoElegirPaquete *>(w)->modelo_paquetes->rowCount() == 1;
         }},
    };
    for (const Lectura &c : casos) {
        SCOPED_TRACE(c.nombre);
        {
            // In place before the window is built, so that its first read already fails. Being
            // declared first, it also outlives the window, and the table comes back when the block
            // ends.
            TablaIlegible fuera(db->db_name, QString::fromLatin1(c.tabla));
            std::unique_ptr<QWidget> ventana(c.abrir());
            ventana->show();
            EXPECT_FALSE(lectura_fallida_en(ventana.get()).isEmpty());
        }
        // A new window and not the failed one shown again: what is tested is a normal opening once
        // the table can be read.
        std::unique_ptr<QWidget> ventana(c.abrir());
        ventana->show();
        // Both halves are needed. A window that always showed the message would pass the first
        // block, and one that never loaded its rows would pass this line.
        EXPECT_EQ(lectura_fallida_en(ventana.get()), QString());
        EXPECT_TRUE(c.leyo(ventana.get()));
    }
}
