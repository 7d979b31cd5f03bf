// The main window on a real shop file: who sees which screen, the rail, the counters against
// the database, the shortcuts, the device poll and the repaint.
#include "comun/tabla_ilegible.h"
#include "qt_ui/comun/comun_ventana.h"
#include "qt_ui/shell/barra_superior_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_tabla_qt.h"
#include "qt_ui/shell/navegacion_qt.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>

namespace {

// Builds the main window for an owner or a cashier on the fixture's database and reads the result
// from its widgets. Pages stand in the stack from the start, but a screen is built when first
// asked for, so looking one up through _pagina or pantalla_de can itself create it; refresh counts
// are therefore compared with a value taken afterwards. ConFabrica swaps the factory of one screen
// and has to be in place before the window is made. Counter, shortcut and repaint tests change
// stored data first and then call the method that reads it again.
QStringList ids_de_paginas(VentanaPrincipal *v)
{
    QStringList ids;
    for (int i = 0; i < v->paginas->count(); ++i)
        ids << v->paginas->widget(i)->property("id_pantalla").toString();
    return ids;
}

// Asks isHidden() and not isVisible(), so a title counts unless it was hidden explicitly, even if
// its window is not on screen. Folding the rail hides the titles and leaves this list empty.
QStringList titulos_de_grupo(VentanaPrincipal *v)
{
    QStringList t;
    for (QLabel *l : v->findChildren<QLabel *>(QStringLiteral("titulo_grupo")))
        if (!l->isHidden())
            t << l->text();
    return t;
}

// A screen whose constructor reads what it shows, and says so.
class LeidaAlConstruir : public PantallaQueCuenta
{
public:
    LeidaAlConstruir(Database &db, EmpleadoGetter getter, bool oscuro)
        : PantallaQueCuenta(db, std::move(getter), oscuro)
    {
        // The constructor's own reading counts as one refresh. The flag set after it tells the
        // window that the first showing need not read again; without it that showing would bring
        // the count to two.
        refrescar();
        leida_al_construir = true;
    }
};

// A list screen that counts the searches it runs.
class ListaQueCuenta : public PantallaTabla
{
public:
    using PantallaTabla::PantallaTabla;
    // Goes up by one for each run of the search, so a test can tell one reading from two although
    // no rows come back.
    int busquedas = 0;

protected:
    QList<Columna> columnas() override
    {
        return {Columna{.etiqueta = QStringLiteral("Nombre"),
                        .dibujar = [](const Fila &f) -> QVariant { return f.texto("nombre"); }}};
    }
    // The text searched is ignored and no rows are returned, since the tests look at how often the
    // list reads and not at what it finds.
    Filas buscar(const QString &) override
    {
        ++busquedas;
        return {};
    }
};

// The order matters as well as the names: it is compared directly with the pages in the stack. A
// new screen has to be added here in its place.
const QStringList TODAS{"ventas",    "inventario",  "paquetes",        "proveedores",
                        "compras",   "clientes",    "empleados",       "movimientos",
                        "servicios", "promociones", "pagos_servicios", "recargas",
                        "tickets",   "reportes",    "auditoria",       "app_movil"};

} // namespace

class VentanaPrincipalTest : public ConVentanaPrincipal
{
};

// One employee and what the window should offer. The ids are in page order and the groups in rail
// order; for the administrator the permissions are left empty and are not stored.
struct CasoDeVista
{
    const char *nombre;
    bool admin;
    Registro permisos; // applied to the cashier before the window is built
    QStringList ids;
    QStringList grupos;
};

TEST_F(VentanaPrincipalTest, CadaEmpleadoVeSoloLoQueLeToca)
{
    Registro con_reportes = PERMISOS_CAJERO_DEFAULT();
    con_reportes["ver_reportes"] = true;
    Registro sin_nada = PERMISOS_CAJERO_DEFAULT();
    // Walks the program's own list of flags, so one added later is switched off here too.
    for (const PermisoCajero &p : PERMISOS_CAJERO)
        sin_nada[p.clave] = false;
    const QStringList cajero_base{"ventas",          "inventario", "clientes",
                                  "movimientos",     "servicios",  "promociones",
                                  "pagos_servicios", "recargas",   "tickets"};
    QStringList cajero_reportes = cajero_base;
    // Appending keeps the page order, because the reports come right after the tickets, the last
    // entry of the basic list.
    cajero_reportes << QStringLiteral("reportes");
    const QStringList grupos_todos{"📦  Catálogo", "👥  Personas", "💳  Cobros y servicios",
                                   "📊  Administración"};
    const CasoDeVista casos[] = {
        {"administrador", true, Registro(), TODAS, grupos_todos},
        {"cajero de fábrica", false, PERMISOS_CAJERO_DEFAULT(), cajero_base, grupos_todos},
        {"cajero con reportes", false, con_reportes, cajero_reportes, grupos_todos},
        // The six flags off changes nothing of the rail: they guard actions, not entries.
        {"cajero sin permisos", false, sin_nada, cajero_base, grupos_todos},
    };
    for (const CasoDeVista &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // The permissions are stored before the window is built, since the rail is laid out at
        // that moment. The same cashier is reused, so each row overwrites the flags of the one
        // before.
        if (!caso.admin)
            db->set_permisos_empleado(cajero.entero(QStringLiteral("id")), caso.permisos);
        VentanaPrincipal *v = ventana(caso.admin ? admin : cajero);
        // The stack already has a page for each permitted screen, although only the checkout has
        // been built inside its page.
        EXPECT_EQ(ids_de_paginas(v), caso.ids);
        // Only the checkout is built at login; every other screen when it is first asked for.
        const auto construidas = [v] {
            QStringList ids;
            for (QWidget *p : v->pantallas())
                ids << p->property("id_pantalla").toString();
            return ids;
        };
        EXPECT_EQ(construidas(), QStringList{QStringLiteral("ventas")});
        for (const QString &id : TODAS)
            EXPECT_EQ(v->construida(id), id == QLatin1String("ventas")) << id.toStdString();
        // Asking for each page builds it, so this loop does two jobs: it checks that a forbidden
        // screen has neither button nor page, and it leaves the permitted ones built for the
        // comparison that follows.
        for (const QString &id : TODAS) {
            const bool debe = caso.ids.contains(id);
            EXPECT_EQ(v->boton_de(id) != nullptr, debe) << id.toStdString();
            EXPECT_EQ(v->_pagina(id) != nullptr, debe) << id.toStdString();
        }
        EXPECT_EQ(construidas(), caso.ids);
        EXPECT_EQ(titulos_de_grupo(v), caso.grupos);
        // Building a screen is not the same as showing it: after all those requests the checkout
        // is still the current one.
        EXPECT_EQ(v->pantalla_actual, QStringLiteral("ventas"));
    }
}

