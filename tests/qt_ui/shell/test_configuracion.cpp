/*
 * Checks the menu bar that armar_menu builds for a main window: which entries each kind of
 * employee gets, and what each tested entry opens or changes. A test opens a window for a stored
 * employee, builds the bar, reaches an entry by its visible texts and triggers it. Dialogs are
 * modal, so the script or watcher that deals with them has to exist before the trigger. The
 * outcome is then read from the recorded dialogs, the window's state or the shop database, where a
 * cancelled dialog must have left nothing behind.
 */
#include "comun/tabla_ilegible.h"
#include "qt_ui/comun/guion_de_modales.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/comun/tienda_ui.h"

#include "qt_ui/shell/configuracion_qt.h"
#include "qt_ui/shell/dialogo_info_negocio_qt.h"
#include "qt_ui/shell/ventana_principal_qt.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace {

// GoogleTest prints a std::string as readable text when a comparison fails, which it does not do
// for a QString.
std::string s(const QString &t)
{
    return t.toStdString();
}

// "Título>" for a submenu, "—" for a separator, the entry's text otherwise.
QStringList entradas(const QList<QAction *> &acciones)
{
    QStringList r;
    for (QAction *a : acciones) {
        // Separators are tested first because they have no text to list.
        if (a->isSeparator())
            r << "—";
        else if (a->menu())
            r << a->text() + ">";
        else
            r << a->text();
    }
    return r;
}

// Follows a path of entry texts down the menus, such as {"&Configuración", "BD", "Importar BD…"}.
// Texts must match exactly, including the "&" and the "…" character. All names but the last must
// be submenus, and the result is null when the last one is not found.
QAction *accion(QMenuBar *barra, const QStringList &camino)
{
    QList<QAction *> acciones = barra->actions();
    for (qsizetype i = 0; i < camino.size(); ++i) {
        for (QAction *a : acciones) {
            if (a->text() == camino[i]) {
                if (i + 1 == camino.size())
                    return a;
                acciones = a->menu()->actions();
                // The list being walked has just been replaced, so the loop has to end here before
                // its iterators are used again.
                break;
            }
        }
    }
    return nullptr;
}

// Flattens the menus depth first: each entry is followed by those of its submenu, and the
// submenu's own entry is included.
QList<QAction *> todas(const QList<QAction *> &acciones)
{
    QList<QAction *> r;
    for (QAction *a : acciones) {
        r << a;
        if (a->menu())
            r << todas(a->menu()->actions());
    }
    return r;
}

// Adds a filled shop to the UI fixture, so every test has the administrator and the cashier to
// open windows for.
class ConVentana : public ConTiendaUi
{
protected:
    void SetUp() override
    {
        // The base set-up goes first: it prepares the fixture that con_tienda then fills.
        ConTiendaUi::SetUp();
        con_tienda();
    }
    // The id must belong to a stored employee, because the lookup result is dereferenced directly.
    // The caller owns the window, which works on the fixture's own database.
    std::unique_ptr<VentanaPrincipal> ventana_de(qint64 empleado_id, bool oscuro = false)
    {
        return std::make_unique<VentanaPrincipal>(*db, *db->obtener_empleado(empleado_id), oscuro);
    }
};

} // namespace

// The whole menu is pinned, texts and order included, so adding or renaming an entry means
// updating these lists.
TEST_F(ConVentana, MenuDelAdministrador)
{
    auto v = ventana_de(admin_id);
    QMenuBar *barra = configuracion_qt::armar_menu(*v);
    ASSERT_NE(barra, nullptr);
    // As a child of the window, the bar is destroyed with it and the tests never delete it.
    EXPECT_EQ(barra->parent(), v.get());
    EXPECT_EQ(entradas(barra->actions()), QStringList({"&Configuración>", "&Ver>"}));
    QMenu *config = barra->actions()[0]->menu();
    EXPECT_EQ(entradas(config->actions()),
              QStringList({"Mi Sistema>", "Implementación>", "Visualización>", "BD>"}));
    const QList<QAction *> sub = config->actions();
    EXPECT_EQ(entradas(sub[0]->menu()->actions()),
              QStringList({"Información de la tienda…", "Cambiar logo…", "Correo…",
                           "Facturación (CFDI)…", "Terminal de cobro…", "Cobros con terminal…"}));
    EXPECT_EQ(entradas(sub[1]->menu()->actions()),
              QStringList({"Ticket…", "Impresoras…", "Báscula…", "Caducidades…",
                           "Terminales de caja…", "Atajos de teclado…", "Permisos de Cajero…"}));
    EXPECT_EQ(
        entradas(sub[2]->menu()->actions()),
        QStringList({"Tema oscuro", "Color del sistema…", "Apariencia (tablas, letra, Caja)…"}));
    EXPECT_EQ(entradas(sub[3]->menu()->actions()),
              QStringList({"Exportar BD…", "Importar BD…", "—", "Eliminar BD-Ejemplo…", "—",
                           "Depurar Sistema…", "Empezar de cero (borrar historial)…"}));
    EXPECT_EQ(entradas(barra->actions()[1]->menu()->actions()),
              QStringList({"Nosotros", "Lineamientos", "Consejos", "Compatibilidad con el sistema",
                           "Contacto", "—", "Versión"}));
    // No entry has a key of its own, at any depth.
    for (QAction *a : todas(barra->actions()))
        EXPECT_TRUE(a->shortcut().isEmpty()) << s(a->text());
}

