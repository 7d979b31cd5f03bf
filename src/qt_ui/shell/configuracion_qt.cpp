/*
 * Fills the main window's menu bar and runs what each entry opens. The short armar_menu() takes
 * the administrator flag, the user name and the database from the window and hands them to the
 * long one, which creates the menus; nearly every entry goes through entrada(), so a failure
 * inside its dialog ends in a message. Dialogs live only while they are open, and where a saved
 * change affects the window, the entry then calls the matching update: refreshing the screens,
 * repainting, or rereading settings. A database import is the exception: it stops servers and
 * timers first and closes the window afterwards.
 */
#include "qt_ui/shell/configuracion_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"

#include "database/database.h"
#include "qt_ui/caja/bascula_qt.h"
#include "qt_ui/caja/dialogo_cobros_terminal_qt.h"
#include "qt_ui/caja/dialogo_config_ticket_qt.h"
#include "qt_ui/caja/dialogo_impresoras_qt.h"
#include "qt_ui/caja/dialogo_terminal_qt.h"
#include "qt_ui/catalogo/caducidades_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/pantalla_tabla_qt.h"
#include "qt_ui/red/terminales_qt.h"
#include "qt_ui/reportes/ajustes_servicios_qt.h"
#include "qt_ui/reportes/reporte_salida_qt.h"
#include "qt_ui/reportes/ver_qt.h"
#include "red/servidores_lan.h"
#include "qt_ui/shell/dialogo_apariencia_qt.h"
#include "qt_ui/shell/dialogo_borrar_historial_qt.h"
#include "qt_ui/shell/dialogo_color_sistema_qt.h"
#include "qt_ui/shell/dialogo_depurar_qt.h"
#include "qt_ui/shell/dialogo_info_negocio_qt.h"
#include "qt_ui/shell/dialogo_permisos_cajero_qt.h"
#include "qt_ui/shell/mantenimiento_qt.h"
#include "qt_ui/shell/sistema_qt.h"
#include "qt_ui/shell/ventana_principal_qt.h"

#include <QAction>
#include <QApplication>
#include <memory>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>

