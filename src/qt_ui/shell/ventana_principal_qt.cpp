// Building the main window, its top bar and rail, showing screens, the rail's fold, the keyboard
// shortcuts and the repaint after a change of theme or appearance.
#include "qt_ui/shell/ventana_principal_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "database/database.h"
#include "qt_ui/shell/actualizacion_qt.h"
#include "qt_ui/shell/barra_superior_qt.h"
#include "qt_ui/caja/caja_interfaz_qt.h"
#include "qt_ui/shell/configuracion_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "qt_ui/shell/navegacion_qt.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/shell/registro_pantallas_qt.h"
#include "tienda/respaldos.h"
#include "nucleo/rutas.h"
#include "red/servidores_lan.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Appended after the base style, so these rules win over its own. The 5 px bar and 11 px padding
// start the text 16 px from the button's left edge.
const QString ACTIVO_EXTRA =
    QStringLiteral("\nQPushButton { border-left: 5px solid white; padding-left: 11px; }");
// Folded, the rail leaves an icon's width inside its margins: no side padding, or the buttons
// would be cut at the right.
const QString PLEGADO_EXTRA =
    QStringLiteral("\nQPushButton { padding-left: 0px; padding-right: 0px; }");
// Goes after PLEGADO_EXTRA when the button is both folded and active: the bar is added and the
// left padding stays at zero, leaving the icon its room.
const QString ACTIVO_PLEGADO_EXTRA =
    QStringLiteral("\nQPushButton { border-left: 5px solid white; padding-left: 0px; }");

// Light buttons on the light bar; in the dark theme, the dark panels' own.
QString estilo_boton_de_barra(bool oscuro)
{
    // The shift button is not painted from here: its colour tells whether a shift is open, and
    // pintar_turno() sets it.
    if (oscuro)
        return estilo_boton(QString(O_PANEL), QString(O_TEXTO), QString(O_BORDE),
                            QStringLiteral("#6b7079"));
    return estilo_boton(QStringLiteral("white"), QStringLiteral("#333333"), QString(),
                        QString(BORDE_BOTON));
}