TEST_F(ConVentana, ElCajeroSoloVeVer)
{
    // For a cashier the configuration menu is left out altogether, not just disabled. The view
    // menu keeps its seven actions, separator included.
    auto v = ventana_de(cajero_id);
    QMenuBar *barra = configuracion_qt::armar_menu(*v);
    EXPECT_EQ(entradas(barra->actions()), QStringList({"&Ver>"}));
    EXPECT_EQ(barra->actions()[0]->menu()->actions().size(), 7);
}

TEST_F(ConVentana, LaBarraQueSeUsa)
{
    auto v = ventana_de(admin_id);
    // The window's own bar is filled again, not doubled.
    ASSERT_NE(v->barra_menu, nullptr);
    EXPECT_EQ(configuracion_qt::armar_menu(*v), v->barra_menu);
    EXPECT_EQ(v->barra_menu->actions().size(), 2);
    QMenuBar dada;
    // A bar passed in is filled and returned in place of the window's own. This one lives on the
    // stack, so it stays the test's property.
    EXPECT_EQ(configuracion_qt::armar_menu(*v, &dada), &dada);
    EXPECT_EQ(dada.actions().size(), 2);
}

TEST_F(ConVentana, TemaOscuro)
{
    // The window starts dark, so the entry must start checked. Each trigger flips both the check
    // and the window's theme, and two bring it back.
    auto v = ventana_de(admin_id, true);
    QMenuBar *barra = configuracion_qt::armar_menu(*v);
    QAction *tema = accion(barra, {"&Configuración", "Visualización", "Tema oscuro"});
    ASSERT_NE(tema, nullptr);
    EXPECT_TRUE(tema->isCheckable());
    EXPECT_TRUE(tema->isChecked());
    tema->trigger();
    EXPECT_FALSE(v->oscuro);
    tema->trigger();
    EXPECT_TRUE(v->oscuro);
}

TEST_F(ConVentana, LasPaginasDeVerAbrenSusDialogos)
{
    auto v = ventana_de(cajero_id);
    QMenuBar *barra = configuracion_qt::armar_menu(*v);
    // This list hides the helper function of the same name inside the test.
    const QList<std::pair<const char *, const char *>> entradas = {
        {"Nosotros", "DialogoReporte"},
        {"Lineamientos", "DialogoPaginado"},
        {"Consejos", "DialogoPaginado"},
    };
    for (const auto &[entrada, clase] : entradas) {
        SCOPED_TRACE(entrada);
        // One scripted step that closes whatever dialog appears. It is made before the trigger,
        // which does not return until the dialog is gone.
        GuionDeModales guion({[](QWidget *w) { w->close(); }});
        accion(barra, {"&Ver", entrada})->trigger();
        // Exactly one dialog per entry; as an ASSERT it also protects the index on the following
        // line.
        ASSERT_EQ(guion.vistos().size(), 1);
        EXPECT_EQ(guion.vistos()[0].clase, QString::fromLatin1(clase));
    }
}

TEST_F(ConVentana, TicketImpresorasYBasculaAbrenSusDialogos)
{
    auto v = ventana_de(admin_id);
    QMenuBar *barra = configuracion_qt::armar_menu(*v);
    // Entry texts paired with the class of the dialog each must open, recorded by the script
    // before it closes it.
    const QList<std::pair<const char *, const char *>> entradas = {
        {"Ticket…", "DialogoConfigTicket"},
        {"Impresoras…", "DialogoImpresoras"},
        {"Báscula…", "DialogoBascula"},
        {"Caducidades…", "DialogoCaducidades"},
    };
    for (const auto &[entrada, clase] : entradas) {
        SCOPED_TRACE(entrada);
        GuionDeModales guion({[](QWidget *w) { w->close(); }});
        accion(barra, {"&Configuración", "Implementación", entrada})->trigger();
        ASSERT_EQ(guion.vistos().size(), 1);
        EXPECT_EQ(guion.vistos()[0].clase, QString::fromLatin1(clase));
    }
}

