#include "qt_ui/shell/app_qt.h"

#include "qt_ui/shell/traduccion_qt.h"

#include "database/database.h"
#include "tienda/instancia.h"
#include "tienda/mantenimiento_bd.h"
#include "qt_ui/caja/turno_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/teclado_qt.h"
#include "qt_ui/shell/aplicacion_qt.h"
#include "qt_ui/shell/login_qt.h"
#include "qt_ui/shell/primer_arranque_qt.h"
#include "qt_ui/shell/sistema_qt.h"
#include "qt_ui/shell/ventana_principal_qt.h"
#include "qt_ui/red/terminal_qt.h"
#include "red/cliente_caja.h"
#include "nucleo/rutas.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <memory>

namespace app_qt {

namespace {

void avisar_que_ya_esta_abierto()
{
    showerror(
        QStringLiteral("El sistema ya está abierto"),
        QStringLiteral("El programa ya se está ejecutando: en esta computadora, o en otra si "
                       "la carpeta de la base de datos está compartida.\n\nCierra esa ventana "
                       "antes de abrir una nueva, para no perder información al guardar."));
}

int arrancar(QApplication &app, const QStringList &argumentos)
{
    if (es_modo_terminal(argumentos))
        return arrancar_como_terminal(app);

    const QString ruta = ruta_de_la_base(argumentos);
    if (!instancia::adquirir(ruta)) {
        avisar_que_ya_esta_abierto();
        return 1;
    }

    // Checked once here, not on every connection: a damaged file is never opened for work.
    if (QFileInfo::exists(ruta)) {
        if (const QString falla = mantenimiento::falla_de_integridad(ruta); !falla.isEmpty()) {
            showerror(QStringLiteral("Base de datos dañada"),
                      mantenimiento::aviso_de_archivo_danado(falla));
            return 1;
        }
    }

    Database db(ruta);
    cargar_apariencia(db);
    // The counter's search copy is read in the background while the login waits.
    db.preparar_busqueda();

    // The dialogs before the main window are windows of their own: closing one must not end the
    // event loop that has not even started.
    app.setQuitOnLastWindowClosed(false);
    if (!estrenar(db))
        return 0;

    Fila empleado;
    {
        // In the theme the shop chose, as every window after it.
        VentanaLogin login(db, nullptr, tema_oscuro_guardado(db));
        if (login.exec() != QDialog::Accepted || !login.empleado)
            return 0;
        empleado = *login.empleado;
    }
    if (!resolver_turno(db, empleado))
        return 0;

    // A later main window (after a user switch) may retire this one; the guard tells.
    QPointer<VentanaPrincipal> ventana = new VentanaPrincipal(db, empleado);
    ventana->showMaximized();
    ventana->iniciar_buscador_actualizaciones();
    ventana->encender_movil();
    ventana->avisar_del_respaldo_externo();
    app.setQuitOnLastWindowClosed(true);
    const int codigo = app.exec();
    // Every window goes before the database it uses.
    delete ventana.data();
    return codigo;
}

} // namespace

bool es_modo_terminal(const QStringList &argumentos)
{
    return argumentos.contains(QString(BANDERA_TERMINAL));
}

QString ruta_de_la_base(const QStringList &argumentos)
{
    for (const QString &a : argumentos)
        if (!a.startsWith(QLatin1Char('-')))
            return a;
    return rutas::DB_PATH();
}

bool estrenar(Database &db)
{
    if (!hace_falta_estrenar(db))
        return true;
    const auto [nombre, logo] = pedir_nombre_y_logo(
        nullptr, [](const QString &ruta_origen) { return guardar_logo(ruta_origen); });
    // The name and the logo can be set again later from the settings menu: a failure to store
    // them is said and the start goes on to the first administrator.
    intentar(nullptr, QStringLiteral("No se pudo guardar el nombre del negocio"), [&] {
        db.set_config(QStringLiteral("nombre_quelmora"), nombre);
        if (logo)
            db.set_config(QStringLiteral("logo_path"), *logo);
    });
    return crear_primer_admin(db);
}

bool resolver_turno(Database &db, const Fila &empleado, QWidget *padre)
{
    try {
        if (db.turno_abierto())
            return true; // reused whoever opened it
    } catch (...) {
        return true; // a failed query never blocks the start
    }
    // Without a shift nothing can be sold: cancelling the opening ends the start.
    return abrir_turno(padre, db, empleado.texto(QStringLiteral("usuario")));
}

int arrancar_como_terminal(QApplication &app)
{
    const QString carpeta = rutas::TERMINAL_DIR();
    QDir().mkpath(carpeta);
    if (!instancia::adquirir(QDir(carpeta).filePath(QString(BASE_DE_LA_TERMINAL)))) {
        showerror(QStringLiteral("La terminal ya está abierta"),
                  QStringLiteral("Esta terminal de caja ya se está ejecutando en esta "
                                 "computadora.\n\nCierra esa ventana antes de abrir una nueva: dos "
                                 "ventanas sobre la misma lista de ventas pendientes podrían "
                                 "entregar dos veces lo mismo."));
        return 1;
    }
    // No database, no login and no shift here: every sale falls into the shift open at the shop.
    auto terminal = std::make_shared<cliente_caja::Terminal>(carpeta);
    VentanaTerminal ventana(terminal);
    ventana.showMaximized();
    return app.exec();
}

int main(int argc, char **argv)
{
    std::unique_ptr<QApplication> propia;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app) {
        propia = std::make_unique<AplicacionVelostra>(argc, argv);
        app = propia.get();
    }
    // The shop's number and date forms: "1,234.50".
    const QLocale mexico(QLocale::Spanish, QLocale::Mexico);
    QLocale::setDefault(mexico);
    instalar_traducciones(*app, mexico);
    que_las_cantidades_se_reemplacen(app);
    que_enter_pulse_el_boton(app);

    const QStringList argumentos = app->arguments().mid(1);
    try {
        return arrancar(*app, argumentos);
    } catch (const std::exception &e) {
        // A database that cannot be opened, a screen that cannot be built: say it and end.
        showerror(
            QStringLiteral("No se pudo iniciar el sistema"),
            QStringLiteral("No se pudo iniciar el sistema: %1").arg(texto_del_error(e)));
        return 1;
    }
}

} // namespace app_qt