TEST_F(VentanaPrincipalTest, LasEntradasDelCajeroSonLasDeSuGrupo)
{
    VentanaPrincipal *v = ventana(cajero);
    // Administración of a cashier without reports holds only the tickets.
    QStringList nav;
    // The window has other buttons, such as those of the top bar. The id property is what marks an
    // entry of the rail.
    for (QPushButton *b : v->findChildren<QPushButton *>())
        if (b->property("id_pantalla").isValid())
            nav << b->text();
    EXPECT_EQ(nav, (QStringList{"🛒 Caja", "📦 Inventario", "👥 Clientes", "🔄 Entradas y Salidas",
                                "🖨 Servicios", "🏷 Promociones", "💳 Pagos de servicios",
                                "📱 Recargas", "🧾 Tickets"}));
}

TEST_F(VentanaPrincipalTest, PantallaPendienteLoDiceYLaQueFallaMuestraLaRedDeSeguridad)
{
    // A screen whose factory gives nothing.
    ConFabrica fallida(QStringLiteral("paquetes"),
                       [](const ArgumentosPantalla &) -> QWidget * { return nullptr; });
    VentanaPrincipal *v = ventana(admin);
    // Collects the text of the labels in a page. Comparing the whole list, and not just looking
    // for one text, shows that the placeholder has nothing else to say.
    const auto textos_de = [](QWidget *pagina) {
        QStringList textos;
        for (QLabel *l : pagina->findChildren<QLabel *>())
            textos << l->text();
        return textos;
    };
    QWidget *paquetes = v->_pagina(QStringLiteral("paquetes"));
    ASSERT_NE(paquetes, nullptr);
    EXPECT_NE(qobject_cast<PantallaProvisional *>(paquetes), nullptr);
    EXPECT_EQ(textos_de(paquetes), QStringList{texto_de_pantalla_provisional()});
    // The page in the stack is the scrolling frame, carrying the same id.
    auto *marco = qobject_cast<QScrollArea *>(paquetes->parentWidget()->parentWidget());
    // A widget placed in a QScrollArea is a child of its viewport, so the area is two parents up.
    // The id is on both because the stack works with the frame and _pagina returns the screen
    // inside.
    ASSERT_NE(marco, nullptr);
    EXPECT_EQ(marco->property("id_pantalla").toString(), QStringLiteral("paquetes"));
    EXPECT_EQ(paquetes->property("id_pantalla").toString(), QStringLiteral("paquetes"));

    // A screen this version does not have yet says so, not that something broke.
    ConFabrica pendiente(QStringLiteral("paquetes"), FabricaDePantalla());
    // A second window is built with an empty factory in place. A factory that returns null means a
    // failure, while an empty one means the screen is pending, and each has its own text.
    VentanaPrincipal *otra = ventana(admin);
    QWidget *sin_hacer = otra->_pagina(QStringLiteral("paquetes"));
    ASSERT_NE(qobject_cast<PantallaProvisional *>(sin_hacer), nullptr);
    EXPECT_EQ(textos_de(sin_hacer), QStringList{texto_de_pantalla_pendiente()});
}

TEST_F(VentanaPrincipalTest, LaPantallaSeConstruyeAlMostrarlaPorPrimeraVez)
{
    int construcciones = 0;
    // Captured by reference, so the same factory can fail first and work later without making a
    // new window.
    bool fallar = true;
    ConFabrica contada(QStringLiteral("movimientos"),
                       [&](const ArgumentosPantalla &a) -> QWidget * {
                           ++construcciones;
                           if (fallar)
                               throw std::runtime_error("base de datos ocupada");
                           return new PantallaQueCuenta(a.db, a.empleado_getter, a.oscuro);
                       });
    VentanaPrincipal *v = ventana(admin);
    EXPECT_EQ(construcciones, 0);
    // A screen that cannot be built shows the safety net; nothing leaves the click.
    v->boton_de(QStringLiteral("movimientos"))->click();
    EXPECT_EQ(construcciones, 1);
    EXPECT_EQ(v->pantalla_actual, QStringLiteral("movimientos"));
    // The page is on show but the screen does not count as built, and that is what makes the next
    // showing try again.
    EXPECT_FALSE(v->construida(QStringLiteral("movimientos")));
    auto *marco = qobject_cast<QScrollArea *>(v->paginas->currentWidget());
    ASSERT_NE(marco, nullptr);
    EXPECT_NE(qobject_cast<PantallaProvisional *>(marco->widget()), nullptr);
    // The next showing builds it, once, in the theme the window has by then.
    fallar = false;
    // The theme changes while the screen does not exist yet. The screen has to receive the new
    // value when it is built, since it was not there to be repainted.
    v->cambiar_tema(true);
    v->mostrar(QStringLiteral("ventas"));
    v->mostrar(QStringLiteral("movimientos"));
    v->mostrar(QStringLiteral("ventas"));
    v->mostrar(QStringLiteral("movimientos"));
    // One failed attempt and one good one. The second showing after the repair reuses the screen.
    EXPECT_EQ(construcciones, 2);
    PantallaQueCuenta *movimientos = pantalla_de(v, QStringLiteral("movimientos"));
    ASSERT_NE(movimientos, nullptr);
    // The real screen takes the placeholder's place inside the same frame, so the page in the
    // stack remains the one obtained before.
    EXPECT_EQ(marco->widget(), movimientos);
    EXPECT_TRUE(movimientos->oscuro);
    // This screen does not read in its constructor, so each of its two showings counts one
    // refresh. One that reads while being built is covered in the next test.
    EXPECT_EQ(movimientos->refrescos, 2);
}