TEST_F(ConVentana, CorreoYFacturacionAbrenSusDialogos)
{
    auto v = ventana_de(admin_id);
    QMenuBar *barra = configuracion_qt::armar_menu(*v);
    // These class names include their namespace, as Qt's meta-object reports them.
    const QList<std::pair<const char *, const char *>> entradas = {
        {"Correo…", "integraciones_qt::DialogoCorreo"},
        {"Facturación (CFDI)…", "integraciones_qt::DialogoFacturacion"},
    };
    for (const auto &[entrada, clase] : entradas) {
        SCOPED_TRACE(entrada);
        GuionDeModales guion({[](QWidget *w) { w->close(); }});
        accion(barra, {"&Configuración", "Mi Sistema", entrada})->trigger();
        ASSERT_EQ(guion.vistos().size(), 1);
        EXPECT_EQ(guion.vistos()[0].clase, QString::fromLatin1(clase));
    }
}

// Settings that cannot be read are not offered blank or at their factory values, which saving
// would then store over the real ones: the entry says why and opens nothing.
TEST_F(ConVentana, AjustesQueNoSeLeenNoSeAbrenEnBlanco)
{
    auto v = ventana_de(admin_id);
    QMenuBar *barra = configuracion_qt::armar_menu(*v);
    const QList<QStringList> entradas = {
        {"&Configuración", "Mi Sistema", "Información de la tienda…"},
        {"&Configuración", "Implementación", "Caducidades…"},
        {"&Configuración", "Implementación", "Atajos de teclado…"},
        {"&Configuración", "Visualización", "Color del sistema…"},
        {"&Configuración", "Visualización", "Apariencia (tablas, letra, Caja)…"},
    };
    // The config table becomes unreadable only once the window and menu exist, so it is opening
    // the entry that runs into it.
    TablaIlegible fuera(ruta, QStringLiteral("config"));
    for (const QStringList &entrada : entradas) {
        SCOPED_TRACE(entrada.last().toStdString());
        // A new watcher for each entry, so the count of one covers that entry alone.
        VigilanteDeModales vigilante;
        accion(barra, entrada)->trigger();
        ASSERT_EQ(vigilante.vistas.size(), 1) << vigilante.titulos().join(u'|').toStdString();
        EXPECT_EQ(vigilante.vistas[0].titulo, QStringLiteral("No se pudo abrir"));
        // The only thing shown is a message box, which proves that the settings dialog never
        // appeared.
        EXPECT_EQ(vigilante.vistas[0].clase, QStringLiteral("QMessageBox"));
    }
}

TEST_F(ConVentana, InformacionDeLaTiendaDesdeElMenu)
{
    auto v = ventana_de(admin_id);
    QMenuBar *barra = configuracion_qt::armar_menu(*v);
    GuionDeModales guion({[](QWidget *w) {
        auto *d = qobject_cast<DialogoInfoNegocio *>(w);
        // A failed ASSERT here leaves only this lambda, not the test around it.
        ASSERT_NE(d, nullptr);
        d->campos[0]->setText("Papelería Nueva");
        d->boton_guardar->click();
    }});
    accion(barra, {"&Configuración", "Mi Sistema", "Información de la tienda…"})->trigger();
    EXPECT_TRUE(guion.terminado());
    // The first field is saved under this key, which ties the dialog's field order to the stored
    // settings.
    EXPECT_EQ(s(db->get_config("nombre_quelmora")), "Papelería Nueva");
}

TEST_F(ConVentana, TerminalYCobrosDesdeElMenu)
{
    auto v = ventana_de(admin_id);
    QMenuBar *barra = configuracion_qt::armar_menu(*v);
    for (const char *entrada : {"Terminal de cobro…", "Cobros con terminal…"}) {
        GuionDeModales guion({GuionDeModales::cancelar()});
        accion(barra, {"&Configuración", "Mi Sistema", entrada})->trigger();
        ASSERT_EQ(guion.vistos().size(), 1) << entrada;
        // The expected window title is the entry's text without its ellipsis, U+2026: "Terminal de
        // cobro…" opens "Terminal de cobro".
        EXPECT_EQ(guion.vistos()[0].titulo, QString::fromUtf8(entrada).remove(QChar(0x2026)));
    }
    // Getting the default back shows that the key was never written, so cancelling stored nothing.
    EXPECT_EQ(db->get_config("config_terminal", "sin tocar"), "sin tocar");
}