// Leaves the button without a style; pintar_rail() gives it one, at the end of the constructor and
// again on a theme change.
QPushButton *boton_de_barra(const QString &texto, QWidget *padre)
{
    auto *b = new QPushButton(texto, padre);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

// Without a value for `oscuro` the stored theme is used. The parameter hides the member of the
// same name, which is why the body writes this->oscuro: the parameter is an optional and may be
// empty.
VentanaPrincipal::VentanaPrincipal(Database &db, const Fila &empleado, std::optional<bool> oscuro,
                                   QWidget *padre)
    : QWidget(padre), db(db), empleado(empleado),
      oscuro(oscuro ? *oscuro : tema_oscuro_guardado(db))
{
    // 2-3. Title, icon, size.
    poner_nombre_del_negocio();
    const QString ico = QDir(rutas::BASE_DIR()).filePath(QStringLiteral("logo.ico"));
    if (QFile::exists(ico))
        setWindowIcon(QIcon(ico));
    else
        poner_icono_ventana(this, QStringLiteral("✏"));
    resize(tamano_que_cabe(this, 1600, 900));
    setMinimumSize(900, 520);

    // 4. Menu bar, top bar, body.
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    barra_menu = new QMenuBar(this);
    raiz->setMenuBar(barra_menu);
    armar_menu();
    raiz->addWidget(_barra_superior());

    // 5-6. The body: the rail in a frame that scrolls vertically only, then the stack.
    auto *cuerpo = new QHBoxLayout();
    cuerpo->setContentsMargins(0, 0, 0, 0);
    cuerpo->setSpacing(0);
    rail_ = new QWidget();
    rail_->setObjectName(QStringLiteral("rail_contenido"));
    auto *capa_rail = new QVBoxLayout(rail_);
    capa_rail->setContentsMargins(8, 12, 8, 12);
    capa_rail->setSpacing(4);
    marco_rail = new QFrame(this);
    marco_rail->setObjectName(QStringLiteral("rail"));
    auto *capa_marco = new QVBoxLayout(marco_rail);
    capa_marco->setContentsMargins(0, 0, 0, 0);
    capa_marco->addWidget(area_con_barras(rail_, false));
    cuerpo->addWidget(marco_rail);
    paginas = new QStackedWidget(this);
    cuerpo->addWidget(paginas, 1);
    raiz->addLayout(cuerpo, 1);
    // Read before the first rail button is made, because pintar_boton() already chooses its style
    // by it.
    plegado = menu_plegado_guardado(db);

    // 7-8. The LAN servers: the register server starts now; the phone server is only created.
    auto servidor = servidores_lan::crear_servidor_telefonos(db, empleado_getter());
    // Only a server that did start is kept. One that could not is destroyed with the local
    // variable, and a null servidor_telefonos tells the poll and apagar_servidores() that there is
    // nothing to ask or stop.
    if (servidor && servidor->encender())
        servidor_telefonos = std::move(servidor);
    // Kept even while it is off: encender_movil() starts it later, and the screens receive a
    // pointer to it below.
    servidor_movil = servidores_lan::crear_servidor_movil(db);

    // 9. The device-change poll.
    reloj_telefono = new QTimer(this);
    reloj_telefono->setInterval(MS_ENTRE_MIRADAS_AL_TELEFONO);
    connect(reloj_telefono, &QTimer::timeout, this,
            &VentanaPrincipal::_al_cambiar_desde_el_telefono);
    reloj_telefono->start();

    // 10-12. The checkout first, then every group with something this employee may see. Only
    // the checkout is built now; the others when they are first shown.
    argumentos_ = std::make_unique<ArgumentosPantalla>(db, empleado_getter(), this->oscuro);
    // Kept as a member because screens are built from it long after the constructor ends. It must
    // be in place before the first _pagina(), which returns nullptr without it.
    ArgumentosPantalla &argumentos = *argumentos_;
    argumentos.es_admin = es_admin();
    // An administrator's permissions are left unread; puede_ver() is told about es_admin
    // separately.
    if (!argumentos.es_admin)
        argumentos.permisos = db.get_permisos_empleado(empleado.entero(QStringLiteral("id")));
    argumentos.al_cambiar_catalogo = [this] { _al_cambiar_catalogo(); };
    argumentos.actualizar_contadores = [this] { actualizar_contadores(); };
    // The sale's id is not needed. The recount waits for the event loop, so several sales reported
    // before it runs cost a single recount.
    argumentos.on_venta_realizada = [this](std::optional<qint64>) { recontar_tras_la_venta(); };
    // A bare pointer: the window keeps the ownership, and apagar_servidores() stops this server
    // without releasing it.
    argumentos.servidor_movil = servidor_movil.get();

    capa_rail->addWidget(
        _boton_nav(VENTAS().id, VENTAS().etiqueta, color_de_la_caja(db), QString(TEXTO_VENTAS)));
    // The frame comes first, since _pagina() finds nothing to fill without it. The checkout is
    // built at once because caja() looks for it among the built screens, and the alert count adds
    // its held sales.
    agregar_pantalla(VENTAS().id);
    _pagina(VENTAS().id);
    for (const GrupoNavegacion &grupo : GRUPOS()) {
        // An entry the employee may not see gets neither a button nor a frame. As mostrar() and
        // aplicar_atajos() both go by the frames, a stored shortcut cannot open it either.
        QList<EntradaNavegacion> visibles;
        for (const EntradaNavegacion &e : grupo.entradas)
            if (puede_ver(e, argumentos.es_admin, argumentos.permisos))
                visibles << e;
        if (visibles.isEmpty())
            continue;
        capa_rail->addSpacing(10);
        auto *titulo = new QLabel(QStringLiteral("%1  %2").arg(grupo.icono, grupo.etiqueta), rail_);
        titulo->setObjectName(QStringLiteral("titulo_grupo"));
        titulos_ << TituloGrupo{titulo, grupo.color};
        capa_rail->addWidget(titulo);
        for (const EntradaNavegacion &e : visibles) {
            capa_rail->addWidget(
                _boton_nav(e.id, e.etiqueta, grupo.color, QStringLiteral("white")));
            agregar_pantalla(e.id);
        }
    }

    // 13. The fold button at the bottom.
    capa_rail->addStretch(1);
    btn_plegar = new QPushButton(QString(), rail_);
    btn_plegar->setObjectName(QStringLiteral("plegar"));
    btn_plegar->setCursor(Qt::PointingHandCursor);
    btn_plegar->setMinimumHeight(28);
    connect(btn_plegar, &QPushButton::clicked, this, &VentanaPrincipal::alternar_plegado);
    capa_rail->addWidget(btn_plegar);

    // 14.
    aplicar_plegado();
    pintar_rail();
    setStyleSheet(hoja(this->oscuro));
    // Has to follow the last agregar_pantalla(): a shortcut whose screen has no frame yet would be
    // dropped.
    aplicar_atajos();
    actualizar_contadores();
    // The checkout was built above, so this call counts as a later showing and refreshes it. If
    // that build failed, this is the second try.
    mostrar(VENTAS().id);

    // 15. Counters every 30 s, the silent backup every 20 minutes.
    reloj_contadores = new QTimer(this);
    reloj_contadores->setInterval(MS_ENTRE_CONTADORES);
    connect(reloj_contadores, &QTimer::timeout, this, &VentanaPrincipal::actualizar_contadores);
    reloj_contadores->start();
    reloj_respaldo = new QTimer(this);
    reloj_respaldo->setInterval(respaldos::INTERVALO_RESPALDO_PERIODICO_MS);
    connect(reloj_respaldo, &QTimer::timeout, this, &VentanaPrincipal::_respaldo_periodico);
    reloj_respaldo->start();
}

void VentanaPrincipal::armar_menu()
{
    configuracion_qt::armar_menu(*this, barra_menu);
}

// Builds the bar with provisional texts: the counts read 0 and the shift button says "Abrir turno"
// until the constructor calls actualizar_contadores(). The widgets made here must exist before
// pintar_rail() and the counters run.
QWidget *VentanaPrincipal::_barra_superior()
{
    auto *barra = new QWidget();
    barra->setObjectName(QStringLiteral("barra_superior"));
    auto *fila = new QHBoxLayout(barra);
    fila->setContentsMargins(16, 6, 16, 6);
    fila->setSpacing(8);

    // The constructor has already set the window title by now, but this label did not exist then,
    // so it takes the name itself.
    etiqueta_negocio = new EtiquetaQueSeEncoge(nombre_del_negocio(), barra);
    etiqueta_negocio->setObjectName(QStringLiteral("nombre_negocio"));
    etiqueta_negocio->setStyleSheet(
        QStringLiteral("font-weight: bold; font-size: %1pt;").arg(PT_MEDIANA));
    fila->addWidget(etiqueta_negocio);
    fila->addStretch(1);

    // Created here but started apart, by iniciar_buscador_actualizaciones(). What it finds reaches
    // the button through the signal `nueva`.
    buscador_actualizaciones =
        new BuscadorDeActualizaciones(this, consulta_en(direccion_del_catalogo(db)));
    btn_actualizacion = new BotonActualizacion(barra);
    connect(buscador_actualizaciones, &BuscadorDeActualizaciones::nueva, btn_actualizacion,
            &BotonActualizacion::mostrar);
    fila->addWidget(btn_actualizacion);

    btn_alertas = boton_de_barra(QStringLiteral("🔔 Alertas (0)"), barra);
    connect(btn_alertas, &QPushButton::clicked, this, &VentanaPrincipal::_alertas);
    btn_cuentas = boton_de_barra(QStringLiteral("🧾 Cuentas por cobrar (0)"), barra);
    connect(btn_cuentas, &QPushButton::clicked, this, &VentanaPrincipal::_cuentas);
    btn_notas = boton_de_barra(QStringLiteral("📝 Notas"), barra);
    connect(btn_notas, &QPushButton::clicked, this, &VentanaPrincipal::_notas);
    btn_promociones = boton_de_barra(QStringLiteral("🏷 Promociones (0)"), barra);
    connect(btn_promociones, &QPushButton::clicked, this, &VentanaPrincipal::_promociones);
    for (QPushButton *b : {btn_alertas, btn_cuentas, btn_notas, btn_promociones})
        fila->addWidget(b);
    fila->addSpacing(12);

    // A full name that is empty or only spaces gives way to the user name: with usuario "caja1"
    // and no administrator rights the label reads "caja1 (Empleado)". Both values go into one
    // arg() call, so a "%2" inside a name is not taken for a placeholder.
    const QString nombre = empleado.texto(QStringLiteral("nombre_completo")).trimmed();
    etiqueta_empleado = new EtiquetaQueSeEncoge(
        QStringLiteral("%1 (%2)").arg(
            nombre.isEmpty() ? empleado.texto(QStringLiteral("usuario")) : nombre,
            es_admin() ? QStringLiteral("Administrador") : QStringLiteral("Empleado")),
        barra);
    etiqueta_empleado->setObjectName(QStringLiteral("ayuda"));
    fila->addWidget(etiqueta_empleado);

    btn_turno = new QPushButton(QStringLiteral("💰 Abrir turno"), barra);
    btn_turno->setCursor(Qt::PointingHandCursor);
    btn_turno->setStyleSheet(estilo_boton(QString(EXITO)));
    connect(btn_turno, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo completar la acción"), [this] {
                // The button is repainted from the database afterwards rather than flipped, since
                // the shift may be just as it was if the user backs out.
                if (CajaInterfaz *c = caja())
                    c->_turno();
                pintar_turno();
            }));
    fila->addWidget(btn_turno);

    btn_cambiar_usuario = boton_de_barra(QStringLiteral("Cambiar de usuario"), barra);
    connect(btn_cambiar_usuario, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo cambiar de usuario"),
                    [this] { _cambiar_usuario(); }));
    fila->addWidget(btn_cambiar_usuario);

    // A narrow window scrolls the bar sideways instead of squeezing its buttons.
    auto *marco = new QScrollArea();
    marco->setObjectName(QStringLiteral("marco_barra_superior"));
    marco->setWidget(barra);
    marco->setWidgetResizable(true);
    marco->setFrameShape(QFrame::NoFrame);
    marco->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    marco->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    new RepartoDeLaBarra(marco, barra, etiqueta_negocio, etiqueta_empleado,
                         {btn_alertas, btn_cuentas, btn_notas, btn_promociones});
    return marco;
}