TEST_F(VentanaPrincipalTest, LaPrimeraAperturaLeeUnaSolaVez)
{
    ConFabrica leida(QStringLiteral("movimientos"), [](const ArgumentosPantalla &a) -> QWidget * {
        return new LeidaAlConstruir(a.db, a.empleado_getter, a.oscuro);
    });
    ConFabrica lista(QStringLiteral("servicios"), [](const ArgumentosPantalla &a) -> QWidget * {
        return PantallaTabla::crear<ListaQueCuenta>(a.db, a.empleado_getter, a.oscuro);
    });
    VentanaPrincipal *v = ventana(admin);
    v->mostrar(QStringLiteral("movimientos"));
    v->mostrar(QStringLiteral("servicios"));
    // Looked up after the showings, so these calls find screens that already exist and do not
    // alter the counts.
    auto *movimientos = pantalla_de(v, QStringLiteral("movimientos"));
    // ListaQueCuenta does not declare Q_OBJECT, so qobject_cast cannot be used with it and the
    // cast relies on C++ type information.
    auto *servicios = dynamic_cast<ListaQueCuenta *>(v->_pagina(QStringLiteral("servicios")));
    ASSERT_NE(movimientos, nullptr);
    ASSERT_NE(servicios, nullptr);
    // Built by the showing, which does not read them a second time.
    EXPECT_EQ(movimientos->refrescos, 1);
    EXPECT_EQ(servicios->busquedas, 1);
    // Every later showing reads again.
    v->mostrar(QStringLiteral("movimientos"));
    v->mostrar(QStringLiteral("servicios"));
    EXPECT_EQ(movimientos->refrescos, 2);
    EXPECT_EQ(servicios->busquedas, 2);
}

TEST_F(VentanaPrincipalTest, TituloNombreYEmpleado)
{
    VentanaPrincipal *v = ventana(cajero);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Sistema de Velostra - Mi Tienda"));
    EXPECT_EQ(v->etiqueta_empleado->texto_completo(), QStringLiteral("Pedro Ruiz Soto (Empleado)"));
    EXPECT_EQ(v->etiqueta_negocio->texto_completo(), QStringLiteral("Mi Tienda"));
    VentanaPrincipal *a = ventana(admin);
    EXPECT_EQ(a->etiqueta_empleado->texto_completo(),
              QStringLiteral("Rosa Elena Marín (Administrador)"));

    db->set_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Papelería La Pluma"));
    // This lookup also builds the customers screen. It has to exist before tras_configurar(),
    // otherwise there would be nothing to refresh and the count would not rise.
    const int antes = pantalla_de(a, QStringLiteral("clientes"))->refrescos;
    a->tras_configurar();
    EXPECT_EQ(a->windowTitle(), QStringLiteral("Sistema de Velostra - Papelería La Pluma"));
    EXPECT_EQ(a->etiqueta_negocio->texto_completo(), QStringLiteral("Papelería La Pluma"));
    EXPECT_EQ(pantalla_de(a, QStringLiteral("clientes"))->refrescos, antes + 1);
    // A screen not built yet reads what it shows when it is built; nothing to refresh before.
    EXPECT_FALSE(a->construida(QStringLiteral("auditoria")));
    // The lookup builds the screen without showing it, so no refresh has been counted.
    EXPECT_EQ(pantalla_de(a, QStringLiteral("auditoria"))->refrescos, 0);
}

TEST_F(VentanaPrincipalTest, EtiquetaDeCadaPantalla)
{
    VentanaPrincipal *v = ventana(cajero);
    EXPECT_EQ(v->etiqueta_de(QStringLiteral("ventas")), QStringLiteral("🛒 Caja"));
    EXPECT_EQ(v->etiqueta_de(QStringLiteral("clientes")), QStringLiteral("👥 Clientes"));
    // Also for a screen this employee does not have.
    EXPECT_EQ(v->etiqueta_de(QStringLiteral("auditoria")), QStringLiteral("🔍 Auditoría"));
    // An unknown id comes back unchanged, so a caller still has some text to show.
    EXPECT_EQ(v->etiqueta_de(QStringLiteral("no_existe")), QStringLiteral("no_existe"));
}

