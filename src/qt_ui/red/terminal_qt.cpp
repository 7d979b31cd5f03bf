/*
 * Runs a shop till that keeps selling while the server is out of reach. A search fills
 * `articulos`, choosing a row copies it into `carrito`, and charging turns that ticket into a sale
 * handed to the shared `terminal`, whose queue holds what is still to be delivered. Searches,
 * deliveries and sales run on worker threads through `_en_segundo_plano`; each returns a closure
 * that paints the result back on the window's thread, so widgets, `articulos` and `carrito` are
 * touched from there alone. Charging opens two modal dialogs in turn, one for the payment and one
 * that holds the cashier until the sale's outcome is known.
 */
#include "qt_ui/red/terminal_qt.h"

#include "database/fila.h"
#include "database/funciones.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/registro.h"
#include "nucleo/unidades.h"
#include "qt_ui/caja/dialogo_cantidad_qt.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

using cliente_caja::json;

namespace {

// Picks the text to show by the exception's dynamic type: the two types tested here carry a
// message ready for the user, and anything else falls back to `what()`, read as UTF-8 so that
// accents survive.
QString texto_de_error(const std::exception &e)
{
    if (auto *c = dynamic_cast<const cliente_caja::ErrorDeCaja *>(&e))
        return c->mensaje();
    if (auto *v = dynamic_cast<const ErrorValidacion *>(&e))
        return v->mensaje();
    return QString::fromUtf8(e.what());
}

// The description goes in brackets after the name: "Playera" with "Azul M" gives "Playera (Azul
// M)", and with no description the name stands alone, without empty brackets.
QString nombre_a_mostrar(const json &a)
{
    const QString nombre = texto_de(a, "nombre");
    const QString descripcion = texto_de(a, "descripcion");
    return descripcion.isEmpty() ? nombre : QStringLiteral("%1 (%2)").arg(nombre, descripcion);
}

// `padre` is also the context of the connection, so the click handler, which usually captures the
// window, is disconnected once that object is destroyed.
QPushButton *_boton(const QString &texto_boton, const QString &fondo,
                    std::function<void()> al_pulsar, QWidget *padre,
                    const QString &color_texto = QStringLiteral("white"))
{
    auto *b = new QPushButton(texto_boton, padre);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(38);
    b->setStyleSheet(estilo_boton(fondo, color_texto));
    QObject::connect(b, &QPushButton::clicked, padre, [al_pulsar] { al_pulsar(); });
    return b;
}

} // namespace

// ---- jobs ---------------------------------------------------------------------------------------

void Recado::correr()
{
    // Exactly one of `listo` and `fallo` leaves this method, whatever the work does. The window
    // depends on that: the signal is what stops the thread, and the charging dialog stays up until
    // one of them arrives. An exception that escaped from here would end the whole program, hence
    // the catch-all.
    try {
        trabajo_();
    } catch (const std::exception &e) {
        emit fallo(texto_de_error(e));
        return;
    } catch (...) {
        emit fallo(QStringLiteral("Error desconocido."));
        return;
    }
    emit listo();
}

// `trabajo` runs on a new thread and must not touch widgets; what it returns is a second function,
// run afterwards on the window's thread, where painting is allowed. If `trabajo` throws,
// `al_fallar` gets the message there instead. An empty returned function or an empty `al_fallar`
// is skipped.
void VentanaTerminal::_en_segundo_plano(std::function<std::function<void()>()> trabajo,
                                        std::function<void(const QString &)> al_fallar)
{
    // The slot where the worker leaves its closure for the window. It is shared because both
    // lambdas need it and either may be the last to go; it is written before `listo` is emitted
    // and read only once that signal has been delivered.
    auto despues = std::make_shared<std::function<void()>>();
    auto *hilo = new QThread(this);
    // Created without a parent, since Qt refuses to move an object that has one to another thread.
    auto *recado = new Recado([trabajo = std::move(trabajo), despues] { *despues = trabajo(); });
    recado->moveToThread(hilo);
    // The job object now lives in the new thread, so `correr` runs there and not in the window's
    // thread.
    connect(hilo, &QThread::started, recado, &Recado::correr);
    // Both objects clean themselves up when the thread ends: the job must go with its own thread,
    // and the thread object only after it has finished running.
    connect(hilo, &QThread::finished, recado, &QObject::deleteLater);
    connect(hilo, &QThread::finished, hilo, &QObject::deleteLater);
    // Ends the thread's event loop, which would otherwise idle on after the job, and takes the
    // thread off the list that closing the window waits for. The loop breaks right after the
    // removal because the index no longer matches.
    auto acabar = [this, hilo] {
        hilo->quit();
        for (int i = 0; i < trabajos_.size(); ++i)
            if (trabajos_[i].first == hilo) {
                trabajos_.removeAt(i);
                break;
            }
    };
    // With the window as context the call is queued to its thread, and is dropped if the window is
    // destroyed first. The bookkeeping runs before the closure because the closure may open a
    // message box and stay inside it for a long time.
    connect(recado, &Recado::listo, this, [despues, acabar] {
        acabar();
        if (*despues)
            (*despues)();
    });
    // The same order as for success: first the thread is let go, then the failure is told.
    connect(recado, &Recado::fallo, this, [al_fallar, acabar](const QString &error) {
        acabar();
        if (al_fallar)
            al_fallar(error);
    });
    // Listed before it starts, so that no running job is missing from the list when the window
    // closes.
    trabajos_.append({hilo, recado});
    hilo->start();
}

// ---- window -------------------------------------------------------------------------------------