// Makes a rail button and records it in botones_, the list that painting, folding and boton_de()
// walk. Its colours are stored too, because a button's style is rebuilt whole whenever its state
// changes.
QPushButton *VentanaPrincipal::_boton_nav(const QString &ident, const QString &etiqueta,
                                          const QString &fondo, const QString &texto)
{
    auto *b = new QPushButton(etiqueta, rail_);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(38);
    b->setProperty("id_pantalla", ident);
    // The id is captured by value: `ident` is a reference that may be gone by the time of the
    // click.
    connect(b, &QPushButton::clicked, this, [this, ident] { mostrar(ident); });
    botones_ << BotonNav{ident, etiqueta, b, fondo, texto};
    pintar_boton(botones_.last(), false);
    return b;
}

// Reserves an empty scroll frame in the stack; _pagina() puts the screen inside when it is first
// needed. Having a frame is what makes an id one that can be shown.
void VentanaPrincipal::agregar_pantalla(const QString &ident)
{
    QScrollArea *marco = area_con_barras(nullptr);
    marco->setProperty("id_pantalla", ident);
    marcos_.insert(ident, marco);
    paginas->addWidget(marco);
}

VentanaPrincipal::~VentanaPrincipal()
{
    // Nothing may leave a destructor; a server that fails to stop goes with the process.
    try {
        apagar_servidores();
    } catch (...) {
    }
    // A backup still copying ends first; its result has no window left to be told in.
    if (hilo_respaldo_) {
        // Destroying a QThread that is still running aborts the program, so closing may block here
        // until the copy is done.
        hilo_respaldo_->wait();
        delete hilo_respaldo_;
    }
}

