// Shows the counter on the sample shop, for screenshots under Xvfb:
//   muestra_caja [carrito|efectivo|credito|abrir|cerrar|devolucion|servicios|paquetes]
// The cart holds eight lines, among them a weighed article and a package at its special price;
// the shift has sales in cash and on card so that its count shows a difference.
#include "caja/caja_comun.h"
#include "caja/carrito.h"
#include "database/database.h"
#include "qt_ui/caja/caja_qt.h"
#include "qt_ui/caja/devolucion_qt.h"
#include "qt_ui/caja/finalizar_venta_qt.h"
#include "qt_ui/caja/turno_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/shell/ventana_principal_qt.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

// Sets up the shop, the window and the cart before the event loop starts, then leaves the dialog
// of the chosen scene to a timer inside the loop. A scene word that no branch of the timer knows,
// "carrito" included, opens nothing, so the shot is the counter itself.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    que_las_cantidades_se_reemplacen(&app);
    const QString escena = app.arguments().value(1, QStringLiteral("carrito"));

    // Declared before the database so that it is destroyed after it: the folder is removed only
    // once nothing uses the file inside.
    QTemporaryDir dir;
    Database db(dir.filePath(QStringLiteral("muestra.db")));
    const qint64 id = db.crear_empleado(QStringLiteral("dueña"), QStringLiteral("clave1"),
                                        QStringLiteral("Rosa Elena Marín Torres"), true);
    db.cargar_bd_ejemplo();
    db.set_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Papelería La Pluma Dorada"));
    db.set_config(QStringLiteral("sucursal_quelmora"), QStringLiteral("Centro"));
    db.set_config(QStringLiteral("direccion_quelmora"), QStringLiteral("Av. Juárez 104"));
    db.set_config(QStringLiteral("localidad_quelmora"), QStringLiteral("Toluca"));
    db.set_config(QStringLiteral("telefono_quelmora"), QStringLiteral("722 555 0101"));
    // A single variant with a fractional stock of 12.5, which fits an article registered by
    // "kilo".
    Registro kilo = Registro::object();
    kilo["stock"] = 12.5;
    kilo["stock_minimo"] = 1.0;
    db.agregar_producto_con_variantes(QStringLiteral("Estambre acrílico"), QString(),
                                      QStringLiteral("Arte y manualidades"), 60.0, 96.0, QString(),
                                      {kilo}, QString(), std::nullopt, QString(), QString(),
                                      QStringLiteral("kilo"));
    // The shift has to be open before the scenes run: "cerrar" dereferences the open shift without
    // asking whether there is one.
    db.abrir_turno(QStringLiteral("dueña"), 500.0);
    cargar_apariencia(db);

    // Dereferenced directly because the employee was created a few lines above under this same id.
    const Fila empleado = *db.obtener_empleado(id);
    VentanaPrincipal ventana(db, empleado, false);
    ventana.carpeta_respaldos = dir.filePath(QStringLiteral("respaldos"));
    if (const auto area = area_disponible(&ventana))
        ventana.setGeometry(*area);
    ventana.show();
    auto *caja = dynamic_cast<TabVentas *>(ventana.caja());

    // Eight lines: six articles of the catalogue, the weighed one and a package.
    Carrito carrito;
    const Filas variantes = db.buscar_variantes();
    // Looks at rows 0, 3, 6 and so on, passes over those with a stock of 2 or less, and stops when
    // this local cart holds five lines or the rows run out.
    for (int i = 0; i < variantes.size() && carrito.size() < 5; i += 3)
        if (variantes[i].numero(QStringLiteral("stock")) > 2)
            caja_comun::sumar_variante(carrito, variantes[i], 1 + i % 3);
    // Replaced before the search below is entered: a call to it answers 1.375 at once, so no
    // question can hold up the setup while the event loop is not yet running.
    caja->pedir_cantidad = [](QWidget *, const QString &, const QString &,
                              std::optional<double>) -> std::optional<double> { return 1.375; };
    caja->busqueda->setText(QStringLiteral("estambre"));
    caja->enter_en_busqueda();
    // The local cart serves only as a list of picks. Each variant is read again by its id and goes
    // in through the page's own method, so the page keeps its own cart.
    for (const Registro &r : carrito)
        caja->agregar_variante(*db.obtener_variante(entero_de(r, "variante_id")));
    const Filas paquetes = db.listar_paquetes();
    if (!paquetes.isEmpty())
        caja->agregar_paquete(paquetes.first());
    // Written last, since the search box was needed above for the weighed article; this text is
    // what remains in it for the shot.
    caja->busqueda->setText(QStringLiteral("cuaderno"));

    // A sale on card and one in cash, so the count has something to show.
    db.registrar_venta({renglon_del_carrito(variantes[1], 1)}, QStringLiteral("Tarjeta"),
                       CLIENTE_MOSTRADOR, std::nullopt, QStringLiteral("dueña"));
    // The id is kept because the "devolucion" scene types it as the ticket to look for.
    const qint64 en_efectivo =
        db.registrar_venta({renglon_del_carrito(variantes[2], 2)}, QStringLiteral("Efectivo"),
                           CLIENTE_MOSTRADOR, 500.0, QStringLiteral("dueña"));

    // The lambda captures locals by reference, which holds because main stays inside app.exec()
    // while it runs. Each dialog's exec() then runs a loop of its own within this call.
    QTimer::singleShot(300, &ventana, [&] {
        if (escena == QLatin1String("efectivo") || escena == QLatin1String("credito")) {
            DialogoFinalizarVenta d(caja, db, caja->carrito(), [] { return QStringLiteral("dueña"); });
            if (escena == QLatin1String("credito")) {
                d.caja_metodo->setCurrentText(QStringLiteral("Abonos"));
                d.caja_cliente->setEditText(db.listar_clientes().first().texto(QStringLiteral("nombre")));
                d.monto->poner_valor(200.0);
            } else {
                d.monto->poner_valor(1000.0);
            }
            d.exec();
        } else if (escena == QLatin1String("abrir")) {
            DialogoAbrirTurno d(&ventana, &db);
            d.monto->poner_valor(1500.0);
            d.exec();
        } else if (escena == QLatin1String("cerrar")) {
            DialogoCerrarTurno d(&ventana, db, *db.turno_abierto());
            // Counts 37.5 less than the dialog expects: with 1000 expected, 962.50 would be
            // entered.
            d.contado->poner_valor(d.esperado - 37.5);
            d.exec();
        } else if (escena == QLatin1String("devolucion")) {
            DialogoDevolucion d(caja, db);
            d.ticket->setText(QString::number(en_efectivo));
            d.buscar();
            d.exec();
        } else if (escena == QLatin1String("servicios") || escena == QLatin1String("paquetes")) {
            // The scene word doubles as the screen id, so both scenes share one call.
            ventana.mostrar(escena);
        }
    });
    return app.exec();
}