VentanaTerminal::VentanaTerminal(std::shared_ptr<cliente_caja::Terminal> terminal_,
                                 QWidget *parent)
    : QMainWindow(parent), terminal(std::move(terminal_))
{
    // The window is laid out from top to bottom: header with the connection label, search row,
    // results, ticket, total with its buttons, and the line of undelivered sales. Later methods
    // use these widgets without checking them, so all of them must exist before the first painting
    // call at the end.
    setWindowTitle(QStringLiteral("Terminal de caja"));
    poner_icono_ventana(this, QStringLiteral("🖥"));
    setStyleSheet(hoja_de(nullptr));

    auto *central = new QWidget(this);
    auto *raiz = new QVBoxLayout(central);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    auto *barra = new QWidget(central);
    barra->setObjectName(QStringLiteral("encabezado"));
    barra->setAttribute(Qt::WA_StyledBackground, true);
    auto *fila_barra = new QHBoxLayout(barra);
    fila_barra->setContentsMargins(16, 8, 16, 8);
    etiqueta_negocio = new QLabel(QStringLiteral("Terminal de caja"), barra);
    etiqueta_negocio->setObjectName(QStringLiteral("encabezado"));
    etiqueta_red = new QLabel(barra);
    fila_barra->addWidget(etiqueta_negocio);
    fila_barra->addStretch(1);
    fila_barra->addWidget(etiqueta_red);
    raiz->addWidget(barra);

    auto *cuerpo = new QWidget(central);
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(16, 12, 16, 12);
    raiz->addWidget(cuerpo, 1);

    auto *fila_busqueda = new QHBoxLayout;
    auto *etiqueta_buscar = new QLabel(QStringLiteral("BUSCAR (nombre o código)"), cuerpo);
    etiqueta_buscar->setObjectName(QStringLiteral("etiqueta"));
    buscador = new QLineEdit(cuerpo);
    buscador->setPlaceholderText(QStringLiteral("Pasa el lector, o teclea el nombre y Enter"));
    const QString no_se_busco = QStringLiteral("No se pudo buscar");
    // Barcode readers usually finish with Enter, so a scan takes the same path as typing a name
    // and pressing Enter or the button.
    connect(buscador, &QLineEdit::returnPressed, this, a_salvo(this, no_se_busco, [this] { _buscar(); }));
    fila_busqueda->addWidget(etiqueta_buscar);
    fila_busqueda->addWidget(buscador, 1);
    fila_busqueda->addWidget(_boton(QStringLiteral("Buscar"), PRIMARIO(), a_salvo(this, no_se_busco, [this] { _buscar(); }), this));
    col->addLayout(fila_busqueda);

    // The columns read the keys that `_pintar_resultados` puts in each row; a key renamed in one
    // place must be renamed in the other. Where the shown text would sort badly, `ordenar` gives
    // the raw value: as text "$10.00" comes before "$9.00", as numbers 9 comes before 10.
    const QList<Columna> columnas_resultados{
        Columna{.etiqueta = QStringLiteral("Artículo"),
                .dibujar = [](const Fila &f) { return QVariant(f.texto(QStringLiteral("mostrar"))); },
                .ancho = 380,
                .ordenar = [](const Fila &f) {
                    // Sorted by the bare name in lower case, so capitals do not split the list and
                    // the bracketed description plays no part.
                    return QVariant(f.texto(QStringLiteral("nombre")).toLower());
                }},
        Columna{.etiqueta = QStringLiteral("Código"),
                .dibujar = [](const Fila &f) { return QVariant(f.texto(QStringLiteral("codigo"))); },
                .ancho = 140},
        Columna{.etiqueta = QStringLiteral("Precio"),
                .dibujar = [](const Fila &f) {
                    return QVariant(formato_dinero(f.numero(QStringLiteral("precio"))));
                },
                .ancho = 120,
                .ordenar = [](const Fila &f) { return QVariant(f.numero(QStringLiteral("precio"))); },
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Hay"),
                .dibujar = [](const Fila &f) {
                    // An article whose stock is not tracked shows a dash, because its stored
                    // figure would mislead the cashier. The sort still uses that figure.
                    if (!f.entero(QStringLiteral("controla_stock")))
                        return QVariant(QStringLiteral("—"));
                    return QVariant(unidades::formatear(f.numero(QStringLiteral("stock")),
                                                        f.texto(QStringLiteral("unidad"))));
                },
                .ancho = 120,
                .ordenar = [](const Fila &f) { return QVariant(f.numero(QStringLiteral("stock"))); },
                .centrada = true},
    };
    // The model keeps the rows in the order of `articulos`, while the proxy kept below holds the
    // order on screen. A row taken from the view has to go through the proxy before it can index
    // `articulos`.
    modelo_resultados_ = new ModeloTabla(columnas_resultados, {}, {}, {}, this);
    const TablaArmada resultados =
        armar_tabla(modelo_resultados_, [this] { _agregar_elegido(); }, {}, true, cuerpo);
    tabla_resultados = resultados.tabla;
    orden_resultados_ = resultados.proxy;
    col->addWidget(tabla_resultados, 1);

    auto *fila_agregar = new QHBoxLayout;
    fila_agregar->addWidget(
        _boton(QStringLiteral("Agregar al ticket"), PRIMARIO(),
               a_salvo(this, QStringLiteral("No se pudo agregar"), [this] { _agregar_elegido(); }), this));
    nota_sin_red = new QLabel(cuerpo);
    nota_sin_red->setObjectName(QStringLiteral("ayuda"));
    nota_sin_red->setWordWrap(true);
    fila_agregar->addWidget(nota_sin_red, 1);
    col->addLayout(fila_agregar);

    // These columns read the keys written by `_pintar_ticket`. "Importe" is a value of its own and
    // is not worked out here from price and quantity.
    const QList<Columna> columnas_ticket{
        Columna{.etiqueta = QStringLiteral("Artículo"),
                .dibujar = [](const Fila &f) { return QVariant(f.texto(QStringLiteral("nombre"))); },
                .ancho = 380,
                .ordenar = [](const Fila &f) {
                    return QVariant(f.texto(QStringLiteral("nombre")).toLower());
                }},
        Columna{.etiqueta = QStringLiteral("Cant."),
                .dibujar = [](const Fila &f) {
                    return QVariant(unidades::formatear(f.numero(QStringLiteral("cantidad")),
                                                        f.texto(QStringLiteral("unidad"))));
                },
                .ancho = 130,
                .ordenar = [](const Fila &f) { return QVariant(f.numero(QStringLiteral("cantidad"))); },
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Precio"),
                .dibujar = [](const Fila &f) {
                    return QVariant(formato_dinero(f.numero(QStringLiteral("precio"))));
                },
                .ancho = 120,
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Importe"),
                .dibujar = [](const Fila &f) {
                    return QVariant(formato_dinero(f.numero(QStringLiteral("importe"))));
                },
                .ancho = 130,
                .ordenar = [](const Fila &f) { return QVariant(f.numero(QStringLiteral("importe"))); },
                .centrada = true},
    };
    // As with the results, the model follows the order of `carrito` and the proxy the order on
    // screen, which `_quitar` relies on to remove the right line.
    modelo_ticket_ = new ModeloTabla(columnas_ticket, {}, {}, {}, this);
    const TablaArmada ticket = armar_tabla(modelo_ticket_, {}, {}, true, cuerpo);
    tabla_ticket = ticket.tabla;
    orden_ticket_ = ticket.proxy;
    col->addWidget(tabla_ticket, 1);

    auto *pie = new QHBoxLayout;
    etiqueta_total = new QLabel(QStringLiteral("TOTAL: $0.00"), cuerpo);
    etiqueta_total->setStyleSheet(
        QStringLiteral("font-size: 24pt; font-weight: bold; background: transparent;"));
    pie->addWidget(etiqueta_total);
    pie->addStretch(1);
    const QString neutro = QString(TEXTO_BOTON_NEUTRO);
    pie->addWidget(_boton(QStringLiteral("Quitar"), QString(FONDO_ALT), [this] { _quitar(); }, this, neutro));
    pie->addWidget(_boton(QStringLiteral("Vaciar"), QString(FONDO_ALT), [this] { _vaciar(); }, this, neutro));
    boton_cobrar = _boton(QStringLiteral("COBRAR"), QString(EXITO),
                          a_salvo(this, QStringLiteral("No se cobró"), [this] { _cobrar(); }), this);
    pie->addWidget(boton_cobrar);
    col->addLayout(pie);

    auto *abajo = new QHBoxLayout;
    aviso_pendientes = new QLabel(cuerpo);
    aviso_pendientes->setObjectName(QStringLiteral("ayuda"));
    aviso_pendientes->setWordWrap(true);
    abajo->addWidget(aviso_pendientes, 1);
    boton_entregar = _boton(QStringLiteral("Entregar ahora"), QString(FONDO_ALT),
                            a_salvo(this, QStringLiteral("No se pudo entregar"), [this] { _entregar(); }),
                            this, neutro);
    abajo->addWidget(boton_entregar);
    abajo->addWidget(
        _boton(QStringLiteral("Vincular…"), QString(FONDO_ALT),
               a_salvo(this, QStringLiteral("No se pudo vincular"), [this] { _vincular(); }), this, neutro));
    col->addLayout(abajo);

    setCentralWidget(central);
    resize(tamano_que_cabe(this, 1100, 760));

    // Shows the sales left over from an earlier run at once, without waiting for the network.
    _pintar_pendientes();
    latido = new QTimer(this);
    // The heartbeat retries the queue at this interval for as long as the window is open;
    // `closeEvent` stops it.
    latido->setInterval(terminal_qt::MS_ENTRE_INTENTOS);
    connect(latido, &QTimer::timeout, this, [this] { _latir(); });
    latido->start();
    // Put off until the event loop runs, so the constructor has returned before a warning can open
    // or a job can start. The damaged queue is told first, then the shop is contacted.
    QTimer::singleShot(0, this, [this] {
        _avisar_cola_apartada();
        _saludar();
    });
}