// ---- The contract ------------------------------------------------------------------------

QString VentanaPrincipal::nombre_del_negocio() const
{
    // Only a title: an unread name is the default one, and the window stays usable.
    try {
        const QString nombre =
            db.get_config(QStringLiteral("nombre_quelmora"), QString(NOMBRE_POR_DEFECTO));
        // The default above serves a name never stored; this one serves a name stored empty. A
        // name made only of spaces is kept as it is.
        return nombre.isEmpty() ? QString(NOMBRE_POR_DEFECTO) : nombre;
    } catch (...) {
        return QString(NOMBRE_POR_DEFECTO);
    }
}

void VentanaPrincipal::poner_nombre_del_negocio()
{
    // Called first from the constructor, before the top bar exists, hence the test on the label;
    // later calls update both the title and the label.
    const QString nombre = nombre_del_negocio();
    setWindowTitle(QStringLiteral("Sistema de Velostra - %1").arg(nombre));
    if (etiqueta_negocio)
        etiqueta_negocio->setText(nombre);
}

// Reads the employee when called, not when created, and gives the user name, not the full name. It
// captures this window, so it must not be called after the window is gone.
EmpleadoGetter VentanaPrincipal::empleado_getter() const
{
    return [this] { return empleado.texto(QStringLiteral("usuario")); };
}