TEST_F(VentanaPrincipalTest, MostrarCambiaLaPaginaPintaElBotonYRefresca)
{
    VentanaPrincipal *v = ventana(admin);
    PantallaQueCuenta *clientes = pantalla_de(v, QStringLiteral("clientes"));
    // Taken after the lookup has built the screen, so the difference measures the click alone.
    const int antes = clientes->refrescos;
    v->boton_de(QStringLiteral("clientes"))->click();
    EXPECT_EQ(v->pantalla_actual, QStringLiteral("clientes"));
    EXPECT_EQ(v->paginas->currentWidget()->property("id_pantalla").toString(),
              QStringLiteral("clientes"));
    EXPECT_EQ(clientes->refrescos, antes + 1);
    // The white left border marks the active button. It must move with the selection, while the
    // section colour checked below stays on both buttons.
    const QString marca = QStringLiteral("border-left: 5px solid white");
    EXPECT_TRUE(v->boton_de(QStringLiteral("clientes"))->styleSheet().contains(marca));
    EXPECT_FALSE(v->boton_de(QStringLiteral("ventas"))->styleSheet().contains(marca));
    // Each button keeps its section's colour, active or not.
    EXPECT_TRUE(v->boton_de(QStringLiteral("clientes"))->styleSheet().contains("#00897b"));
    EXPECT_TRUE(v->boton_de(QStringLiteral("ventas"))->styleSheet().contains("#ffb74d"));

    // An unknown id is ignored completely: the current screen stays and is not even refreshed.
    v->mostrar(QStringLiteral("no_existe"));
    EXPECT_EQ(v->pantalla_actual, QStringLiteral("clientes"));
    EXPECT_EQ(clientes->refrescos, antes + 1);
}

TEST_F(VentanaPrincipalTest, PlegarDejaIconosYSobreviveAlReinicio)
{
    VentanaPrincipal *v = ventana(admin);
    QPushButton *caja = v->boton_de(QStringLiteral("ventas"));
    QPushButton *reportes = v->boton_de(QStringLiteral("reportes"));
    EXPECT_EQ(reportes->text(), QStringLiteral("📊 Reportes / Balance"));
    // Unfolded, the tooltip explains the screen, since the button already shows its name. Folded,
    // the name has gone from the button and the tooltip takes it over.
    EXPECT_EQ(reportes->toolTip(), ayuda_de_pantalla(QStringLiteral("reportes")));
    EXPECT_EQ(v->marco_rail->width(), ANCHO_RAIL);
    EXPECT_EQ(v->btn_plegar->text(), QStringLiteral("‹  Ocultar menú"));

    v->btn_plegar->click();
    EXPECT_TRUE(v->plegado);
    EXPECT_EQ(caja->text(), QStringLiteral("🛒"));
    EXPECT_EQ(reportes->text(), QStringLiteral("📊"));
    EXPECT_EQ(reportes->toolTip(), QStringLiteral("📊 Reportes / Balance"));
    EXPECT_TRUE(titulos_de_grupo(v).isEmpty());
    EXPECT_EQ(v->marco_rail->width(), ANCHO_RAIL_PLEGADO);
    EXPECT_EQ(v->btn_plegar->text(), QStringLiteral("›"));
    EXPECT_EQ(v->btn_plegar->toolTip(), QStringLiteral("Mostrar el menú completo"));
    // Every folded button fits inside the narrow rail instead of being cut at its right.
    dejar_correr();
    // The viewport is the part of the rail that can be seen, so positions are measured against it
    // and not against the larger content behind it.
    QWidget *visible = v->marco_rail->findChild<QScrollArea *>()->viewport();
    for (QPushButton *b : {caja, reportes, v->boton_de(QStringLiteral("app_movil"))}) {
        // Maps the button's right edge into the viewport. The x used is one past the last pixel,
        // so being equal to the width still means that it fits.
        const int derecha = b->mapTo(visible, QPoint(b->width(), 0)).x();
        EXPECT_LE(derecha, visible->width()) << b->text().toStdString();
    }

    // Folding was stored by the click and another employee's window starts folded, so the setting
    // belongs to the shop and not to the person.
    VentanaPrincipal *otra = ventana(cajero);
    EXPECT_TRUE(otra->plegado);
    EXPECT_EQ(otra->boton_de(QStringLiteral("clientes"))->text(), QStringLiteral("👥"));

    otra->btn_plegar->click();
    EXPECT_EQ(otra->boton_de(QStringLiteral("clientes"))->text(), QStringLiteral("👥 Clientes"));
    EXPECT_EQ(otra->boton_de(QStringLiteral("clientes"))->toolTip(),
              ayuda_de_pantalla(QStringLiteral("clientes")));
    EXPECT_EQ(titulos_de_grupo(otra).size(), 4);
    // Unfolding is stored as well. Were just the folding saved, the next window would come up
    // narrow again.
    EXPECT_FALSE(menu_plegado_guardado(*db));
}

TEST(Navegacion, IconoDeLaEtiqueta)
{
    // A label without a space is returned whole, so a folded button without an icon is not left
    // blank. A label that starts with a space gives back that space and not an empty text.
    const std::pair<QString, QString> casos[] = {
        {QStringLiteral("🛒 Caja"), QStringLiteral("🛒")},
        {QStringLiteral("🖨 Servicios"), QStringLiteral("🖨")},
        // A flag of several code points stays whole.
        {QStringLiteral("🇲🇽 México"), QStringLiteral("🇲🇽")},
        {QStringLiteral("Caja"), QStringLiteral("Caja")},
        {QStringLiteral(" Caja"), QStringLiteral(" ")},
    };
    for (const auto &[etiqueta, icono] : casos)
        EXPECT_EQ(icono_de_etiqueta(etiqueta), icono) << etiqueta.toStdString();
}

// ---- Counters -----------------------------------------------------------------------------