VentanaTerminal::~VentanaTerminal()
{
    // A job still waiting on the network keeps only its own shared state: its thread object
    // outlives the window rather than being destroyed while it runs.
    for (const auto &[hilo, recado] : trabajos_) {
        Q_UNUSED(recado);
        // The limit applies to each thread in turn, so several stuck jobs can add up their waits.
        if (!hilo->wait(QDeadlineTimer(terminal_qt::MS_PARA_CERRAR))) {
            // Without a parent the thread is no longer destroyed along with the window's children;
            // Qt aborts the program when a `QThread` is destroyed while still running.
            hilo->setParent(nullptr);
            QObject::connect(hilo, &QThread::finished, hilo, &QObject::deleteLater);
        }
    }
}

// Warns that the list of undelivered sales could not be read and names the copy set aside. An
// empty name means there is nothing to tell. It is called once, from the constructor's delayed
// start.
void VentanaTerminal::_avisar_cola_apartada()
{
    const QString aparte = terminal->cola.apartado();
    if (aparte.isEmpty())
        return;
    showwarning(QStringLiteral("Lista de ventas pendientes dañada"),
                QStringLiteral("La lista de ventas cobradas aquí y sin entregar no se pudo leer. "
                               "Se guardó aparte, sin tocarla, como:\n%1\n\nPuede tener ventas "
                               "ya cobradas: avisa al encargado para revisarlas. Las ventas "
                               "nuevas se guardan en una lista nueva.")
                    .arg(aparte),
                this);
}

// Sets the label, its colour and the note under the results together, so that they cannot
// disagree, and keeps the state in `con_red`. `no_contesta` only changes the wording when offline.
// An empty `detalle` leaves the tooltip as it was.
void VentanaTerminal::_pintar_red(bool conectado, const QString &detalle, bool no_contesta)
{
    con_red = conectado;
    if (conectado) {
        etiqueta_red->setText(QStringLiteral("● Conectado al servidor"));
        etiqueta_red->setStyleSheet(
            QStringLiteral("color: %1; font-weight: bold; background: transparent;").arg(EXITO));
        nota_sin_red->clear();
    } else {
        etiqueta_red->setText(no_contesta
                                  ? QStringLiteral("● El servidor no contesta — se sigue cobrando")
                                  : QStringLiteral("● Sin conexión — se sigue cobrando"));
        etiqueta_red->setStyleSheet(
            QStringLiteral("color: %1; font-weight: bold; background: transparent;").arg(PELIGRO));
        // The date of the stored catalogue tells the cashier how old the stock figures are.
        // Without one, the bracket is left out and the sentence still reads whole.
        const QString fecha = texto_de(terminal->catalogo_guardado(), "fecha");
        nota_sin_red->setText(
            QStringLiteral("Las existencias son de la última vez que hubo red%1. Se puede cobrar "
                           "igual: las ventas se entregan solas cuando vuelva.")
                .arg(fecha.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(fecha)));
    }
    if (!detalle.isEmpty())
        etiqueta_red->setToolTip(detalle);
}

// Turns a network failure into the offline label, with its message as the tooltip and its own flag
// choosing between "does not answer" and "no connection".
void VentanaTerminal::_pintar_sin_red(const cliente_caja::SinRed &falla)
{
    _pintar_red(false, falla.mensaje(), falla.no_contesta());
}

// Repaints the line of undelivered sales from the queue itself rather than from a counter, so it
// must be called after whatever may have changed the queue. The delivery button is enabled only
// while there is something to deliver.
void VentanaTerminal::_pintar_pendientes()
{
    const int n = terminal->cola.size();
    boton_entregar->setEnabled(n > 0);
    if (n == 0) {
        aviso_pendientes->setText(QStringLiteral("Todo entregado al servidor."));
        return;
    }
    const QString s = n == 1 ? QString() : QStringLiteral("s");
    // One suffix serves both words, as the second marker appears twice: 1 gives "1 venta cobrada"
    // and 3 gives "3 ventas cobradas".
    QString aviso = QStringLiteral("%1 venta%2 cobrada%2 aquí sin entregar todavía").arg(n).arg(s);
    // Stuck sales are counted in full, but only the first one's error is quoted, to keep the line
    // short.
    const json atoradas = terminal->cola.atoradas();
    if (!atoradas.empty())
        aviso += QStringLiteral(".  ⚠ %1 no se pudo aplicar: %2")
                     .arg(atoradas.size())
                     .arg(texto_de(atoradas[0], "error"));
    aviso_pendientes->setText(aviso);
}

