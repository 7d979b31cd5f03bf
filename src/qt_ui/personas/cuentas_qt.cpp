/*
 * Lists the customers who owe money and takes payments against everything one of them owes. Each
 * read of the database fills grupos and rebuilds the table, whose rows carry the position of their
 * group in that list, so a selection is traced from the sorted view through the proxy and the
 * model back to a group. A payment is typed in the amount dialog, which previews how it is split
 * and writes it through a callback while still open. Afterwards the list is read again, because
 * the receipt takes the remaining balance from the fresh figures. Corrections, captures and
 * histories run in dialogs of their own, started from the same window.
 */
#include "qt_ui/personas/cuentas_qt.h"

#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/paleta.h"
#include "qt_ui/caja/ticket_qt.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "qt_ui/personas/deudas_qt.h"
#include "qt_ui/personas/historial_abonos_qt.h"
#include "qt_ui/reportes/reporte_salida_qt.h"
#include "tienda/contacto_cliente.h"
#include "tienda/cuentas_comun.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

using namespace cuentas;

namespace {

// Stands in for an empty phone or address in the displayed fields only. The raw phone is stored
// beside it and stays empty, so sorting by phone never compares the dash.
const QString SIN_DATO = QStringLiteral("—");
const QString ELIGE_PRIMERO = QStringLiteral("Elige un cliente de la lista primero.");
// Shown only when the error reports es_bloqueo(). It tells the cashier that nothing was charged,
// so it belongs to a write that failed as a whole.
const QString BD_OCUPADA = QStringLiteral(
    "La base de datos está ocupada, seguramente aplicando lo que mandó un teléfono. No se cobró "
    "nada: intenta de nuevo en unos segundos.");

QLabel *leyenda(const QString &texto, QWidget *padre)
{
    auto *l = new QLabel(texto, padre);
    l->setWordWrap(true);
    return l;
}

QLabel *negrita(const QString &texto, QWidget *padre)
{
    auto *l = leyenda(texto, padre);
    QFont f = l->font();
    f.setPointSize(PT_MEDIANA);
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A column may draw one value and sort by another. Amounts are drawn as peso text but sorted by
// the plain number, since as text 1000 would come before 200; the accounts column likewise draws
// labels and sorts by their count.
QList<Columna> columnas_de_cuentas()
{
    // The inner lambda owns a QString copy of the field name, so it stays valid after this
    // function returns and the name is not converted again for each cell.
    auto campo = [](const char *c) {
        return [c = QString::fromLatin1(c)](const Fila &f) -> QVariant { return f[c]; };
    };
    auto dinero = [](const char *c) {
        return [c = QString::fromLatin1(c)](const Fila &f) -> QVariant {
            return _pesos(f.numero(c));
        };
    };
    return {
        Columna{.etiqueta = QStringLiteral("Cliente"),
                .dibujar = campo("cliente"),
                .ancho = 220,
                .ordenar = [](const Fila &f) -> QVariant {
                    // Compared in lower case so that "ana" and "Ana" land together whatever the
                    // capitals used when the customer was entered.
                    return f.texto(QStringLiteral("cliente")).toLower();
                }},
        Columna{.etiqueta = QStringLiteral("Teléfono"),
                .dibujar = campo("telefono_vista"),
                .ancho = 130,
                .ordenar = campo("telefono"),
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Dirección"), .dibujar = campo("direccion_vista"),
                .ancho = 220},
        Columna{.etiqueta = QStringLiteral("Cuentas"),
                .dibujar = campo("etiquetas"),
                .ancho = 140,
                .ordenar = campo("n_cuentas"),
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Total"), .dibujar = dinero("total"), .ancho = 120,
                .ordenar = campo("total"), .centrada = true},
        Columna{.etiqueta = QStringLiteral("Pagado"), .dibujar = dinero("pagado"), .ancho = 120,
                .ordenar = campo("pagado"), .centrada = true},
        Columna{.etiqueta = QStringLiteral("Saldo"), .dibujar = dinero("saldo"), .ancho = 120,
                .ordenar = campo("saldo"), .centrada = true},
    };
}

// Flattens a group into the fields the columns read. Two of them have no column: indice, the
// position in grupos that grupo_elegido() reads, and clave, which elegir() looks for after a
// refresh.
Fila fila_de_grupo(const Registro &g, int indice)
{
    Fila f;
    const QString telefono = texto_de(g, "telefono");
    const QString vista =
        contacto_cliente::telefono_para_ver(telefono, texto_de(g, "telefono_pais"));
    const QString direccion = texto_de(g, "direccion").trimmed();
    f.poner(QStringLiteral("indice"), indice);
    f.poner(QStringLiteral("clave"), texto_de(g, "clave"));
    f.poner(QStringLiteral("cliente"), texto_de(g, "cliente"));
    f.poner(QStringLiteral("telefono"), telefono);
    f.poner(QStringLiteral("telefono_vista"), vista.isEmpty() ? SIN_DATO : vista);
    f.poner(QStringLiteral("direccion_vista"), direccion.isEmpty() ? SIN_DATO : direccion);
    f.poner(QStringLiteral("etiquetas"), etiquetas_de(g));
    // Stored as a number next to the label text, so a customer with 2 accounts sorts before one
    // with 10.
    f.poner(QStringLiteral("n_cuentas"), qlonglong(g.at("cuentas").size()));
    f.poner(QStringLiteral("total"), numero_de(g, "total"));
    f.poner(QStringLiteral("pagado"), numero_de(g, "pagado"));
    f.poner(QStringLiteral("saldo"), numero_de(g, "saldo"));
    return f;
}

// Copies the accounts in the order the group holds them. A group without an array of accounts
// gives an empty list, and the amount dialog then opens without a preview.
QList<Registro> cuentas_del_grupo(const Registro &grupo)
{
    QList<Registro> r;
    if (grupo.contains("cuentas") && grupo.at("cuentas").is_array())
        for (const Registro &c : grupo.at("cuentas"))
            r << c;
    return r;
}

} // namespace

bool abrir_enlace(const QString &url)
{
    // The address arrives percent-encoded, hence plain ASCII, and fromEncoded() keeps those
    // sequences instead of encoding them a second time. Strict mode makes Qt reject a malformed
    // address rather than try to repair it.
    return abridor_de_enlaces()(QUrl::fromEncoded(url.toLatin1(), QUrl::StrictMode));
}

// ---- The amount dialog ------------------------------------------------------------------

DialogoRegistrarAbono::DialogoRegistrarAbono(QWidget *padre, const QString &cliente, double saldo,
                                             const QString &titulo, const QList<Registro> &cuentas)
    : DialogoConMarco(padre), cuentas_(cuentas)
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("💵"), titulo, 460);
    cuerpo->setContentsMargins(24, 18, 24, 20);
    cuerpo->setSpacing(4);

    cuerpo->addWidget(negrita(cliente.isEmpty() ? QStringLiteral("-") : cliente, this));
    cuerpo->addWidget(leyenda(QStringLiteral("Debe ") + _pesos(saldo), this));
    cuerpo->addSpacing(12);
    cuerpo->addWidget(leyenda(QStringLiteral("¿Cuánto abona? *"), this));
    campo_monto = new CampoDinero(QStringLiteral("¿Cuánto abona?"), this);
    campo_monto->setMinimumHeight(36);
    // Starts with the whole debt, so accepting at once settles it. A balance of 350 prefills 350;
    // a negative one prefills 0.
    campo_monto->poner_valor(std::max(0.0, saldo));
    cuerpo->addWidget(campo_monto);

    // Without accounts there is nothing to split: vista_previa stays null, and both
    // actualizar_vista() and the sizing step below rely on that to skip their work.
    if (!cuentas_.isEmpty()) {
        cuerpo->addSpacing(8);
        cuerpo->addWidget(
            leyenda(QStringLiteral("Así se reparte, de lo más viejo a lo más nuevo:"), this));
        vista_previa = new QWidget(this);
        auto *capa = new QVBoxLayout(vista_previa);
        capa->setContentsMargins(0, 0, 0, 0);
        capa->setSpacing(2);
        // The stretch stays last in the layout and pushes the lines to the top; actualizar_vista()
        // inserts its labels before it.
        capa->addStretch(1);
        marco_que_rueda_ = area_con_barras(vista_previa, false);
        cuerpo->addWidget(marco_que_rueda_, 1);
        // Connected after the amount was prefilled, so that first value triggers no update and the
        // preview is filled by the explicit call further down.
        connect(campo_monto, &QLineEdit::textChanged, this,
                &DialogoRegistrarAbono::actualizar_vista);
    }

    cuerpo->addSpacing(10);
    cuerpo->addWidget(leyenda(QStringLiteral("¿Con qué paga?"), this));
    combo_metodo = new QComboBox(this);
    combo_metodo->addItems(METODOS_ABONO);
    combo_metodo->setCurrentIndex(0);
    cuerpo->addWidget(combo_metodo);
    cuerpo->addSpacing(16);

    auto *botones = new QHBoxLayout();
    boton_registrar =
        boton_de_dialogo(QStringLiteral("Registrar"), QString(EXITO), QStringLiteral("white"), 36, this);
    boton_cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                      QString(TEXTO_BOTON_NEUTRO), 36, this);
    botones->addStretch();
    botones->addWidget(boton_registrar);
    botones->addWidget(boton_cancelar);
    cuerpo->addLayout(botones);
    connect(boton_registrar, &QPushButton::clicked, this, &DialogoRegistrarAbono::registrar);
    // Enter in the amount records the payment.
    boton_registrar->setDefault(true);
    connect(boton_cancelar, &QPushButton::clicked, this, &QDialog::reject);

    if (vista_previa) {
        // The labels have to exist before the list is measured; an empty preview would report
        // almost no height.
        actualizar_vista();
        // Open tall enough to show the whole split; fitting to the screen may take some back.
        const int alto_lista = vista_previa->sizeHint().height();
        // A short list asks only for what it needs and a long one for no more than the constant:
        // 60 px of lines give a minimum of 60, while 400 px give 180 and scroll if the screen is
        // small.
        marco_que_rueda_->setMinimumHeight(std::min(ALTO_MINIMO_DE_LA_LISTA, alto_lista));
        // The size hint counts the scrolling frame by its minimum, so the hidden remainder is
        // added: a list of 400 px with a minimum of 180 makes the dialog 220 px taller.
        const QSize pedido = sizeHint();
        resize(std::max(460, pedido.width()),
               pedido.height() + std::max(0, alto_lista - marco_que_rueda_->minimumHeight()));
    }
    campo_monto->setFocus();
    // With the text selected, the first key typed replaces the prefilled debt instead of being
    // added to its digits.
    campo_monto->selectAll();
}

