// Shows the main window on the sample shop, for a screenshot under Xvfb:
//   muestra_ventana admin|cajero claro|oscuro
//                   [plegado|alertas|notas|promociones|turno|apariencia|borrar|negocio|atajos|
//                    pregunta|pagina:<screen id>]
// The shop has the sample catalogue, a customer who owes, two notes, promotions running today,
// low stock, products about to expire and an open shift. The window fills the screen; with a
// third argument the rail is folded or one of the top-bar or settings dialogs (or the import's
// yes/no question) opens over the window, or the page of that screen id shows.
#include "database/database.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/shell/avisos_qt.h"
#include "qt_ui/shell/configuracion_qt.h"
#include "qt_ui/shell/dialogo_apariencia_qt.h"
#include "qt_ui/shell/dialogo_borrar_historial_qt.h"
#include "qt_ui/shell/dialogo_info_negocio_qt.h"
#include "qt_ui/shell/sistema_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/shell/ventana_principal_qt.h"

#include <QApplication>
#include <QDate>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Fills the tables that the window and its dialogs read. The employee "dueña" is created by main
// before this call, and the shift is opened in that name at the end.
void llenar(Database &db)
{
    db.cargar_bd_ejemplo();
    db.set_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Papelería La Pluma Dorada"));
    db.set_notas_personalizadas({QStringLiteral("Surtir el pedido del proveedor el viernes"),
                                 QStringLiteral("No aceptar cheques esta semana"), QString()});
    // Qt counts Monday as 1 and Sunday as 7; less one, the days run from 0 to 6. The promotion
    // gets today and the day four later, wrapped by the modulo: on a Friday, 4 and (4 + 4) % 7 =
    // 1, Tuesday.
    const int hoy = QDate::currentDate().dayOfWeek() - 1;
    db.agregar_promocion_dia(15, std::nullopt, QStringLiteral("TODOS"), QString(), QString(),
                             QList<int>{hoy, (hoy + 4) % 7});
    db.agregar_promocion_dia(std::nullopt, std::nullopt, QStringLiteral("CATEGORIA"),
                             QStringLiteral("Escritura"), QString(), std::nullopt, std::nullopt,
                             std::nullopt, QStringLiteral("2X1"));
    db.configurar_caducidades(true, 7);
    const Filas variantes = db.buscar_variantes();
    // The offsets are -1, 2 and 5 days: one article dated yesterday and two that fall within the 7
    // days configured above. With fewer than three variants, only those present get a date.
    for (int i = 0; i < variantes.size() && i < 3; ++i)
        db.poner_caducidad(variantes[i].entero(QStringLiteral("id")),
                           QDate::currentDate().addDays(i * 3 - 1).toString(Qt::ISODate));
    const Filas clientes = db.listar_clientes();
    if (!clientes.isEmpty())
        db.registrar_deuda_inicial(clientes.first().entero(QStringLiteral("id")), 350.0, QString(),
                                   QStringLiteral("Cuaderno de fiado"));
    db.abrir_turno(QStringLiteral("dueña"), 500.0);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    que_las_cantidades_se_reemplacen(&app);
    const QStringList args = app.arguments();
    // Anything other than "cajero" counts as the administrator, a missing argument included.
    const bool es_admin = args.value(1, QStringLiteral("admin")) != QLatin1String("cajero");
    const bool oscuro = args.value(2) == QLatin1String("oscuro");
    // Empty when there is no third argument; then no branch of the timer matches and the window
    // shows alone.
    const QString extra = args.value(3);

    // Declared before the database so that the folder is removed only after the database has been
    // destroyed.
    QTemporaryDir dir;
    Database db(dir.filePath(QStringLiteral("muestra.db")));
    // Both employees are created whichever role is shown, because the sample shift belongs to
    // "dueña" even when the cashier's window is the one on screen.
    const qint64 id_admin = db.crear_empleado(QStringLiteral("dueña"), QStringLiteral("clave1"),
                                              QStringLiteral("Rosa Elena Marín Torres"), true);
    const qint64 id_cajero = db.crear_empleado(QStringLiteral("caja1"), QStringLiteral("clave2"),
                                               QStringLiteral("Pedro Ruiz Soto"), false);
    llenar(db);
    // Written on each run, as true or false, and before the window is built, so the setting is
    // already stored when the constructor runs.
    guardar_menu_plegado(db, extra == QLatin1String("plegado"));
    cargar_apariencia(db);

    const Fila empleado = *db.obtener_empleado(es_admin ? id_admin : id_cajero);
    VentanaPrincipal ventana(db, empleado, oscuro);
    // Points the window's backup folder inside the temporary directory, so what is written there
    // goes away with it. The "borrar" dialog below receives the same path.
    ventana.carpeta_respaldos = dir.filePath(QStringLiteral("respaldos"));
    // Xvfb has no window manager to maximise it: fill the usable area instead.
    if (const auto area = area_disponible(&ventana))
        ventana.setGeometry(*area);
    ventana.show();

    // Waits until the event loop is running and the window has been shown, so that a dialog opens
    // over it. The locals captured by reference last until app.exec() returns.
    QTimer::singleShot(200, &ventana, [&] {
        if (extra == QLatin1String("alertas"))
            ventana._alertas();
        else if (extra == QLatin1String("notas"))
            ventana._notas();
        else if (extra == QLatin1String("promociones"))
            ventana._promociones();
        else if (extra == QLatin1String("turno")) {
            DialogoTurnoAbierto pregunta(&ventana);
            // The answer is dropped: the question is only shown and nothing is done with the shift
            // afterwards.
            pregunta.exec();
        } else if (extra == QLatin1String("apariencia")) {
            DialogoApariencia d(&ventana, db);
            d.exec();
        } else if (extra == QLatin1String("borrar")) {
            DialogoBorrarHistorial d(&ventana, db, ventana.empleado_getter(),
                                     dir.filePath(QStringLiteral("respaldos")));
            d.exec();
        } else if (extra == QLatin1String("negocio")) {
            DialogoInfoNegocio d(&ventana, db);
            d.exec();
        } else if (extra == QLatin1String("atajos")) {
            DialogoAtajos d(&ventana, db, configuracion_qt::destinos_de_atajos(ventana));
            d.exec();
        } else if (extra == QLatin1String("pregunta")) {
            // The reply is ignored, so answering yes imports nothing.
            askyesno(QStringLiteral("Confirmar importación"),
                     QStringLiteral("Se va a reemplazar TODA la información del sistema por la "
                                    "del archivo elegido.\n\nLo que haya ahora se pierde. "
                                    "¿Continuar?"),
                     &ventana);
        } else if (extra.startsWith(QLatin1String("pagina:"))) {
            // Cuts the seven characters of "pagina:" and passes on the rest: "pagina:caja" shows
            // the screen "caja".
            ventana.mostrar(extra.mid(7));
        }
    });
    return app.exec();
}