// First contact with the shop, at startup and again after linking: it fetches the shop's data,
// renews the stored catalogue and delivers what is queued.
void VentanaTerminal::_saludar()
{
    // Without a link there is nobody to talk to, so no job starts, and the line of pending sales
    // is used to say how to link.
    if (!terminal->vinculada()) {
        _pintar_red(false);
        aviso_pendientes->setText(
            QStringLiteral("Esta computadora todavía no está vinculada. Dale a «Vincular…» y pega "
                           "el código que genera el servidor."));
        return;
    }
    auto t = terminal;
    // The window is captured only to be handed on to the closures. The work itself uses `t`, a
    // shared pointer of its own, so it can finish even if the window has gone.
    _en_segundo_plano(
        [this, t]() -> std::function<void()> {
            json tienda;
            // Being offline is an expected answer, not an error: it returns a closure that paints
            // it, and the delivery is not tried. Other exceptions leave the job and reach the
            // failure handler below.
            try {
                tienda = t->datos_de_la_tienda();
                t->refrescar_catalogo();
            } catch (const cliente_caja::SinRed &e) {
                return [this, e] { _pintar_sin_red(e); };
            }
            // Comes after the catalogue because the two requests before it have shown that the
            // line works. That is also why the closure can paint "connected" without asking this
            // call.
            t->entregar_pendientes();
            return [this, t, tienda] {
                QString negocio = texto_de(tienda, "negocio");
                if (negocio.isEmpty())
                    negocio = QStringLiteral("Terminal de caja");
                // The name given when linking may be missing or empty; the header then says
                // "terminal", as the shop's name also has its own substitute.
                const auto v = t->vinculacion();
                const QString propio =
                    v && !v->nombre.isEmpty() ? v->nombre : QStringLiteral("terminal");
                etiqueta_negocio->setText(QStringLiteral("🖥  %1 — %2").arg(negocio, propio));
                setWindowTitle(QStringLiteral("Terminal de caja — %1").arg(negocio));
                _pintar_red(true);
                _pintar_pendientes();
            };
        },
        [this](const QString &error) { _pintar_red(false, error); });
}

// One beat of the timer: tries to deliver the queue without disturbing the cashier. The result
// shows only in the labels, unlike `_entregar`, which also opens a message.
void VentanaTerminal::_latir()
{
    if (!terminal->vinculada())
        return;
    // With nothing queued the pass sends nothing, and says nothing about the line either.
    if (terminal->cola.size() == 0) {
        _pintar_pendientes();
        return;
    }
    auto t = terminal;
    _en_segundo_plano(
        [this, t]() -> std::function<void()> {
            std::optional<cliente_caja::SinRed> sin_red;
            // A lost connection comes back through `sin_red` instead of as an exception, so the
            // closure can paint either state and then recount the queue, which may have been
            // delivered in part.
            t->entregar_pendientes(&sin_red);
            return [this, sin_red] {
                if (sin_red)
                    _pintar_sin_red(*sin_red);
                else
                    _pintar_red(true);
                _pintar_pendientes();
            };
        },
        [this](const QString &error) { _pintar_red(false, error); });
}

// Searches on a worker thread. The text is copied beforehand, because the field belongs to the
// window's thread and may change while the search runs.
void VentanaTerminal::_buscar()
{
    const QString buscado = buscador->text().trimmed();
    // An empty search clears the results; `articulos` and the table are emptied together so that
    // no row is left pointing at an article that is gone.
    if (buscado.isEmpty()) {
        articulos = json::array();
        _pintar_resultados();
        return;
    }
    auto t = terminal;
    _en_segundo_plano(
        [this, t, buscado]() -> std::function<void()> {
            std::optional<cliente_caja::SinRed> sin_red;
            // `buscar` gives results even when the shop cannot be reached, and reports that
            // separately in `sin_red`. When it stays empty the label is not touched.
            const json hallados = t->buscar(buscado, &sin_red);
            return [this, hallados, sin_red] {
                // The stored copy answered: the label says the shop did not.
                if (sin_red)
                    _pintar_sin_red(*sin_red);
                json primeros = json::array();
                for (const auto &a : hallados) {
                    // The cut comes before the count is looked at below, so the single-result case
                    // is judged on what is really shown.
                    if (int(primeros.size()) >= terminal_qt::MAXIMO_RESULTADOS)
                        break;
                    primeros.push_back(a);
                }
                // Replaced just before painting, as the table's source rows and the positions in
                // `articulos` must match.
                articulos = primeros;
                _pintar_resultados();
                // A single match goes straight to the ticket, which lets a reader add articles one
                // after another without the mouse. The row has to be selected first because
                // `_agregar_elegido` takes its article from the table's selection.
                if (articulos.size() == 1) {
                    tabla_resultados->selectRow(0);
                    _agregar_elegido();
                }
                // Leaves the text selected so that the next scan replaces it instead of being
                // appended.
                buscador->selectAll();
            };
        },
        [this](const QString &error) { _pintar_red(false, error); });
}

// Makes one table row per article, in the same order and skipping none: source row 3 is
// `articulos[3]`, and `_agregar_elegido` depends on that.
void VentanaTerminal::_pintar_resultados()
{
    Filas filas;
    for (const auto &a : articulos) {
        Fila f;
        // The shown name and the plain one are stored separately, the first for display and the
        // second for sorting.
        f.poner(QStringLiteral("mostrar"), nombre_a_mostrar(a));
        f.poner(QStringLiteral("nombre"), texto_de(a, "nombre"));
        f.poner(QStringLiteral("codigo"), texto_de(a, "codigo"));
        f.poner(QStringLiteral("precio"), numero_de(a, "precio"));
        f.poner(QStringLiteral("stock"), numero_de(a, "stock"));
        f.poner(QStringLiteral("unidad"), texto_de(a, "unidad"));
        // Stored as 1 or 0 because the stock column reads it back as an integer.
        f.poner(QStringLiteral("controla_stock"), bandera_de(a, "controla_stock", true) ? 1 : 0);
        filas.append(f);
    }
    modelo_resultados_->poner(filas);
}