// Runs on each change of the amount. It turns the text into either the lines of the split or one
// refusal, then fits the labels to that number of lines.
void DialogoRegistrarAbono::actualizar_vista()
{
    if (!vista_previa)
        return;
    std::pair<QStringList, std::optional<QString>> desglose;
    try {
        // While typing, the text is often no valid amount yet. The exception is turned into the
        // same shape as a refused split, so it appears as a red line instead of a message box at
        // each key.
        desglose = desglose_del_abono(cuentas_, campo_monto->leer());
    } catch (const ErrorValidacion &e) {
        desglose = {QStringList(), e.mensaje()};
    }
    const auto &[lineas, error] = desglose;
    // A refusal takes the place of the whole split, so the two are never shown together.
    const QStringList textos = error ? QStringList{*error} : lineas;
    rechazo_ = bool(error);
    auto *capa = static_cast<QVBoxLayout *>(vista_previa->layout());
    // Labels are reused and only the difference is created or deleted: going from five lines to a
    // refusal deletes four. Deleting a label also takes it out of the layout.
    while (lineas_.size() > textos.size())
        delete lineas_.takeLast();
    while (lineas_.size() < textos.size()) {
        auto *l = new QLabel(vista_previa);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        // The current label count is the position just before the stretch, which keeps the lines
        // in order and at the top.
        capa->insertWidget(int(lineas_.size()), l);
        lineas_ << l;
    }
    for (int i = 0; i < textos.size(); ++i) {
        lineas_[i]->setText(textos[i]);
        // Set on each pass, even to an empty style, because a reused label may still be red from
        // an earlier refusal.
        lineas_[i]->setStyleSheet(
            rechazo_ ? QStringLiteral("color: %1; font-weight: bold;").arg(PELIGRO) : QString());
    }
}