bool VentanaPrincipal::es_admin() const
{
    return empleado.entero(QStringLiteral("es_admin")) != 0;
}

// Returns the built screen, building it on the first request. It gives nullptr when the id has no
// frame, which includes screens hidden from this employee, and a provisional page when the build
// throws.
QWidget *VentanaPrincipal::_pagina(const QString &ident)
{
    if (QWidget *hecha = pantallas_.value(ident, nullptr))
        return hecha;
    QScrollArea *marco = marcos_.value(ident, nullptr);
    if (!marco || !argumentos_)
        return nullptr;
    // The theme may have changed since the arguments were prepared, and a screen is built with the
    // one in force now.
    argumentos_->oscuro = oscuro;
    QWidget *pantalla = nullptr;
    try {
        pantalla = registro_pantallas::construir(ident, *argumentos_);
    } catch (...) {
        // Shown from a click: nothing may leave here. The safety net stands in for it, and the
        // next showing tries to build the screen again.
        auto *red = new PantallaProvisional(db, empleado_getter(), oscuro);
        // The provisional page is not entered in pantallas_: construida() stays false, which is
        // what brings the new attempt, and caja() returns nullptr if the page stands in for the
        // checkout.
        red->setProperty("id_pantalla", ident);
        marco->setWidget(red);
        return red;
    }
    pantalla->setProperty("id_pantalla", ident);
    pantallas_.insert(ident, pantalla);
    // Keeps the order of construction, which pantallas() follows.
    orden_ << ident;
    // QScrollArea deletes the widget it held, so a provisional page from an earlier failure goes
    // away here; pointers to it must not be kept.
    marco->setWidget(pantalla);
    return pantalla;
}

bool VentanaPrincipal::construida(const QString &ident) const
{
    return pantallas_.contains(ident);
}

QList<QWidget *> VentanaPrincipal::pantallas() const
{
    // Only screens really built: those not opened yet and provisional pages are left out, so a
    // repaint does not force any to be built.
    QList<QWidget *> lista;
    for (const QString &id : orden_)
        lista << pantallas_.value(id);
    return lista;
}

// Null until the checkout has been built successfully, so callers test the result before using it.
CajaInterfaz *VentanaPrincipal::caja() const
{
    return dynamic_cast<CajaInterfaz *>(pantallas_.value(VENTAS().id, nullptr));
}

QPushButton *VentanaPrincipal::boton_de(const QString &ident) const
{
    for (const BotonNav &nav : botones_)
        if (nav.id == ident)
            return nav.boton;
    return nullptr;
}

// Searches the whole navigation, including entries this employee cannot see. An unknown id comes
// back as its own label.
QString VentanaPrincipal::etiqueta_de(const QString &ident) const
{
    if (ident == VENTAS().id)
        return VENTAS().etiqueta;
    for (const GrupoNavegacion &g : GRUPOS())
        for (const EntradaNavegacion &e : g.entradas)
            if (e.id == ident)
                return e.etiqueta;
    return ident;
}

// Shows a screen, moves the highlight to its button and refreshes it. An id without a frame is
// ignored, and the current screen stays.
void VentanaPrincipal::mostrar(const QString &ident)
{
    QScrollArea *marco = marcos_.value(ident, nullptr);
    if (!marco)
        return;
    // Must be asked before _pagina(), which changes the answer. First opening: false here and true
    // below, so a screen that reads while being built is not read twice. Second opening: true
    // here, so it is refreshed. Failed build: false both times, and the provisional page goes on
    // to the refresh.
    const bool ya_estaba = construida(ident);
    QWidget *pagina = _pagina(ident);
    // Runs while pantalla_actual still names the previous screen. Showing the current screen again
    // turns its button off and then on; on the window's first showing the name is empty and
    // nothing matches.
    for (const BotonNav &nav : botones_)
        if (nav.id == pantalla_actual)
            pintar_boton(nav, false);
    paginas->setCurrentWidget(marco);
    for (const BotonNav &nav : botones_)
        if (nav.id == ident)
            pintar_boton(nav, true);
    pantalla_actual = ident;
    // A screen built just now has read what it shows while it was built; reading it again at
    // once would only double its first opening.
    if (!ya_estaba && construida(ident) && leida_al_construirse(pagina))
        return;
    // Showing a screen swallows the failures of its refresh: each screen says on itself what it
    // could not read.
    try {
        refrescar_pantalla(pagina);
    } catch (...) {
    }
}