// Prices the whole ticket in one go and then lays it out, so the lines and the total come from the
// same quote. Call it after any change to `carrito`.
void VentanaTerminal::_pintar_ticket()
{
    const cliente_caja::Cobro precios = cobro();
    Filas filas;
    for (int i = 0; i < carrito.size(); ++i) {
        const Linea &l = carrito[i];
        Fila f;
        f.poner(QStringLiteral("nombre"), l.nombre);
        f.poner(QStringLiteral("cantidad"), l.cantidad);
        f.poner(QStringLiteral("unidad"), l.unidad);
        f.poner(QStringLiteral("precio"), l.precio);
        // The amounts come by line position, so they match only if `cobro` passes the lines in the
        // order of `carrito`. A missing position would read as 0 instead of going out of range.
        f.poner(QStringLiteral("importe"), redondear2(precios.importes.value(i)));
        filas.append(f);
    }
    modelo_ticket_->poner(filas);
    etiqueta_total->setText(QStringLiteral("TOTAL: %1").arg(formato_dinero(precios.total)));
}

// Quotes the current ticket anew on each call; nothing is cached, so the answer follows `carrito`
// at once.
cliente_caja::Cobro VentanaTerminal::cobro() const
{
    QList<cliente_caja::LineaACobrar> lineas;
    // A product id of 0 or less stands for "none" and is passed as an empty value: 57 goes as 57,
    // 0 goes as no product.
    for (const auto &l : carrito)
        lineas.append({l.producto_id > 0 ? std::optional<qint64>(l.producto_id) : std::nullopt,
                       l.categoria, l.cantidad, l.precio});
    return terminal->cotizar(lineas);
}

double VentanaTerminal::total() const
{
    return cobro().total;
}

// Takes the chosen article to the ticket. It serves the button, the table and the search with a
// single match, so it reads its article from the table and takes no argument.
void VentanaTerminal::_agregar_elegido()
{
    // The selected row wins over the current cell, since the two can differ; the current cell is
    // used only when nothing is selected.
    const QModelIndex actual = tabla_resultados->selectionModel()->currentIndex();
    const QModelIndexList elegidas = tabla_resultados->selectionModel()->selectedRows();
    const QModelIndex vista = !elegidas.isEmpty() ? elegidas.first() : actual;
    if (!vista.isValid()) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Elige un artículo de la lista."), this);
        return;
    }
    // Turns the row on screen into a position in `articulos`. If sorting by price puts the third
    // article first, view row 0 maps to source row 2.
    const int fila = orden_resultados_->mapToSource(vista).row();
    if (fila < 0 || fila >= int(articulos.size())) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Elige un artículo de la lista."), this);
        return;
    }
    const json &a = articulos[size_t(fila)];
    const QString unidad = unidades::normalizar(texto_de(a, "unidad"));
    const QString nombre = nombre_a_mostrar(a);
    double cantidad = 1.0;
    // Articles sold by whole units go in one at a time without a question; those sold by weight or
    // measure ask for the quantity. Cancelling that dialog leaves the ticket untouched.
    if (!unidades::es_entera(unidad)) {
        // Left empty when stock is not tracked, which is not the same as 0: empty means there is
        // no figure to pass to the dialog.
        std::optional<double> tope;
        if (bandera_de(a, "controla_stock", true))
            tope = numero_de(a, "stock");
        const auto pedida = DialogoCantidad::pedir(this, nombre, unidad, tope);
        if (!pedida)
            return;
        cantidad = *pedida;
    }
    const qint64 variante = entero_de(a, "variante_id");
    bool sumada = false;
    // The same variant is added to its existing line instead of making a second one: 0.5 already
    // there plus 0.25 gives a line of 0.75. That line keeps the name and price it had.
    for (auto &l : carrito)
        if (l.variante_id == variante) {
            // Rounded again after adding, by the rule of the line's unit, so that repeated
            // additions do not pile up binary fractions.
            l.cantidad = unidades::redondear(l.cantidad + cantidad, l.unidad);
            sumada = true;
            break;
        }
    // The line takes its own copy of the name, price and category, so it outlives the next search,
    // which replaces `articulos`.
    if (!sumada)
        carrito.append(
            Linea{variante, entero_de(a, "producto_id"), nombre,
                  unidades::redondear(cantidad, unidad), unidad, numero_de(a, "precio"),
                  texto_de(a, "categoria").isEmpty() ? QString() : texto_de(a, "categoria")});
    _pintar_ticket();
}

// Removes the selected ticket line. With nothing selected it does nothing and says nothing.
void VentanaTerminal::_quitar()
{
    const QModelIndexList elegidas = tabla_ticket->selectionModel()->selectedRows();
    if (elegidas.isEmpty())
        return;
    // The ticket can be sorted on screen too, so the view row has to be mapped back before it is
    // used as a position in `carrito`.
    const int fila = orden_ticket_->mapToSource(elegidas.first()).row();
    if (fila < 0 || fila >= carrito.size())
        return;
    carrito.removeAt(fila);
    _pintar_ticket();
}

// Asks before clearing, as the lines cannot be recovered afterwards; an empty ticket skips the
// question.
void VentanaTerminal::_vaciar()
{
    if (carrito.isEmpty())
        return;
    if (!askyesno(QStringLiteral("Vaciar"), QStringLiteral("¿Vaciar el ticket?"), this))
        return;
    carrito.clear();
    _pintar_ticket();
}

namespace {

// How one sale ended, carried from the thread that waited for the shop.
struct DesenlaceDeVenta
{
    // The first three mean that the sale exists, at the shop or in the local queue, so the ticket
    // is cleared. Only `NoGuardada` keeps the ticket for another try.
    enum class Tipo { Entregada, Pendiente, Rechazada, NoGuardada };
    // Starts at the worst case: if no outcome gets written, the sale is not taken as charged until
    // the queue has been checked.
    Tipo tipo = Tipo::NoGuardada;
    // Filled only when `vender` returns normally; after an exception it keeps its default values,
    // without a network failure or a total.
    cliente_caja::ResultadoVenta resultado;
    // The text for the cashier when the sale was refused or failed; the other two outcomes do not
    // use it.
    QString motivo;
};

} // namespace