QString DialogoRegistrarAbono::texto_de_la_vista() const
{
    QStringList r;
    for (const QLabel *l : lineas_)
        r << l->text();
    return r.join(QLatin1Char('\n'));
}

// Checks run from the cheapest to the write itself, and each failure returns with the dialog open
// and resultado empty. The caller can therefore take a filled resultado as proof that the amount
// passed and, when escribir is set, that it was recorded.
void DialogoRegistrarAbono::registrar()
{
    const std::optional<double> leido = leer_o_avisar(*campo_monto, this);
    if (!leido)
        return;
    const double monto = *leido;
    if (monto <= 0) {
        showerror(QStringLiteral("Falta el monto"), QStringLiteral("El abono tiene que ser mayor que cero."),
                  this);
        return;
    }
    if (!cuentas_.isEmpty()) {
        // The same function that feeds the preview judges the amount here, so the button refuses
        // what the preview shows in red.
        const auto desglose = desglose_del_abono(cuentas_, monto);
        if (desglose.second) {
            showerror(QStringLiteral("No se puede abonar"), *desglose.second, this);
            return;
        }
    }
    // Without a writer the dialog records nothing: it only hands the amount and method back
    // through resultado.
    if (escribir && !escribir(monto, combo_metodo->currentText(), this))
        return;
    resultado = std::pair{monto, combo_metodo->currentText()};
    accept();
}