void VentanaPrincipal::_al_cambiar_catalogo()
{
    // The checkout's search is repeated as a courtesy; what it cannot read it says itself.
    if (CajaInterfaz *c = caja()) {
        try {
            c->_buscar();
        } catch (...) {
        }
    }
    // Outside the try, so the counters are brought up to date even when the search failed.
    actualizar_contadores();
}

// ---- Rail ---------------------------------------------------------------------------------

void VentanaPrincipal::pintar_boton(const BotonNav &nav, bool activo)
{
    // The order of the pieces matters, as later rules override earlier ones: base, then folded,
    // then active. A button both folded and active gets all three, with the active variant that
    // adds no padding.
    QString estilo = estilo_boton(nav.fondo, nav.texto);
    if (plegado)
        estilo += PLEGADO_EXTRA;
    if (activo)
        estilo += plegado ? ACTIVO_PLEGADO_EXTRA : ACTIVO_EXTRA;
    nav.boton->setStyleSheet(estilo);
}

void VentanaPrincipal::aplicar_plegado()
{
    // Applies the current value of `plegado` without changing or storing it, so the constructor
    // and the fold button share it.
    marco_rail->setFixedWidth(plegado ? ANCHO_RAIL_PLEGADO : ANCHO_RAIL);
    btn_plegar->setText(plegado ? QStringLiteral("›") : QStringLiteral("‹  Ocultar menú"));
    btn_plegar->setToolTip(plegado ? QStringLiteral("Mostrar el menú completo")
                                   : QStringLiteral("Dejar solo los iconos"));
    for (const BotonNav &nav : botones_) {
        if (plegado) {
            // With only the icon left, the full label moves to the tooltip; unfolded, the label is
            // visible and the tooltip goes back to the screen's help.
            nav.boton->setText(icono_de_etiqueta(nav.etiqueta));
            nav.boton->setToolTip(nav.etiqueta);
        } else {
            nav.boton->setText(nav.etiqueta);
            nav.boton->setToolTip(ayuda_de_pantalla(nav.id));
        }
    }
    for (const TituloGrupo &t : titulos_)
        t.etiqueta->setVisible(!plegado);
    // The padding depends on the fold, so each button's style is built again, keeping the
    // highlight on the current screen.
    for (const BotonNav &nav : botones_)
        pintar_boton(nav, nav.id == pantalla_actual);
}

void VentanaPrincipal::alternar_plegado()
{
    plegado = !plegado;
    // Stored at each change, since the next window, also one opened by a user switch, reads it
    // while being built.
    guardar_menu_plegado(db, plegado);
    aplicar_plegado();
    pintar_rail();
}

void VentanaPrincipal::pintar_rail()
{
    // A thin scroll bar of its own, so that a short screen does not eat the folded rail.
    marco_rail->setStyleSheet(
        QStringLiteral("QFrame#rail, QWidget#rail_contenido { background: %1; }\n"
                       "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }\n"
                       "QScrollBar::handle:vertical { background: %2; border-radius: 4px; "
                       "min-height: 24px; }\n"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical "
                       "{ height: 0; }\n"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical "
                       "{ background: transparent; }")
            .arg(color_del_rail(oscuro), oscuro ? QString(TEXTO_MUY_TENUE) : QString(BORDE_BOTON)));
    for (const TituloGrupo &t : titulos_)
        t.etiqueta->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: %2pt; "
                                                 "padding: 4px 8px; background: transparent;")
                                      .arg(color_de_seccion(t.color, oscuro))
                                      .arg(PT_CHICA));
    // The bar's plain buttons are painted here too, so a theme change needs this one call for rail
    // and bar. btn_turno is left out: its colour follows the shift.
    for (QPushButton *b :
         {btn_alertas, btn_cuentas, btn_notas, btn_promociones, btn_cambiar_usuario})
        if (b)
            b->setStyleSheet(estilo_boton_de_barra(oscuro));
    const QString tenue = oscuro ? QString(O_TEXTO_TENUE) : QString(TEXTO_TENUE);
    const QString encima = oscuro ? QString(O_BORDE) : QString(BORDE);
    btn_plegar->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; "
                                             "border: none; border-radius: 6px; }\n"
                                             "QPushButton:hover { background: %2; }")
                                  .arg(tenue, encima));
}