// Charges the ticket: payment dialog, sale built with its own identifier, a job that sells while a
// modal dialog waits, and then one message according to the outcome. The ticket is cleared only
// when the sale is known to be at the shop or in the queue.
void VentanaTerminal::_cobrar()
{
    // The waiting dialog runs its own event loop, in which this method could be called again. A
    // pointer that is set means a sale is on its way, and a second one would charge the same
    // ticket twice.
    if (espera_del_cobro_)
        return;
    if (carrito.isEmpty()) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("El ticket está vacío."), this);
        return;
    }
    // Taken once, so the dialog, the sale and the change all use the same figure even if the quote
    // would come out differently later.
    const double suma = total();
    DialogoCobroTerminal dialogo(this, suma);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    const QString metodo = dialogo.metodo();
    // What the customer really handed over, kept apart from the amount sent so that the change is
    // worked out from the real money.
    const double entregado = dialogo.recibido();
    // The dialog took it as paid in full (half a cent of tolerance); the shop takes no tolerance.
    const double recibido = std::max(entregado, suma);
    // Only the variant and the quantity travel, without prices or a total: the shop prices the
    // sale by itself, which is why its total can differ from the one here.
    json lineas = json::array();
    for (const auto &l : carrito)
        lineas.push_back(json{{"variante_id", l.variante_id}, {"cantidad", l.cantidad}});
    // Its identity is given here, so that whatever happens on the way the queue can say whether
    // it holds the sale.
    const QString uuid = cliente_caja::nuevo_uuid();
    const json venta{{"uuid", uuid.toStdString()},
                     {"carrito", lineas},
                     {"metodo_pago", metodo.toStdString()},
                     {"recibido", recibido},
                     {"cliente", "Público general"}};

    // Shared between this method and the job, so the job can still write its outcome if it
    // outlasts this call.
    auto desenlace = std::make_shared<DesenlaceDeVenta>();
    DialogoCobrando espera(this);
    // Points at a dialog on the stack, so it is valid only until this method returns and has to be
    // cleared before that.
    espera_del_cobro_ = &espera;
    auto t = terminal;
    // Closes the wait from the window's thread. The pointer is checked because the job may finish
    // after the dialog has gone.
    auto terminar = [this] {
        if (espera_del_cobro_)
            espera_del_cobro_->terminar();
    };
    // The job catches its own exceptions so as to record which kind of ending it was; the generic
    // failure path would hand over just a text. Each branch writes the outcome first and then
    // returns `terminar`, so the dialog closes with the outcome already in place.
    _en_segundo_plano(
        [t, venta, desenlace, terminar]() -> std::function<void()> {
            using Tipo = DesenlaceDeVenta::Tipo;
            try {
                desenlace->resultado = t->vender(venta);
                desenlace->tipo =
                    desenlace->resultado.entregada ? Tipo::Entregada : Tipo::Pendiente;
            } catch (const cliente_caja::Rechazada &e) {
                desenlace->tipo = Tipo::Rechazada;
                desenlace->motivo = e.mensaje();
            } catch (const std::exception &e) {
                desenlace->tipo = Tipo::NoGuardada;
                desenlace->motivo = texto_de_error(e);
            }
            return terminar;
        },
        [desenlace, terminar](const QString &error) {
            // Reached when the job throws something that is not a `std::exception`. It must close
            // the dialog as well, or the wait would not end.
            desenlace->tipo = DesenlaceDeVenta::Tipo::NoGuardada;
            desenlace->motivo = error;
            terminar();
        });
    // Blocks here while still serving events, among them the job's signal that closes the dialog.
    // Everything below can read the outcome because the job has written it by then.
    espera.exec();
    espera_del_cobro_ = nullptr;

    using Tipo = DesenlaceDeVenta::Tipo;
    if (desenlace->tipo == Tipo::NoGuardada) {
        // Whatever failed, a sale that reached the queue is charged and is delivered from there.
        bool en_cola = false;
        // Looks for the sale by its identifier. If it was queued and the failure came afterwards,
        // its identifier is found and the outcome becomes pending; telling the cashier to charge
        // again would then sell it twice.
        for (const auto &v : terminal->cola.ventas())
            en_cola = en_cola || texto_de(v, "uuid") == uuid;
        if (en_cola)
            desenlace->tipo = Tipo::Pendiente;
    }
    if (desenlace->tipo == Tipo::NoGuardada) {
        // Not queued: nothing was sent and the ticket stays, to be charged again.
        showerror(QStringLiteral("No se cobró"),
                  QStringLiteral("La venta no se pudo guardar en esta computadora, así que no se "
                                 "mandó y NO quedó cobrada:\n%1\n\nEl ticket sigue aquí; "
                                 "devuelve el dinero o inténtalo de nuevo.")
                      .arg(desenlace->motivo),
                  this);
        return;
    }
    // From here the sale is held somewhere, so the ticket is emptied before any message opens, and
    // the same lines cannot be charged again.
    carrito.clear();
    _pintar_ticket();
    _pintar_pendientes();
    if (desenlace->tipo == Tipo::Rechazada) {
        showwarning(QStringLiteral("El servidor no la aceptó todavía"),
                    QStringLiteral("%1\n\nLa venta quedó guardada en esta computadora y se va a "
                                   "entregar sola en cuanto se pueda. NO la vuelvas a capturar.")
                        .arg(desenlace->motivo),
                    this);
        return;
    }
    const cliente_caja::ResultadoVenta &resultado = desenlace->resultado;
    if (desenlace->tipo == Tipo::Pendiente) {
        // A sale found by looking in the queue carries no network failure, as its result was never
        // filled; the plain offline label is used then.
        if (resultado.sin_red)
            _pintar_sin_red(*resultado.sin_red);
        else
            _pintar_red(false);
        // The shop has not confirmed a total, so the change comes from the local one: 200.00
        // received for 185.50 gives 14.50. The floor at zero covers an amount accepted within the
        // half-cent tolerance.
        showinfo(QStringLiteral("Cobrado sin red"),
                 QStringLiteral("La venta quedó guardada aquí y se entrega sola cuando vuelva la "
                                "conexión.\nCambio: %1")
                     .arg(formato_dinero(std::max(0.0, redondear2(entregado - suma)))),
                 this);
        return;
    }
    _pintar_red(true);
    // The number may come as text or as a JSON number. Text is unwrapped because `dump()` would
    // put quotes round it; a number such as 1234 is printed as it is.
    const QString folio = resultado.venta_id.is_string()
                              ? QString::fromStdString(resultado.venta_id.get<std::string>())
                              : QString::fromStdString(resultado.venta_id.dump());
    // The shop's total rules: when its prices or promotions changed since the catalogue came,
    // the change is counted from what it recorded, and the cashier is told.
    const double registrado = resultado.total.value_or(suma);
    // With 200.00 received, 100.00 here and 95.00 at the shop, the change is 105.00, not 100.00.
    // If the shop sent no total, the local one stands in and the two agree.
    const double cambio = std::max(0.0, redondear2(entregado - registrado));
    // Compared with half a cent of margin because both are binary fractions: 100.004 against
    // 100.00 counts as equal, 95.00 does not.
    if (std::abs(registrado - suma) < 0.005) {
        showinfo(QStringLiteral("Cobrado"),
                 QStringLiteral("Venta registrada en el servidor.\nFolio #%1\nCambio: %2")
                     .arg(folio, formato_dinero(cambio)),
                 this);
        return;
    }
    showwarning(QStringLiteral("Cobrado con otro total"),
                QStringLiteral("Venta registrada en el servidor.\nFolio #%1\nEl servidor la "
                               "registró por %2 y aquí decía %3: sus precios o promociones "
                               "cambiaron desde que llegó el catálogo. El cambio es con el total "
                               "del servidor.\nCambio: %4")
                    .arg(folio, formato_dinero(registrado), formato_dinero(suma), formato_dinero(cambio)),
                this);
}