// ---- The receivables window -------------------------------------------------------------

DialogoCuentasPorCobrar::DialogoCuentasPorCobrar(QWidget *padre, Database &db,
                                                 EmpleadoGetter empleado_getter,
                                                 NombreNegocioGetter nombre_negocio_getter)
    : DialogoConMarco(padre), db_(db), empleado_getter_(std::move(empleado_getter)),
      nombre_negocio_getter_(std::move(nombre_negocio_getter))
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("🧾"), QStringLiteral("Cuentas por cobrar"), 1180);
    cuerpo->setContentsMargins(20, 16, 20, 18);
    cuerpo->setSpacing(10);
    resize(1240, 700);

    // The table receives the same action as the "Abonar al total" button, through the same wrapper
    // and title, so both ways of starting a payment report a failure alike.
    modelo_ = new ModeloTabla(columnas_de_cuentas(), {}, {}, {}, this);
    const TablaArmada armada = armar_tabla(
        modelo_, a_salvo(this, QStringLiteral("No se pudo abonar"), [this] { abonar_al_total(); }),
        {}, true, this);
    tabla = armada.tabla;
    // Kept because the table's row numbers are those of the sorted proxy and must be mapped before
    // the model is asked for a row.
    proxy_ = armada.proxy;
    cuerpo->addWidget(tabla, 1);

    pie = new QLabel(this);
    QFont f = pie->font();
    f.setPointSize(PT_MEDIANA);
    f.setBold(true);
    pie->setFont(f);
    cuerpo->addWidget(pie);

    auto boton = [this](const QString &texto, const QString &fondo, const QString &color) {
        return boton_de_dialogo(texto, fondo, color, 34, this);
    };
    auto *botones = new QHBoxLayout();
    boton_abonar = boton(QStringLiteral("Abonar al total"), QString(COLOR_VENTAS), QString(TEXTO_VENTAS));
    boton_notificar = boton(QStringLiteral("Notificación"), QString(VERDE_WHATSAPP), QStringLiteral("white"));
    boton_historial_cliente = boton(QStringLiteral("Historial del cliente"), QString(AZUL_SUAVE), PRIMARIO_OSCURO());
    boton_historial = boton(QStringLiteral("Historial de pagos"), QString(AZUL_SUAVE), PRIMARIO_OSCURO());
    boton_modificar = boton(QStringLiteral("✏️ Modificar deuda"), QString(AZUL_SUAVE), PRIMARIO_OSCURO());
    boton_capturar = boton(QStringLiteral("📒 Capturar deudas anteriores"), QString(AZUL_SUAVE), QString(PELIGRO));
    boton_cerrar = boton(QStringLiteral("Cerrar"), QString(FONDO_ALT), QStringLiteral("black"));
    botones->addWidget(boton_abonar);
    botones->addWidget(boton_notificar);
    botones->addWidget(boton_historial_cliente);
    botones->addWidget(boton_modificar);
    botones->addStretch();
    cuerpo->addLayout(botones);
    // A second row, so every button stays whole on a netbook's 1024 px.
    auto *otros = new QHBoxLayout();
    otros->addWidget(boton_historial);
    otros->addWidget(boton_capturar);
    otros->addStretch();
    otros->addWidget(boton_cerrar);
    cuerpo->addLayout(otros);

    connect(boton_abonar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo abonar"), [this] { abonar_al_total(); }));
    connect(boton_notificar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("Notificación"), [this] { notificar(); }));
    connect(boton_historial_cliente, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("Historial del cliente"), [this] { historial_del_cliente(); }));
    connect(boton_historial, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("Historial de pagos"), [this] { historial_de_pagos(); }));
    connect(boton_modificar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo guardar"), [this] { modificar_deuda(); }));
    connect(boton_capturar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo guardar"), [this] { capturar_deudas(); }));
    connect(boton_cerrar, &QPushButton::clicked, this, &QDialog::reject);

    // Comes last: it writes to the model, the table and the footer, which all have to exist by
    // then.
    refrescar();
}

// Asked on each use rather than stored, so a payment carries the name the getter gives at that
// moment. Without a getter the name is empty.
QString DialogoCuentasPorCobrar::usuario() const
{
    return empleado_getter_ ? empleado_getter_() : QString();
}

// Replaces grupos and the table rows together and drops the selection. Positions from before the
// call no longer count, so callers that go on working with a customer hold their own copy of the
// group and find the row again by its key.
void DialogoCuentasPorCobrar::refrescar()
{
    try {
        grupos = cuentas_por_cliente(db_);
    } catch (...) {
        // Not "0 clientes, $0.00 en la calle": the footer says the list could not be read.
        grupos.clear();
        // The rows go with the list, as leftover rows would carry positions of groups that are
        // gone.
        modelo_->poner({});
        const QString motivo = texto_de_la_falla(std::current_exception());
        pie->setText(QStringLiteral("⚠ No se pudo leer las cuentas por cobrar: %1").arg(motivo));
        showerror(QStringLiteral("Cuentas por cobrar"), motivo, this);
        return;
    }
    Filas filas;
    int n_cuentas = 0;
    double en_la_calle = 0.0;
    for (int i = 0; i < grupos.size(); ++i) {
        filas << fila_de_grupo(grupos[i], i);
        n_cuentas += int(grupos[i].at("cuentas").size());
        // Rounding to cents at each addition keeps binary fractions from piling up: 0.10 plus 0.20
        // stays 0.30 however many customers follow.
        en_la_calle = redondear2(en_la_calle + numero_de(grupos[i], "saldo"));
    }
    modelo_->poner(filas);
    tabla->clearSelection();
    pie->setText(QStringLiteral("%1 cliente(s) · %2 cuenta(s) por cobrar  ·  Total en la calle: %3")
                     .arg(grupos.size())
                     .arg(n_cuentas)
                     .arg(_pesos(en_la_calle)));
}

// Returns a copy, which stays usable when refrescar() replaces the list. The result is empty when
// no row is selected, when the model has no such row, or when its position falls outside grupos.
std::optional<Registro> DialogoCuentasPorCobrar::grupo_elegido() const
{
    const QModelIndexList elegidas = tabla->selectionModel()->selectedRows();
    if (elegidas.isEmpty())
        return std::nullopt;
    // The selection speaks in view rows. With the table sorted by balance, the first visible row
    // may be the eighth of the model, so it is mapped back before reading.
    const auto fila = modelo_->fila(proxy_->mapToSource(elegidas.first()).row());
    if (!fila)
        return std::nullopt;
    const int i = int(fila->entero(QStringLiteral("indice")));
    if (i < 0 || i >= grupos.size())
        return std::nullopt;
    return grupos[i];
}

// Goes by key because positions move between refreshes: when one customer leaves the list, those
// after it shift by one. It walks the proxy's rows since selectRow() expects a row as displayed.
bool DialogoCuentasPorCobrar::elegir(const QString &clave)
{
    for (int r = 0; r < proxy_->rowCount(); ++r) {
        const auto fila = modelo_->fila(proxy_->mapToSource(proxy_->index(r, 0)).row());
        if (fila && fila->texto(QStringLiteral("clave")) == clave) {
            tabla->selectRow(r);
            return true;
        }
    }
    return false;
}

// Works on a copy of the chosen group from start to end, as the list is reloaded before the
// receipt is made.
void DialogoCuentasPorCobrar::abonar_al_total()
{
    const auto grupo = grupo_elegido();
    if (!grupo) {
        showinfo(QStringLiteral("Aviso"), ELIGE_PRIMERO, this);
        return;
    }
    DialogoRegistrarAbono dialogo(this, texto_de(*grupo, "cliente"), numero_de(*grupo, "saldo"),
                                  QStringLiteral("Abonar al total"), cuentas_del_grupo(*grupo));
    // Recorded from inside the amount dialog, which stays open with the amount when it fails.
    QList<Registro> partes;
    // The captured references hold because exec() blocks: the callback runs while grupo and partes
    // are still in scope. partes brings the recorded pieces out for the receipt.
    dialogo.escribir = [this, &grupo, &partes](double monto, const QString &metodo, QWidget *donde) {
        return escribir_abono(*grupo, monto, metodo, donde, partes);
    };
    dialogo.exec();
    // resultado is filled only after the write succeeded, so an empty one covers both a cancel and
    // attempts that failed before the cashier gave up.
    if (!dialogo.resultado) {
        // A refusal may have come from figures that changed meanwhile; the customer stays chosen
        // for the next try.
        refrescar();
        elegir(texto_de(*grupo, "clave"));
        return;
    }
    entregar_comprobante(*grupo, partes, dialogo.resultado->second);
}

// Returns true with partes filled, or false after showing one message over donde, which is the
// amount dialog or this window depending on the caller. The last catch takes whatever the typed
// ones did not, so no exception leaves through the dialog's button.
bool DialogoCuentasPorCobrar::escribir_abono(const Registro &grupo, double monto,
                                             const QString &metodo, QWidget *donde,
                                             QList<Registro> &partes)
{
    try {
        // Sends the accounts as they were when the group was chosen, not a fresh read.
        partes = db_.abonar_al_total(cuentas_del_grupo(grupo), monto, metodo, usuario());
        return true;
    } catch (const ErrorValidacion &e) {
        showerror(QStringLiteral("No se pudo abonar"), e.mensaje(), donde);
    } catch (const ErrorBaseDatos &e) {
        // A locked database gets the sentence that invites a retry, with the technical detail
        // below it; other database errors get their general text.
        showerror(QStringLiteral("No se pudo abonar"),
                  e.es_bloqueo() ? BD_OCUPADA + QStringLiteral("\n\nDetalle: ") + e.mensaje()
                                 : texto_del_error(e),
                  donde);
    } catch (...) {
        mostrar_falla(QStringLiteral("No se pudo abonar"), std::current_exception(), donde);
    }
    return false;
}

// The group is taken by value: refrescar() replaces the rows it may have come from.
std::optional<Registro> DialogoCuentasPorCobrar::cobrar_al_total(Registro grupo,
                                                                 double monto,
                                                                 const QString &metodo)
{
    // Same write and same receipt as abonar_al_total(), for an amount and method already known, so
    // failures are shown over this window.
    QList<Registro> partes;
    if (!escribir_abono(grupo, monto, metodo, this, partes)) {
        refrescar();
        return std::nullopt;
    }
    return entregar_comprobante(grupo, partes, metodo);
}

Registro DialogoCuentasPorCobrar::entregar_comprobante(const Registro &grupo,
                                                       const QList<Registro> &partes,
                                                       const QString &metodo)
{
    // Has to precede the search below, which looks for the new balance in the reloaded grupos. The
    // group passed in still holds the balance from before the payment.
    refrescar();
    // Stays at 0 when the key is no longer in the list.
    double queda = 0.0;
    const QString clave = texto_de(grupo, "clave");
    for (const Registro &g : grupos)
        if (texto_de(g, "clave") == clave)
            queda = numero_de(g, "saldo");

    QString cobro;
    try {
        cobro = nombre_de_quien_cobra(db_, usuario());
    } catch (const std::exception &) {
        // The payment is recorded: its receipt names the login when the full name is unreadable.
        cobro = usuario();
    }
    const Registro comprobante = armar_comprobante(grupo, partes, metodo, cobro, queda);
    // With a getter for the business name the receipt opens in its own dialog; without one the
    // same receipt is shown as plain text.
    if (nombre_negocio_getter_) {
        DialogoComprobanteAbono recibo(this, db_, comprobante, nombre_negocio_getter_());
        recibo.exec();
    } else {
        showinfo(QStringLiteral("Abono registrado"), texto_del_comprobante(comprobante), this);
    }
    return comprobante;
}

void DialogoCuentasPorCobrar::notificar()
{
    const auto grupo = grupo_elegido();
    if (!grupo) {
        showinfo(QStringLiteral("Aviso"), ELIGE_PRIMERO, this);
        return;
    }
    const QString nombre = texto_de(*grupo, "cliente");
    // Half a cent is the limit between paid and owing: a leftover of 0.004 from arithmetic counts
    // as nothing, while 0.01 is still a debt.
    if (numero_de(*grupo, "saldo") <= 0.005) {
        showinfo(QStringLiteral("Notificación"),
                 QStringLiteral("%1 ya no debe nada: no hay qué recordarle.").arg(nombre), this);
        return;
    }
    QString negocio;
    // The getter has priority, and the database is asked for the name only when the window was
    // created without one.
    if (nombre_negocio_getter_)
        negocio = nombre_negocio_getter_();
    else
        negocio = nombre_negocio(db_);
    const auto url = enlace_de_recordatorio(*grupo, negocio);
    // No link means there is no number to write to, so the cashier is told where to add it.
    if (!url) {
        showinfo(QStringLiteral("Notificación"),
                 QStringLiteral("%1 no tiene teléfono en su ficha de cliente. Agrégaselo en Clientes "
                                "para poder mandarle el recordatorio por WhatsApp.")
                     .arg(nombre),
                 this);
        return;
    }
    abrir_enlace(*url);
}

void DialogoCuentasPorCobrar::modificar_deuda()
{
    const auto grupo = grupo_elegido();
    if (!grupo) {
        showinfo(QStringLiteral("Aviso"), ELIGE_PRIMERO, this);
        return;
    }
    // A group can mix sales and earlier debts, and only those of type "deuda" go on to the
    // correction.
    QList<Registro> deudas;
    for (const Registro &c : cuentas_del_grupo(*grupo))
        if (texto_de(c, "tipo") == QLatin1String("deuda"))
            deudas << c;
    if (deudas.isEmpty()) {
        showinfo(QStringLiteral("Modificar deuda"),
                 QStringLiteral("%1 no tiene deudas anteriores que corregir.\n\n%2")
                     .arg(texto_de(*grupo, "cliente"), LAS_VENTAS_NO_SE_MODIFICAN),
                 this);
        return;
    }
    // With a single debt there is nothing to ask. With several the picker decides, and leaving it
    // without a choice returns before anything could change, so no refresh is needed.
    Registro deuda = deudas.first();
    if (deudas.size() > 1) {
        DialogoElegirDeuda elegir(this, *grupo);
        elegir.exec();
        if (!elegir.elegida)
            return;
        deuda = *elegir.elegida;
    }
    DialogoModificarDeuda dialogo(this, db_, *grupo, deuda, empleado_getter_);
    dialogo.exec();
    // Done even when the correction was not saved, since that dialog also closes when it finds
    // that the debt had changed elsewhere, and the rows shown here are then out of date.
    refrescar();
}

void DialogoCuentasPorCobrar::capturar_deudas()
{
    if (!grupo_elegido()) {
        showinfo(QStringLiteral("Aviso"), ELIGE_PRIMERO, this);
        return;
    }
    DialogoCapturarDeudas dialogo(this, db_, empleado_getter_);
    dialogo.exec();
    // The capture dialog is given no callback for saved debts, so this refresh is what brings them
    // into the table.
    refrescar();
}

void DialogoCuentasPorCobrar::historial_del_cliente()
{
    const auto grupo = grupo_elegido();
    if (!grupo) {
        showinfo(QStringLiteral("Aviso"), ELIGE_PRIMERO, this);
        return;
    }
    // The same dialog as in historial_de_pagos(), here with the chosen group handed over.
    DialogoHistorialAbonos dialogo(this, db_, nombre_negocio_getter_, *grupo);
    dialogo.exec();
}

void DialogoCuentasPorCobrar::historial_de_pagos()
{
    if (!grupo_elegido()) {
        showinfo(QStringLiteral("Aviso"), ELIGE_PRIMERO, this);
        return;
    }
    DialogoHistorialAbonos dialogo(this, db_, nombre_negocio_getter_);
    dialogo.exec();
}