namespace configuracion_qt {

namespace {

// `al_elegir` is kept inside the connection, whose context is `menu`, so it lives until the menu
// is destroyed. Whatever it captures must live at least as long.
QAction *entrada(QMenu *menu, const QString &texto, std::function<void()> al_elegir)
{
    QAction *a = menu->addAction(texto);
    // The menu has closed by then: the window it belongs to is the active one.
    QObject::connect(a, &QAction::triggered, menu, [al_elegir = std::move(al_elegir)] {
        // A dialog whose constructor throws, for example because a setting could not be read, ends
        // here and is reported under this title.
        intentar(QApplication::activeWindow(), QStringLiteral("No se pudo abrir"), al_elegir);
    });
    return a;
}

void refrescar_una(QWidget *w)
{
    // A screen may sit inside a scroll area; what has to be refreshed is the widget within. An
    // area with no content is kept as it is and then matches neither base below.
    if (auto *area = qobject_cast<QScrollArea *>(w); area && area->widget())
        w = area->widget();
    // The two screen bases are tried in turn; a widget that derives from neither is passed over
    // without a message.
    if (auto *p = dynamic_cast<PantallaBase *>(w))
        p->refrescar();
    else if (auto *t = dynamic_cast<PantallaTabla *>(w))
        t->refrescar();
}

} // namespace

void no_disponible(QWidget *padre, const QString &titulo)
{
    showinfo(titulo, QString::fromUtf8(NO_DISPONIBLE), padre);
}

void refrescar_pantallas(VentanaPrincipal &ventana)
{
    // The list comes from the window, so a screen reached here may be hidden at the moment; it is
    // refreshed all the same.
    for (QWidget *w : ventana.pantallas()) {
        try {
            refrescar_una(w);
        } catch (...) {
            // One screen that cannot reload must not keep the others stale; each screen says
            // on itself what it could not read.
        }
    }
}

// Works from the pages present at the time of the call. Before the window has its stack the result
// is simply empty.
Destinos destinos_de_atajos(VentanaPrincipal &ventana)
{
    Destinos destinos;
    if (!ventana.paginas)
        return destinos;
    for (int i = 0; i < ventana.paginas->count(); ++i) {
        // A page without the property yields an invalid variant, hence an empty text, and is left
        // out of the list.
        const QString id = ventana.paginas->widget(i)->property("id_pantalla").toString();
        if (!id.isEmpty())
            destinos.append({QStringLiteral("tab:") + id, ventana.etiqueta_de(id)});
    }
    return destinos;
}

void detener_para_importar(VentanaPrincipal &ventana)
{
    // The lookup goes by signature through the meta-object, so this code needs no declaration of
    // the operation and a window without it just skips the step.
    if (ventana.metaObject()->indexOfMethod(OPERACION_APAGAR_SERVIDORES) >= 0) {
        QByteArray nombre(OPERACION_APAGAR_SERVIDORES);
        // indexOfMethod() wants the signature with its parentheses, invokeMethod() only the name:
        // the last two characters go, leaving "apagar_servidores".
        nombre.chop(2);
        // The direct connection runs the operation before this call returns, so the servers have
        // been told to stop before the import goes on.
        QMetaObject::invokeMethod(&ventana, nombre.constData(), Qt::DirectConnection);
    }
    // The search is recursive, so timers belonging to screens and other nested children stop too.
    // Nothing here starts them again.
    for (QTimer *t : ventana.findChildren<QTimer *>())
        t->stop();
}

// The entries keep pointers to `ventana` and `db` and a copy of `empleado_getter`, so both objects
// must outlive the menu. `es_admin` is applied only while building: when the employee changes, the
// menu has to be built again.
QMenuBar *armar_menu(VentanaPrincipal &ventana, Database &db, bool es_admin,
                     EmpleadoGetter empleado_getter, QMenuBar *barra)
{
    // Only direct children count, so a menu bar inside some screen is never taken for the window's
    // own.
    if (!barra)
        barra = ventana.findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
    if (!barra)
        barra = new QMenuBar(&ventana);
    // Building it again (a new employee, a test) replaces the entries instead of repeating them.
    barra->clear();
    VentanaPrincipal *v = &ventana;
    Database *d = &db;

    if (es_admin) {
        QMenu *config = barra->addMenu(QStringLiteral("&Configuración"));

        QMenu *sistema = config->addMenu(QStringLiteral("Mi Sistema"));
        entrada(sistema, QStringLiteral("Información de la tienda…"), [v, d] {
            DialogoInfoNegocio dialogo(v, *d);
            // Both conditions are needed: the dialog was accepted and it flagged that it stored
            // something. The other entries that update the window after saving follow the same
            // pattern.
            if (dialogo.exec() == QDialog::Accepted && dialogo.guardado)
                v->tras_configurar();
        });
        entrada(sistema, QStringLiteral("Cambiar logo…"), [v, d] {
            if (cambiar_logo(v, *d))
                refrescar_pantallas(*v);
        });
        entrada(sistema, QStringLiteral("Correo…"), [v, d] {
            integraciones_qt::DialogoCorreo dialogo(v, *d);
            dialogo.exec();
        });
        entrada(sistema, QStringLiteral("Facturación (CFDI)…"), [v, d] {
            integraciones_qt::DialogoFacturacion dialogo(v, *d);
            dialogo.exec();
        });
        entrada(sistema, QStringLiteral("Terminal de cobro…"), [v, d] {
            DialogoTerminal dialogo(v, *d);
            dialogo.exec();
        });
        entrada(sistema, QStringLiteral("Cobros con terminal…"), [v, d] {
            DialogoCobrosTerminal dialogo(v, *d);
            dialogo.exec();
        });

        QMenu *implementacion = config->addMenu(QStringLiteral("Implementación"));
        entrada(implementacion, QStringLiteral("Ticket…"), [v, d] {
            DialogoConfigTicket dialogo(v, *d);
            if (dialogo.exec() == QDialog::Accepted && dialogo.guardado)
                v->tras_configurar();
        });
        entrada(implementacion, QStringLiteral("Impresoras…"), [v, d] {
            DialogoImpresoras dialogo(v, *d);
            dialogo.exec();
        });
        entrada(implementacion, QStringLiteral("Báscula…"), [v, d] {
            DialogoBascula dialogo(v, *d);
            dialogo.exec();
        });
        // Besides the screens, the counters are brought up to date: the list of products about to
        // expire is empty while expiry dates are off, so this setting can change what there is to
        // alert about.
        entrada(implementacion, QStringLiteral("Caducidades…"), [v, d] {
            DialogoCaducidades dialogo(v, *d);
            if (dialogo.exec() == QDialog::Accepted && dialogo.guardado) {
                refrescar_pantallas(*v);
                v->actualizar_contadores();
            }
        });
        entrada(implementacion, QStringLiteral("Terminales de caja…"), [v, d] {
            // The window may have no phone server; the dialog then gets a null pointer in place of
            // its payment part.
            DialogoTerminales dialogo(
                v, *d, v->servidor_telefonos ? v->servidor_telefonos->cobranza() : nullptr);
            dialogo.exec();
        });
        entrada(implementacion, QStringLiteral("Atajos de teclado…"), [v, d] {
            // The destinations are collected on each opening, not when the menu is built, so pages
            // added to the stack later are offered as well.
            DialogoAtajos dialogo(v, *d, destinos_de_atajos(*v));
            if (dialogo.exec() == QDialog::Accepted && dialogo.guardado)
                v->aplicar_atajos();
        });
        // The getter is passed on instead of a name, so the dialog can ask who the user is when it
        // needs to.
        entrada(implementacion, QStringLiteral("Permisos de Cajero…"), [v, d, empleado_getter] {
            DialogoPermisosCajero dialogo(v, *d, empleado_getter);
            if (dialogo.exec() == QDialog::Accepted && dialogo.guardado)
                v->tras_configurar();
        });

        QMenu *visual = config->addMenu(QStringLiteral("Visualización"));
        // Made without entrada() because it is a check box: its slot needs the new state that
        // toggled() carries.
        QAction *tema = visual->addAction(QStringLiteral("Tema oscuro"));
        tema->setCheckable(true);
        // The mark is set before connecting; the other way round, building the menu with the dark
        // theme on would already call cambiar_tema().
        tema->setChecked(ventana.oscuro);
        QObject::connect(tema, &QAction::toggled, visual,
                         [v](bool oscuro) { v->cambiar_tema(oscuro); });
        entrada(visual, QStringLiteral("Color del sistema…"), [v, d] {
            DialogoColorSistema dialogo(v, *d);
            if (dialogo.exec() == QDialog::Accepted && dialogo.guardado)
                v->repintar();
        });
        // The dialog has reloaded the appearance by the time it is accepted, so repainting is
        // enough to show the new choices.
        entrada(visual, QStringLiteral("Apariencia (tablas, letra, Caja)…"), [v, d] {
            DialogoApariencia dialogo(v, *d);
            if (dialogo.exec() == QDialog::Accepted && dialogo.guardado)
                v->repintar();
        });

        QMenu *bd = config->addMenu(QStringLiteral("BD"));
        entrada(bd, QStringLiteral("Exportar BD…"), [v, d] { exportar_bd(v, *d); });
        entrada(bd, QStringLiteral("Importar BD…"), [v, d] {
            // The function that stops servers and timers is handed over rather than called here,
            // which leaves to importar_bd() the moment to run it. When the import returns false
            // the window stays open.
            if (importar_bd(v, *d, [v] { detener_para_importar(*v); })) {
                // Must come before close(), which runs the close handler at once; set afterwards,
                // the handler would not see it.
                v->setProperty(PROPIEDAD_BD_IMPORTADA, true);
                v->close();
            }
        });
        bd->addSeparator();
        entrada(bd, QStringLiteral("Eliminar BD-Ejemplo…"), [v, d, empleado_getter] {
            if (eliminar_bd_ejemplo(v, *d, empleado_getter))
                refrescar_pantallas(*v);
        });
        bd->addSeparator();
        entrada(bd, QStringLiteral("Depurar Sistema…"), [v, d, empleado_getter] {
            DialogoDepurar dialogo(v, *d, empleado_getter);
            dialogo.exec();
        });
        entrada(bd, QStringLiteral("Empezar de cero (borrar historial)…"), [v, d, empleado_getter] {
            DialogoBorrarHistorial dialogo(v, *d, empleado_getter);
            // This dialog reports through `borrado` that the history was erased; only then do the
            // screens have to reload.
            if (dialogo.exec() == QDialog::Accepted && dialogo.borrado)
                refrescar_pantallas(*v);
        });
    }

    // Outside the administrator block, so it is added for every employee.
    QMenu *ver = barra->addMenu(QStringLiteral("&Ver"));
    entrada(ver, QStringLiteral("Nosotros"), [v, d] {
        // The function returns a dialog created on the heap; the unique_ptr deletes it when the
        // entry ends, so repeated openings do not pile up.
        std::unique_ptr<DialogoReporte> dialogo(ver_qt::abrir_nosotros(v, *d));
        dialogo->exec();
    });
    entrada(ver, QStringLiteral("Lineamientos"), [v, d] {
        std::unique_ptr<DialogoPaginado> dialogo(ver_qt::abrir_lineamientos(v, *d));
        dialogo->exec();
    });
    entrada(ver, QStringLiteral("Consejos"), [v, d] {
        std::unique_ptr<DialogoPaginado> dialogo(ver_qt::abrir_consejos(v, *d));
        dialogo->exec();
    });
    entrada(ver, QStringLiteral("Compatibilidad con el sistema"), [v, d] {
        std::unique_ptr<DialogoReporte> dialogo(ver_qt::abrir_compatibilidad(v, *d));
        dialogo->exec();
    });
    entrada(ver, QStringLiteral("Contacto"), [v, d] {
        DialogoContacto dialogo(v, *d);
        dialogo.exec();
    });
    ver->addSeparator();
    entrada(ver, QStringLiteral("Versión"), [v] {
        DialogoVersion dialogo(v);
        dialogo.exec();
    });
    return barra;
}

QMenuBar *armar_menu(VentanaPrincipal &ventana, QMenuBar *barra)
{
    VentanaPrincipal *v = &ventana;
    // Read once, here: a missing or zero value builds the menu without the administrator's part.
    const bool es_admin = ventana.empleado.entero(QStringLiteral("es_admin")) != 0;
    // Unlike the flag, the user name is read from the window on each call, so it follows a later
    // change of `empleado`.
    return armar_menu(
        ventana, ventana.db, es_admin, [v] { return v->empleado.texto(QStringLiteral("usuario")); },
        barra);
}

} // namespace configuracion_qt