// Delivery on request. It does the same work as a heartbeat, but ends with a message, since
// somebody pressed a button and expects an answer.
void VentanaTerminal::_entregar()
{
    auto t = terminal;
    _en_segundo_plano(
        [this, t]() -> std::function<void()> {
            std::optional<cliente_caja::SinRed> sin_red;
            const auto [entregadas, rechazadas] = t->entregar_pendientes(&sin_red);
            return [this, entregadas, rechazadas, sin_red] {
                if (sin_red)
                    _pintar_sin_red(*sin_red);
                else
                    _pintar_red(true);
                _pintar_pendientes();
                // The counts are told even when the connection dropped on the way, as some sales
                // may have gone through before that; the label already shows the failure.
                QString mensaje = QStringLiteral("Se entregaron %1 venta(s).").arg(entregadas);
                if (rechazadas > 0)
                    mensaje += QStringLiteral("\n\n%1 no se pudieron aplicar y siguen guardadas "
                                              "aquí.")
                                   .arg(rechazadas);
                showinfo(QStringLiteral("Entregado"), mensaje, this);
            };
        },
        [this](const QString &error) { _pintar_red(false, error); });
}

// Links this computer with the code pasted by the user. A cancelled or blank entry changes
// nothing.
void VentanaTerminal::_vincular()
{
    bool ok = false;
    const QString codigo = QInputDialog::getMultiLineText(
        this, QStringLiteral("Vincular con el servidor"),
        QStringLiteral("Pega aquí el código que generó el servidor\n(Configuración › "
                       "Implementación › Terminales de caja):"),
        QString(), &ok);
    if (!ok || codigo.trimmed().isEmpty())
        return;
    cliente_caja::Vinculacion v;
    try {
        // Runs directly on the window's thread, unlike the searches and sales, so a failure is
        // caught here and shown at once. Surrounding blanks are cut because a pasted code often
        // brings a line break.
        v = terminal->vincular(codigo.trimmed());
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo vincular"), texto_de_error(e), this);
        return;
    }
    showinfo(QStringLiteral("Vinculada"),
             QStringLiteral("Esta computadora quedó vinculada como «%1».")
                 .arg(v.nombre.isEmpty() ? QStringLiteral("terminal") : v.nombre),
             this);
    // Now that there is a link, the greeting fills in the header, the catalogue and the pending
    // line, replacing the notice that asked to link.
    _saludar();
}

void VentanaTerminal::closeEvent(QCloseEvent *evento)
{
    // Stopped before the question below, whose event loop would otherwise let the timer start new
    // deliveries while the user decides.
    latido->stop();
    const int n = terminal->cola.size();
    if (n > 0 &&
        !askyesno(QStringLiteral("Hay ventas sin entregar"),
                  QStringLiteral("Quedan %1 venta(s) cobradas en esta computadora que el servidor "
                                 "todavía no tiene.\n\nNo se pierden: se entregan al volver a "
                                 "abrir. ¿Cerrar de todos modos?")
                      .arg(n),
                  this)) {
        // The user stays: the close is refused and the heartbeat has to be started again, or the
        // queue would no longer be retried by itself.
        evento->ignore();
        latido->start(terminal_qt::MS_ENTRE_INTENTOS);
        return;
    }
    for (const auto &[hilo, recado] : trabajos_) {
        Q_UNUSED(recado);
        // `quit` only takes effect once the job returns to its event loop, so the wait is limited
        // in case the job is stuck on the network; the destructor deals with a thread that is
        // still running. Waiting here serves no events, so `trabajos_` does not change during the
        // loop.
        hilo->quit();
        hilo->wait(QDeadlineTimer(terminal_qt::MS_PARA_CERRAR));
    }
    evento->accept();
}

// ---- payment dialog -----------------------------------------------------------------------------