TEST_F(ConVentana, ImportarCierraLaVentana)
{
    const QString copia = sub("copia.db");
    // The file to import is a copy of this same shop, which is why two employees are expected at
    // the end.
    db->respaldar_a(copia);
    auto v = ventana_de(admin_id);
    QMenuBar *barra = configuracion_qt::armar_menu(*v);
    // A timer owned by the window, with an interval of 30 seconds so that it should not fire
    // during the test. It only shows whether the import stops the window's timers.
    auto *reloj = new QTimer(v.get());
    reloj->start(30000);
    v->show();
    QAction *importar = accion(barra, {"&Configuración", "BD", "Importar BD…"});

    {
        // Cancelling at the file choice must leave everything as it was: window visible, timer
        // running, property unset. The block ends this script before the next one is created.
        GuionDeModales cancelado({GuionDeModales::cancelar()});
        importar->trigger();
    }
    EXPECT_TRUE(v->isVisible());
    EXPECT_TRUE(reloj->isActive());
    EXPECT_FALSE(v->property(configuracion_qt::PROPIEDAD_BD_IMPORTADA).toBool());

    // Three dialogs in order: choose the file, answer yes to the question, accept the last
    // message.
    GuionDeModales guion(
        {GuionDeModales::elegir_archivo(copia), GuionDeModales::si(), GuionDeModales::aceptar()});
    importar->trigger();
    EXPECT_TRUE(guion.terminado());
    EXPECT_FALSE(reloj->isActive());
    // This property is how code outside the menu can tell a window closed by an import from one
    // closed by the user.
    EXPECT_TRUE(v->property(configuracion_qt::PROPIEDAD_BD_IMPORTADA).toBool());
    EXPECT_FALSE(v->isVisible());
    // The window's database is open again, on the imported file.
    EXPECT_TRUE(db->conn->abierta());
    EXPECT_EQ(contar("empleados"), 2);
}

TEST_F(ConVentana, BorrarHistorialDesdeElMenuPideConfirmar)
{
    auto v = ventana_de(admin_id);
    QMenuBar *barra = configuracion_qt::armar_menu(*v);
    const qint64 turnos = contar("turnos_caja");
    // With no shifts stored, the comparison at the end would pass even if the history had been
    // erased.
    ASSERT_GT(turnos, 0);
    // Opened and cancelled: nothing erased.
    GuionDeModales guion({GuionDeModales::cancelar()});
    accion(barra, {"&Configuración", "BD", "Empezar de cero (borrar historial)…"})->trigger();
    ASSERT_EQ(guion.vistos().size(), 1);
    EXPECT_EQ(s(guion.vistos()[0].titulo), "Empezar de cero");
    EXPECT_EQ(contar("turnos_caja"), turnos);
}

// Shortcut destinations follow the order of the window's pages: each is "tab:" plus the screen id,
// such as "tab:ventas", paired with the label the window gives that screen.
TEST_F(ConVentana, DestinosDeLosAtajos)
{
    auto v = ventana_de(admin_id);
    // Pages without a screen id are not screens and are not offered.
    v->paginas->addWidget(new QWidget());
    QStringList ids;
    for (int i = 0; i < v->paginas->count(); ++i) {
        // A page without the property yields an empty string, which is how the plain widget added
        // above is left out of the expected list.
        const QString id = v->paginas->widget(i)->property("id_pantalla").toString();
        if (!id.isEmpty())
            ids << id;
    }
    ASSERT_FALSE(ids.isEmpty());
    EXPECT_EQ(ids.first(), "ventas");
    const auto destinos = configuracion_qt::destinos_de_atajos(*v);
    ASSERT_EQ(destinos.size(), ids.size());
    for (int i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(s(destinos[i].first), s("tab:" + ids[i]));
        EXPECT_EQ(s(destinos[i].second), s(v->etiqueta_de(ids[i])));
    }

    QMenuBar *barra = configuracion_qt::armar_menu(*v);
    GuionDeModales guion({GuionDeModales::cancelar()});
    accion(barra, {"&Configuración", "Implementación", "Atajos de teclado…"})->trigger();
    ASSERT_EQ(guion.vistos().size(), 1);
    EXPECT_EQ(s(guion.vistos()[0].clase), "DialogoAtajos");
    // Opening the dialog and cancelling must not store the current shortcuts as if the user had
    // chosen them.
    EXPECT_TRUE(db->get_config("atajos_teclado").isEmpty());

    GuionDeModales logo({GuionDeModales::cancelar()});
    accion(barra, {"&Configuración", "Mi Sistema", "Cambiar logo…"})->trigger();
    ASSERT_EQ(logo.vistos().size(), 1);
    EXPECT_EQ(s(logo.vistos()[0].clase), "QFileDialog");
    EXPECT_TRUE(db->get_config("logo_path").isEmpty());
}