// ---- Shortcuts ----------------------------------------------------------------------------

void VentanaPrincipal::aplicar_atajos()
{
    // The old shortcuts go first: two QShortcut objects on one key are ambiguous to Qt, and
    // neither would emit activated(). It also lets this be called again after the assignments
    // change.
    qDeleteAll(atajos);
    atajos.clear();
    Registro leidos;
    // Unread shortcuts leave the keys free; the menu still reaches every screen.
    try {
        const QString texto = db.get_config(QStringLiteral("atajos_teclado"), QString()).trimmed();
        // With exceptions turned off, broken JSON gives a discarded value, which the is_object()
        // test below rejects. An empty setting becomes an empty object and assigns no keys.
        leidos = texto.isEmpty() ? Registro::object()
                                 : Registro::parse(texto.toStdString(), nullptr, false);
    } catch (...) {
        return;
    }
    if (!leidos.is_object())
        return;
    for (auto it = leidos.begin(); it != leidos.end(); ++it) {
        if (!it.value().is_string())
            continue;
        // Takes what follows the first colon: "tab:ventas" has it at position 3, so the id is what
        // starts at 4, "ventas". A target without a colon is taken whole as the id.
        const QString destino = QString::fromStdString(it.value().get<std::string>());
        const int dos_puntos = destino.indexOf(QLatin1Char(':'));
        const QString ident = dos_puntos < 0 ? destino : destino.mid(dos_puntos + 1);
        const QKeySequence tecla(QString::fromStdString(it.key()));
        // Skips screens without a frame in this window, so an assignment shared by the shop has no
        // effect for an employee who may not open that screen.
        if (!marcos_.contains(ident) || tecla.isEmpty())
            continue;
        auto *atajo = new QShortcut(tecla, this);
        // The key works while this window is the active one, whichever of its widgets has the
        // focus.
        atajo->setContext(Qt::WindowShortcut);
        atajo->setProperty("id_pantalla", ident);
        connect(atajo, &QShortcut::activated, this, [this, ident] { mostrar(ident); });
        atajos << atajo;
    }
}

// ---- Theme and appearance -----------------------------------------------------------------

void VentanaPrincipal::repintar()
{
    // Loaded before the sheets and colours below are asked for, so they are made after the new
    // appearance is in.
    cargar_apariencia(db);
    setStyleSheet(hoja(oscuro));
    poner_nombre_del_negocio();
    // Only the checkout's button takes its background from a setting; the others keep their
    // group's colour from construction, so this is the only stored one to renew before painting.
    const QString caja_color = color_de_la_caja(db);
    for (BotonNav &nav : botones_)
        if (nav.id == VENTAS().id)
            nav.fondo = caja_color;
    for (const BotonNav &nav : botones_)
        pintar_boton(nav, nav.id == pantalla_actual);
    pintar_rail();
    const QString sheet = hoja(oscuro);
    // Screens not built yet take the theme when they are.
    if (argumentos_)
        argumentos_->oscuro = oscuro;
    for (QWidget *pantalla : pantallas()) {
        // The theme is set before the refresh, so that whatever the screen draws while reloading
        // already uses it.
        poner_oscuro_a_pantalla(pantalla, oscuro);
        pantalla->setStyleSheet(sheet);
        // As when a screen is shown: its own page says what it could not read.
        try {
            // Each screen has its own try: one that fails does not leave the following ones in the
            // old theme.
            refrescar_pantalla(pantalla);
        } catch (...) {
        }
    }
}

void VentanaPrincipal::tras_configurar()
{
    // Lighter than repintar(): the name and the data of the built screens are renewed, while
    // styles, colours and theme stay as they are.
    poner_nombre_del_negocio();
    // As when a screen is shown: its own page says what it could not read.
    for (QWidget *pantalla : pantallas()) {
        try {
            refrescar_pantalla(pantalla);
        } catch (...) {
        }
    }
}

void VentanaPrincipal::cambiar_tema(bool o)
{
    // Set before repintar(), which paints from this member and not from the stored setting;
    // storing it is for windows opened later.
    oscuro = o;
    guardar_tema_oscuro(db, o);
    repintar();
}

// Left to whoever opens the window: the constructor does not call it, and _cambiar_usuario() does
// so once the new window is shown.
void VentanaPrincipal::iniciar_buscador_actualizaciones()
{
    if (buscador_actualizaciones)
        buscador_actualizaciones->iniciar();
}