class ContadoresTest : public ConVentanaPrincipal
{
protected:
    // Sales refer to a variant and not to its product, so the lines built here need this id. It
    // expects the product to have at least one variant.
    qint64 primera_variante(qint64 producto_id)
    {
        return db->listar_variantes_producto(producto_id).first().entero(QStringLiteral("id"));
    }
    // Dates are counted from today so that the expiry checks give the same result whenever the
    // tests run: dia(3) is three days ahead and falls inside a warning of seven days.
    static QString dia(int desde_hoy)
    {
        return QDate::currentDate().addDays(desde_hoy).toString(QStringLiteral("yyyy-MM-dd"));
    }
};

TEST_F(ContadoresTest, LosContadoresCuadranConLaBase)
{
    // Low stock: two variants at or under their minimum; one more without its alert.
    producto(QStringLiteral("Lápiz"), 2, 5);
    // Stock equal to the minimum already counts as low: 5 against 5 here, as much as 2 against 5
    // above.
    producto(QStringLiteral("Goma"), 5, 5);
    producto(QStringLiteral("Regla"), 1, 5, {.alerta = false});
    producto(QStringLiteral("Cuaderno"), 50, 5);
    // Expiry: one date within the warning days, one far away.
    db->configurar_caducidades(true, 7);
    // The stock of 40 is far above the minimum of 5, so this product can add to the alerts only
    // through its date.
    producto(QStringLiteral("Pegamento"), 40, 5, {.caducidad = dia(3)});
    producto(QStringLiteral("Tinta"), 40, 5, {.caducidad = dia(60)});
    // Credit: a sale on account with its balance, a debt pending and a debt paid off.
    const qint64 cliente =
        db->agregar_cliente(QStringLiteral("Lupita Pérez Gómez"), QStringLiteral("5512345678"));
    Registro renglon = Registro::object();
    // Selling 1 of 10 leaves 9, still above the minimum of 1, so the sale adds an account to
    // collect and no low stock alert.
    renglon["variante_id"] = primera_variante(producto(QStringLiteral("Mochila"), 10, 1));
    renglon["nombre"] = "Mochila";
    renglon["cantidad"] = 1.0;
    renglon["precio_unitario"] = 300.0;
    renglon["costo_unitario"] = 150.0;
    db->registrar_venta({renglon}, QStringLiteral("Abonos"), QStringLiteral("Lupita"), 100.0,
                        QStringLiteral("dueña"), 0, cliente);
    db->registrar_deuda_inicial(cliente, 250.0, QString(), QStringLiteral("Libreta"));
    const qint64 pagada =
        db->registrar_deuda_inicial(cliente, 80.0, QString(), QStringLiteral("Útiles de marzo"));
    // The payment matches the debt of 80 exactly, which leaves no balance and takes it out of the
    // count.
    db->registrar_abono_deuda_inicial(pagada, 80.0);
    // Promotions: one runs today, one ran only yesterday.
    const qint64 goma = db->buscar_productos(QStringLiteral("Goma")).first().entero("id");
    db->agregar_promocion_producto(goma, QStringLiteral("2X1"));
    // Qt numbers the days 1 to 7 from Monday, while promotions use 0 to 6. Adding 5 and taking the
    // remainder of 7 gives yesterday: for Wednesday, 3 + 5 = 8, which leaves 1, Tuesday; for
    // Monday, 6, which is Sunday.
    const int ayer = (QDate::currentDate().dayOfWeek() + 5) % 7;
    db->agregar_promocion_dia(15, std::nullopt, QStringLiteral("TODOS"), QString(), QString(),
                              QList<int>{ayer});
    // Notes: two stored, one only blanks.
    db->set_notas_personalizadas(
        {QStringLiteral("Surtir el viernes"), QStringLiteral("   "), QString()});
    abrir_turno();

    VentanaPrincipal *v = ventana(admin);
    // Held sales are kept by the checkout, so the window has to ask it for them. They are put
    // there after the window is built, and the counters are then brought up to date by hand.
    caja_de(v)->en_espera = {venta_en_espera(QStringLiteral("2026-03-02 10:15:00"))};
    v->actualizar_contadores();

    // Two products low on stock, one near its expiry date and one held sale.
    EXPECT_EQ(v->contar_alertas(), 2 + 1 + 1);
    EXPECT_EQ(texto_entero_de_barra(v->btn_alertas), QStringLiteral("🔔 Alertas (4)"));
    // The sale on account and the pending debt of 250; the one paid off is left out.
    EXPECT_EQ(v->contar_cuentas(), 2);
    EXPECT_EQ(texto_entero_de_barra(v->btn_cuentas), QStringLiteral("🧾 Cuentas por cobrar (2)"));
    EXPECT_EQ(v->contar_promociones(), 1);
    EXPECT_EQ(texto_entero_de_barra(v->btn_promociones), QStringLiteral("🏷 Promociones (1)"));
    EXPECT_EQ(v->contar_notas(), 1);
    EXPECT_EQ(texto_entero_de_barra(v->btn_notas), QStringLiteral("📝 Notas (1)"));
    EXPECT_EQ(v->btn_turno->text(), QStringLiteral("🔒 Cerrar turno"));
    EXPECT_TRUE(v->btn_turno->styleSheet().contains(QString(PELIGRO)));

    // Expiry off: the expiring product no longer counts.
    db->configurar_caducidades(false);
    // With the held sale gone and the expiry warning off, the alerts drop from 4 to the 2 low
    // stock products.
    caja_de(v)->en_espera.clear();
    db->set_notas_personalizadas({QString(), QString(), QString()});
    cerrar_turno_abierto();
    v->actualizar_contadores();
    EXPECT_EQ(texto_entero_de_barra(v->btn_alertas), QStringLiteral("🔔 Alertas (2)"));
    EXPECT_EQ(texto_entero_de_barra(v->btn_notas), QStringLiteral("📝 Notas"));
    EXPECT_EQ(v->btn_turno->text(), QStringLiteral("💰 Abrir turno"));
    EXPECT_TRUE(v->btn_turno->styleSheet().contains(QString(EXITO)));
}