DialogoCobroTerminal::DialogoCobroTerminal(QWidget *padre, double total_)
    : DialogoQueCabe(padre), total(total_)
{
    setWindowTitle(QStringLiteral("Cobrar"));
    poner_icono_ventana(this, QStringLiteral("💵"));
    setModal(true);
    setMinimumWidth(380);
    setStyleSheet(hoja_de(padre));
    auto *col = new QVBoxLayout(this);
    col->setSpacing(10);

    auto *etiqueta_total = new QLabel(QStringLiteral("TOTAL: %1").arg(formato_dinero(total)), this);
    etiqueta_total->setStyleSheet(QStringLiteral("font-size: 22pt; font-weight: bold;"));
    col->addWidget(etiqueta_total);
    col->addWidget(texto_con_rol(QStringLiteral("Forma de pago"), QStringLiteral("etiqueta"), this, false));
    auto *fila_metodos = new QHBoxLayout;
    for (const QString &m : {QStringLiteral("Efectivo"), QStringLiteral("Tarjeta"),
                             QStringLiteral("Transferencia")}) {
        auto *b = new QPushButton(m, this);
        b->setCheckable(true);
        b->setMinimumHeight(38);
        b->setCursor(Qt::PointingHandCursor);
        // Enter charges, wherever the focus is; a method is chosen by clicking or Space.
        b->setAutoDefault(false);
        // A click on a checkable button toggles it by itself, so pressing the chosen one would
        // leave none marked; `_elegir` sets the marks of all three again.
        connect(b, &QPushButton::clicked, this, [this, m] { _elegir(m); });
        botones_metodo.append(b);
        fila_metodos->addWidget(b);
    }
    col->addLayout(fila_metodos);
    col->addWidget(texto_con_rol(QStringLiteral("Recibido"), QStringLiteral("etiqueta"), this, false));
    campo_recibido = new CampoDinero(QStringLiteral("Recibido"), this);
    // Starts at the exact total, so an exact payment needs only Enter. It is set before the
    // signals are connected because the line of change they repaint does not exist yet.
    campo_recibido->poner_valor(total);
    connect(campo_recibido, &QLineEdit::textEdited, this, [this] { _pintar_cambio(); });
    // Covers the changes made by the program, such as `_elegir` writing the total, which
    // `textEdited` does not report.
    connect(campo_recibido, &QLineEdit::textChanged, this, [this] { _pintar_cambio(); });
    col->addWidget(campo_recibido);
    linea_cambio = new QLabel(this);
    col->addWidget(linea_cambio);

    auto *botones = new QHBoxLayout;
    boton_cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                      QString(TEXTO_BOTON_NEUTRO), 38, this);
    connect(boton_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    boton_cobrar = boton_de_dialogo(QStringLiteral("Cobrar"), QString(EXITO),
                                    QStringLiteral("white"), 38, this);
    connect(boton_cobrar, &QPushButton::clicked, this, [this] { _aceptar(); });
    boton_cobrar->setDefault(true);
    botones->addWidget(boton_cancelar);
    botones->addWidget(boton_cobrar);
    col->addLayout(botones);

    // Chosen through the same method as a click, so the marks and the change line start out
    // consistent. It needs the buttons, the field and the change line to exist already.
    _elegir(QStringLiteral("Efectivo"));
    campo_recibido->setFocus();
    // Selected so that the first digit typed replaces the total instead of being added to it.
    campo_recibido->selectAll();
}

// Keeps the chosen method and marks its button. Buttons are recognised by their text, which is
// also the value sent with the sale, so a changed label changes both.
void DialogoCobroTerminal::_elegir(const QString &metodo)
{
    metodo_ = metodo;
    for (auto *b : botones_metodo) {
        const bool elegido = b->text() == metodo;
        b->setChecked(elegido);
        b->setStyleSheet(elegido ? estilo_boton(PRIMARIO())
                                 : estilo_boton(QString(FONDO_ALT), QString(TEXTO_BOTON_NEUTRO)));
    }
    // Card and transfer give no change, so the amount goes back to the total, with two decimals:
    // 185.5 is written as "185.50". Returning to cash leaves that amount in place.
    if (metodo != QLatin1String("Efectivo"))
        campo_recibido->setText(texto_fijo(total, 2));
    // Called directly because `setText` with the same text emits no signal, and the cash case does
    // not write to the field at all.
    _pintar_cambio();
}

double DialogoCobroTerminal::recibido() const
{
    // What the change line shows while typing; a text that does not read is refused on "Cobrar".
    return campo_recibido->valor().value_or(0.0);
}

void DialogoCobroTerminal::_pintar_cambio()
{
    // The sign decides the line: for a total of 185.50, 200.00 gives 14.50 of change and 100.00
    // gives 85.50 missing. The missing amount is negated so that it shows as positive.
    const double diferencia = recibido() - total;
    if (diferencia < 0) {
        linea_cambio->setText(QStringLiteral("Falta %1").arg(formato_dinero(-diferencia)));
        linea_cambio->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(PELIGRO));
    } else {
        linea_cambio->setText(QStringLiteral("Cambio: %1").arg(formato_dinero(diferencia)));
        linea_cambio->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(EXITO));
    }
}

void DialogoCobroTerminal::_aceptar()
{
    // Has to come before the comparison, since `recibido()` turns unreadable text into 0, and for
    // a total of 0 that would pass as payment.
    if (!leer_o_avisar(*campo_recibido, this))
        return;
    // Half a cent of tolerance makes up for a total with more decimals than the field shows: for
    // 10.004, 10.00 is enough because 10.005 reaches it, while 9.99 gives 9.995 and is refused.
    if (recibido() + 0.005 < total) {
        showerror(QStringLiteral("Falta dinero"), QStringLiteral("Lo recibido no alcanza para el total."),
                  this);
        return;
    }
    accept();
}

// ---- waiting for the shop -----------------------------------------------------------------------

DialogoCobrando::DialogoCobrando(QWidget *padre) : DialogoQueCabe(padre)
{
    setWindowTitle(QStringLiteral("Cobrando…"));
    poner_icono_ventana(this, QStringLiteral("💵"));
    setModal(true);
    // No close button: the sale is on its way and says itself how it ended.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Nothing here can be answered: the tests' driver of modal windows leaves it alone.
    setProperty("sin_respuesta", true);
    setStyleSheet(hoja_de(padre));
    setMinimumWidth(380);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 20);
    auto *titulo = new QLabel(QStringLiteral("Cobrando…"), this);
    titulo->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold;"));
    col->addWidget(titulo);
    texto = new QLabel(QStringLiteral("Mandando la venta al servidor."), this);
    texto->setWordWrap(true);
    col->addWidget(texto);
    // A shop that takes long is told, with how long it is waited for.
    QTimer::singleShot(1500, this, [this] {
        // Runs only if the dialog is still there after a second and a half, because the timer is
        // tied to it; a quick answer never shows this text.
        texto->setText(
            QStringLiteral("El servidor está tardando en contestar. Se le espera hasta %1 "
                           "segundos; si no contesta, la venta queda guardada aquí y se entrega "
                           "sola.")
                .arg(int(cliente_caja::ESPERA_SEGUNDOS)));
        // The longer text takes the lines it needs.
        setMinimumHeight(std::max(minimumHeight(), layout()->totalHeightForWidth(width())));
        // The minimum height was raised first because a wrapped label's height depends on its
        // width, and the resize alone could cut the longer text.
        adjustSize();
    });
}

// The only way out of this dialog. The flag goes up before `accept`, so that any close or reject
// during the closing is let through.
void DialogoCobrando::terminar()
{
    terminado_ = true;
    accept();
}

// Escape arrives here as a rejection. It is ignored while the sale is on its way, since leaving
// would not cancel the sale and would only hide how it ended.
void DialogoCobrando::reject()
{
    if (terminado_)
        DialogoQueCabe::reject();
}

// The same rule for a close asked for by the window system, for example with a keyboard shortcut,
// which does not need the missing button.
void DialogoCobrando::closeEvent(QCloseEvent *evento)
{
    if (terminado_)
        DialogoQueCabe::closeEvent(evento);
    else
        evento->ignore();
}