TEST_F(ContadoresTest, UnaBaseCerradaNoCuentaCeroYDejaElTurnoComoEstaba)
{
    abrir_turno();
    db->set_notas_personalizadas({QStringLiteral("algo"), QString(), QString()});
    VentanaPrincipal *v = ventana(admin);
    // The shift is read while the database is open, which gives the button a known state to keep
    // afterwards.
    EXPECT_EQ(v->btn_turno->text(), QStringLiteral("🔒 Cerrar turno"));
    db->close();
    v->actualizar_contadores();
    EXPECT_EQ(texto_entero_de_barra(v->btn_alertas), QStringLiteral("🔔 Alertas (?)"));
    EXPECT_EQ(texto_entero_de_barra(v->btn_cuentas), QStringLiteral("🧾 Cuentas por cobrar (?)"));
    EXPECT_EQ(texto_entero_de_barra(v->btn_promociones), QStringLiteral("🏷 Promociones (?)"));
    EXPECT_EQ(texto_entero_de_barra(v->btn_notas), QStringLiteral("📝 Notas (?)"));
    // The counters admit that they do not know, but the shift button keeps its last known state.
    // Falling back to "Abrir turno" would claim that no shift is open.
    EXPECT_EQ(v->btn_turno->text(), QStringLiteral("🔒 Cerrar turno"));
}

TEST_F(ContadoresTest, LaVentaYLaDevolucionRecuentan)
{
    VentanaPrincipal *v = ventana(admin);
    CajaDePrueba *c = caja_de(v);
    ASSERT_TRUE(c->on_venta_realizada);
    // Written straight to the database, so the button knows nothing of it until something triggers
    // a recount.
    db->set_notas_personalizadas({QStringLiteral("uno"), QString(), QString()});
    // The counter is ready for the next scan before the counts; they follow at once.
    c->on_venta_realizada(42);
    EXPECT_EQ(texto_entero_de_barra(v->btn_notas), QStringLiteral("📝 Notas"));
    // The recount waits in the event queue, so it has not happened when the callback returns.
    // Running the events once is enough to see it.
    QCoreApplication::processEvents();
    EXPECT_EQ(texto_entero_de_barra(v->btn_notas), QStringLiteral("📝 Notas (1)"));
    db->set_notas_personalizadas({QStringLiteral("uno"), QStringLiteral("dos"), QString()});
    // A call without a sale number has to recount just like one that carries it.
    c->on_venta_realizada(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(texto_entero_de_barra(v->btn_notas), QStringLiteral("📝 Notas (2)"));
}

TEST_F(ContadoresTest, ElCatalogoCambiadoRepiteLaBusquedaDeLaCaja)
{
    VentanaPrincipal *v = ventana(admin);
    producto(QStringLiteral("Lápiz"), 1, 5);
    // A change in the catalogue reaches two places: the checkout repeats its search, and the
    // alerts are recounted, where stock of 1 under a minimum of 5 adds one.
    v->_al_cambiar_catalogo();
    EXPECT_EQ(caja_de(v)->busquedas, 1);
    EXPECT_EQ(texto_entero_de_barra(v->btn_alertas), QStringLiteral("🔔 Alertas (1)"));
}

TEST_F(ContadoresTest, ElBotonDeTurnoLlamaALaCajaYSeRepinta)
{
    VentanaPrincipal *v = ventana(admin);
    // The checkout opens the shift when asked.
    caja_de(v)->al_turno = [this] { abrir_turno(); };
    v->btn_turno->click();
    EXPECT_EQ(caja_de(v)->turnos, 1);
    // The button is repainted after the checkout returns, so it shows the shift that was opened
    // during the click.
    EXPECT_EQ(v->btn_turno->text(), QStringLiteral("🔒 Cerrar turno"));
}

// ---- Shortcuts ----------------------------------------------------------------------------

TEST_F(VentanaPrincipalTest, AtajosSoloAPantallasQueExisten)
{
    db->set_config(QStringLiteral("atajos_teclado"), QStringLiteral("{\"F5\": \"tab:auditoria\"}"));
    VentanaPrincipal *c = ventana(cajero);
    // The cashier has no audit screen, so the stored shortcut is dropped for this window and stays
    // in the settings for the administrator.
    EXPECT_TRUE(c->atajos.isEmpty());

    VentanaPrincipal *a = ventana(admin);
    ASSERT_EQ(a->atajos.size(), 1);
    EXPECT_EQ(a->atajos.first()->key(), QKeySequence(Qt::Key_F5));
    // Emitting the signal runs the action without depending on keyboard focus or on the window
    // being active.
    emit a->atajos.first()->activated();
    EXPECT_EQ(a->pantalla_actual, QStringLiteral("auditoria"));

    // Reassigned: only the new one is left. A bare id is accepted too.
    db->set_config(QStringLiteral("atajos_teclado"),
                   QStringLiteral("{\"F5\": \"clientes\", \"Ctrl+K\": \"tab:no_existe\"}"));
    a->aplicar_atajos();
    ASSERT_EQ(a->atajos.size(), 1);
    // Counts the real objects and not just the window's list. An old shortcut left alive on the
    // same key would make F5 ambiguous, and Qt would then not activate either of them.
    EXPECT_EQ(a->findChildren<QShortcut *>().size(), 1);
    emit a->atajos.first()->activated();
    EXPECT_EQ(a->pantalla_actual, QStringLiteral("clientes"));

    // Broken JSON, an array, a bare string and an empty value all end with no shortcuts. The first
    // one also proves that the shortcut set above is removed and not kept from the last good
    // reading.
    for (const char *malo : {"{no es json", "[\"F5\"]", "\"F5\"", ""}) {
        db->set_config(QStringLiteral("atajos_teclado"), QString::fromUtf8(malo));
        a->aplicar_atajos();
        EXPECT_TRUE(a->atajos.isEmpty()) << malo;
    }
}

// ---- Devices ------------------------------------------------------------------------------

TEST_F(VentanaPrincipalTest, UnCambioDesdeElTelefonoRefrescaLaPantallaVisible)
{
    VentanaPrincipal *v = ventana(admin);
    auto telefonos = std::make_shared<EstadoDeServidor>();
    auto movil = std::make_shared<EstadoDeServidor>();
    v->servidor_telefonos = std::make_unique<ServidorLanDePrueba>(telefonos);
    v->servidor_movil = std::make_unique<ServidorLanDePrueba>(movil);
    v->mostrar(QStringLiteral("clientes"));
    PantallaQueCuenta *clientes = pantalla_de(v, QStringLiteral("clientes"));
    // Both servers still report zero changes, the same as the window remembers, so the poll that
    // follows must do nothing.
    const int antes = clientes->refrescos;

    v->_al_cambiar_desde_el_telefono();
    EXPECT_EQ(clientes->refrescos, antes);

    db->set_notas_personalizadas({QStringLiteral("de la app"), QString(), QString()});
    movil->cuenta = 1;
    v->_al_cambiar_desde_el_telefono();
    EXPECT_EQ(clientes->refrescos, antes + 1);
    EXPECT_EQ(texto_entero_de_barra(v->btn_notas), QStringLiteral("📝 Notas (1)"));
    // The server's figure is a running total. Polling again with the same value means no news, so
    // the screen is not read again.
    v->_al_cambiar_desde_el_telefono();
    EXPECT_EQ(clientes->refrescos, antes + 1);
    // A jump from 0 to 5 gives one refresh, because what matters is that the total differs. The
    // phones' server is followed separately from the mobile one.
    telefonos->cuenta = 5;
    v->_al_cambiar_desde_el_telefono();
    EXPECT_EQ(clientes->refrescos, antes + 2);

    // On the checkout only the counters change.
    v->mostrar(QStringLiteral("ventas"));
    CajaDePrueba *c = caja_de(v);
    // The visible screen is refreshed on a change except when it is the checkout, which is left as
    // it is while the counters are brought up to date.
    const int de_la_caja = c->refrescos;
    db->set_notas_personalizadas({QStringLiteral("a"), QStringLiteral("b"), QString()});
    movil->cuenta = 2;
    v->_al_cambiar_desde_el_telefono();
    EXPECT_EQ(c->refrescos, de_la_caja);
    EXPECT_EQ(texto_entero_de_barra(v->btn_notas), QStringLiteral("📝 Notas (2)"));
}

TEST_F(VentanaPrincipalTest, SinServidoresElMovilNoEnciende)
{
    VentanaPrincipal *v = ventana(admin);
    // The window builds its servers; this test runs it without them (and without listening).
    v->apagar_servidores();
    v->servidor_telefonos.reset();
    v->servidor_movil.reset();
    EXPECT_FALSE(v->encender_movil());
    // Polling without servers must not touch the empty pointers, and the timer goes on afterwards.
    v->_al_cambiar_desde_el_telefono();
    EXPECT_TRUE(v->reloj_telefono->isActive());
    // In milliseconds: the phones are polled every 1.5 seconds, the counters every 30 seconds, and
    // a backup is made every 20 minutes.
    EXPECT_EQ(v->reloj_telefono->interval(), 1500);
    EXPECT_EQ(v->reloj_contadores->interval(), 30000);
    EXPECT_EQ(v->reloj_respaldo->interval(), 1200000);

    auto movil = std::make_shared<EstadoDeServidor>();
    v->servidor_movil = std::make_unique<ServidorLanDePrueba>(movil);
    // The same server fails while its port is taken and starts once it is free, so a failed
    // attempt must not discard it or prevent another try.
    movil->puerto_libre = false;
    EXPECT_FALSE(v->encender_movil());
    movil->puerto_libre = true;
    EXPECT_TRUE(v->encender_movil());
}

// ---- Theme --------------------------------------------------------------------------------

TEST_F(VentanaPrincipalTest, CambiarTemaGuardaRepintaYRefrescaTodo)
{
    // With no theme given, the window takes the stored one, which is light in a new database.
    VentanaPrincipal *v = ventana(admin, std::nullopt);
    EXPECT_FALSE(v->oscuro);
    PantallaQueCuenta *clientes = pantalla_de(v, QStringLiteral("clientes"));
    const int antes = clientes->refrescos;
    v->cambiar_tema(true);
    EXPECT_TRUE(v->oscuro);
    EXPECT_TRUE(tema_oscuro_guardado(*db));
    // The style sheet is set on the window and also on the screen already built, so both have to
    // be renewed when the theme changes.
    EXPECT_EQ(v->styleSheet(), hoja(true));
    EXPECT_TRUE(clientes->oscuro);
    EXPECT_EQ(clientes->styleSheet(), hoja(true));
    EXPECT_EQ(clientes->refrescos, antes + 1);
    EXPECT_TRUE(caja_de(v)->oscuro);
    EXPECT_TRUE(v->marco_rail->styleSheet().contains(color_del_rail(true)));

    // The checkout button takes its colour again from the settings.
    db->set_config(QStringLiteral("color_ventas_fondo"), QStringLiteral("#4db6ac"));
    v->repintar();
    EXPECT_TRUE(v->boton_de(QStringLiteral("ventas"))->styleSheet().contains("#4db6ac"));

    // A window without a theme flag takes the saved one.
    VentanaPrincipal *otra = ventana(cajero, std::nullopt);
    // The dark theme came from the database, since the second window shares nothing else with the
    // first. Its checkout has to receive it as well.
    EXPECT_TRUE(otra->oscuro);
    EXPECT_TRUE(caja_de(otra)->oscuro);
    v->cambiar_tema(false);
}

TEST_F(VentanaPrincipalTest, LosPermisosQueRecibenLasPantallas)
{
    // What the window hands to the factories: the cashier's flags, or everything for the owner.
    std::optional<ArgumentosPantalla> visto;
    ConFabrica inventario(QStringLiteral("inventario"), [&](const ArgumentosPantalla &a) {
        // Keeps a copy of the arguments that outlives the factory call, so the permissions can be
        // questioned once the screen is built.
        visto.emplace(a);
        return new PantallaQueCuenta(a.db, a.empleado_getter, a.oscuro);
    });
    Registro permisos = PERMISOS_CAJERO_DEFAULT();
    permisos["editar_precios"] = true;
    db->set_permisos_empleado(cajero.entero(QStringLiteral("id")), permisos);
    // The screen is built when it is first shown.
    ventana(cajero)->mostrar(QStringLiteral("inventario"));
    ASSERT_TRUE(visto);
    EXPECT_FALSE(visto->es_admin);
    EXPECT_EQ(visto->empleado_getter(), QStringLiteral("caja1"));
    // One flag differs from the default: editar_precios, switched on above. A permission nobody
    // has defined is denied to a cashier.
    const std::pair<const char *, bool> cajero_puede[] = {
        {"agregar_producto", false}, {"editar_precios", true},        {"eliminar_producto", false},
        {"ver_reportes", false},     {"gestionar_promociones", true}, {"eliminar_clientes", true},
        {"no_existe", false},
    };
    for (const auto &[permiso, puede] : cajero_puede)
        EXPECT_EQ(visto->puede(permiso), puede) << permiso;

    // Emptied so that the next check proves the factory was called again for the administrator's
    // window.
    visto.reset();
    ventana(admin)->mostrar(QStringLiteral("inventario"));
    ASSERT_TRUE(visto);
    EXPECT_TRUE(visto->es_admin);
    // The same names are asked again and the stored values are ignored: the owner is granted
    // everything, even the undefined permission.
    for (const auto &[permiso, puede] : cajero_puede)
        EXPECT_TRUE(visto->puede(permiso)) << permiso;
}

// A count that cannot be read is not a zero: the badge shows "?", says why on the pointer, and
// its dialog does not open blank (saving blank notes would erase them).
TEST_F(VentanaPrincipalTest, UnaCuentaQueNoSeLeeNoSeMuestraComoCero)
{
    db->registrar_deuda_inicial(
        db->agregar_cliente(QStringLiteral("Lupita"), QStringLiteral("5512345678")), 250.0,
        QString(), QStringLiteral("Libreta"));
    // No days are given, so the promotion counts whatever the day on which the test runs.
    db->agregar_promocion_dia(15, std::nullopt, QStringLiteral("TODOS"), QString(), QString());
    db->set_notas_personalizadas({QStringLiteral("Surtir el viernes"), QString(), QString()});
    VentanaPrincipal *v = ventana(admin);
    struct Caso
    {
        const char *tabla;
        QPushButton *boton;
        QString leida;
        QString sin_leer;
        // Opens the dialog behind the button. Left empty for the accounts, where just the badge
        // and its tooltip are checked.
        std::function<void()> abrir;
        QString titulo;
    };
    // Each row names the table to make unreadable and the button that depends on it. The notes
    // have no table of their own: they are stored in "config".
    const QList<Caso> casos{
        {"deudas_iniciales",
         v->btn_cuentas,
         QStringLiteral("🧾 Cuentas por cobrar (1)"),
         QStringLiteral("🧾 Cuentas por cobrar (?)"),
         {},
         {}},
        {"promociones", v->btn_promociones, QStringLiteral("🏷 Promociones (1)"),
         QStringLiteral("🏷 Promociones (?)"), [v] { v->_promociones(); },
         QStringLiteral("No se pudo leer la lista de promociones")},
        {"config", v->btn_notas, QStringLiteral("📝 Notas (1)"), QStringLiteral("📝 Notas (?)"),
         [v] { v->_notas(); }, QStringLiteral("No se pudo leer la lista de notas")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tabla);
        {
            // The table is unreadable while this object lives. The inner braces end its life
            // before the recount below, which needs the table back.
            TablaIlegible fuera(db->db_name, QString::fromLatin1(c.tabla));
            v->actualizar_contadores();
            EXPECT_EQ(texto_entero_de_barra(c.boton), c.sin_leer);
            EXPECT_TRUE(c.boton->toolTip().startsWith(QStringLiteral("No se pudo leer")));
            if (c.abrir) {
                // Created inside the loop so that its list starts empty for each case and holds
                // just what this dialog opened.
                VigilanteDeModales vigilante;
                c.abrir();
                EXPECT_EQ(vigilante.cuantas(c.titulo), 1)
                    << vigilante.titulos().join(u'|').toStdString();
                // One box in total, the one that reports the failure. The dialog itself did not
                // open after it, so there was nothing blank to save.
                EXPECT_EQ(vigilante.vistas.size(), 1);
            }
        }
        v->actualizar_contadores();
        // The first good reading restores the number and clears the tooltip, so a passing failure
        // leaves no trace on the button.
        EXPECT_EQ(texto_entero_de_barra(c.boton), c.leida);
        EXPECT_TRUE(c.boton->toolTip().isEmpty());
    }
}
