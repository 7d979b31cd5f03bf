/*
 * Handles debts that customers already had before the system: choosing one, correcting or removing
 * it, and capturing new ones in bulk. The picker only hands back a copy of a debt. The correction
 * starts from such a copy and sends its old values along with the new ones, so the database can
 * refuse an edit based on figures that have changed. The capture keeps its entries in memory until
 * one save sends them all, which is why closing it asks first while entries are waiting. Outcomes
 * are left in members that the caller can read once exec() returns.
 */
#include "qt_ui/personas/deudas_qt.h"

#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/paleta.h"
#include "qt_ui/caja/cliente_rapido_qt.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "qt_ui/personas/cuentas_qt.h"
#include "tienda/cuentas_comun.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

using namespace cuentas;

namespace {

// Takes the past-tense verb that completes the sentence: "quitó" gives "No se quitó nada". The
// verb is read as UTF-8 because of its accent.
QString ocupada(const char *que)
{
    return QStringLiteral("La base de datos está ocupada, seguramente aplicando lo que mandó un "
                          "teléfono. No se %1 nada: intenta de nuevo en unos segundos.")
        .arg(QString::fromUtf8(que));
}

QLabel *en_negrita(const QString &texto, QWidget *padre)
{
    auto *l = new QLabel(texto, padre);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSize(PT_MEDIANA);
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Decides whether a dialog adds the notice that sales cannot be modified. A group without an array
// of accounts counts as having none.
bool tiene_ventas(const Registro &grupo)
{
    if (grupo.contains("cuentas") && grupo.at("cuentas").is_array())
        for (const Registro &c : grupo.at("cuentas"))
            if (texto_de(c, "tipo") == QLatin1String("venta"))
                return true;
    return false;
}

QLabel *leyenda(const QString &texto, QWidget *padre)
{
    return texto_con_rol(texto, QStringLiteral("etiqueta"), padre, false);
}

} // namespace

// ---- Which debt ------------------------------------------------------------------------

DialogoElegirDeuda::DialogoElegirDeuda(QWidget *padre, const Registro &grupo)
    : DialogoConMarco(padre)
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("✏️"), QStringLiteral("¿Cuál deuda se corrige?"), 560);
    cuerpo->setContentsMargins(24, 18, 24, 18);
    cuerpo->setSpacing(4);
    const QString nombre = texto_de(grupo, "cliente");
    cuerpo->addWidget(en_negrita(nombre.isEmpty() ? QStringLiteral("-") : nombre, this));
    QList<Registro> deudas;
    // Needs a group that carries its accounts. The receivables window opens this dialog only after
    // finding more than one debt among them.
    for (const Registro &c : grupo.at("cuentas"))
        if (texto_de(c, "tipo") == QLatin1String("deuda"))
            deudas << c;
    cuerpo->addWidget(texto_con_rol(QStringLiteral("Tiene %1 deudas anteriores").arg(deudas.size()),
                                    QStringLiteral("ayuda"), this));
    cuerpo->addSpacing(10);

    auto *lista = new QWidget(this);
    auto *capa = new QVBoxLayout(lista);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(6);
    for (const Registro &d : deudas) {
        // A note made only of blanks counts as missing, and then its separator is left out too.
        const QString nota = texto_de(d, "nota").trimmed();
        // All values go into one arg() call, which fills the places in a single pass: a note
        // containing "%4" stays as typed instead of being taken for the total. The date is cut to
        // its first ten characters, the day without the time.
        const QString texto =
            QStringLiteral("%1   (%2)%3\nTotal %4, falta %5")
                .arg(texto_de(d, "etiqueta"), texto_de(d, "fecha").left(10),
                     nota.isEmpty() ? QString() : QStringLiteral(" · ") + nota,
                     _pesos(numero_de(d, "total")), _pesos(numero_de(d, "saldo")));
        QPushButton *b = boton_de_dialogo(texto, QString(AZUL_SUAVE), PRIMARIO_OSCURO(), 56, lista);
        // The debt is captured by value, because the click comes after the constructor has
        // returned and its local list is gone.
        connect(b, &QPushButton::clicked, this, [this, d] {
            elegida = d;
            accept();
        });
        capa->addWidget(b);
        botones << b;
    }
    capa->addStretch(1);
    QScrollArea *marco = area_con_barras(lista, false);
    // The frame asks for the height of the list up to the shared limit: two short buttons give a
    // low frame, a long list stops at 180 px and scrolls.
    marco->setMinimumHeight(std::min(ALTO_MINIMO_DE_LA_LISTA, lista->sizeHint().height()));
    cuerpo->addWidget(marco, 1);
    if (tiene_ventas(grupo)) {
        cuerpo->addSpacing(6);
        cuerpo->addWidget(texto_con_rol(LAS_VENTAS_NO_SE_MODIFICAN, QStringLiteral("ayuda"), this));
    }
    cuerpo->addSpacing(10);
    auto *pie = new QHBoxLayout();
    pie->addStretch();
    auto *cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                      QStringLiteral("black"), 34, this);
    pie->addWidget(cancelar);
    cuerpo->addLayout(pie);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Measured once everything is in place. The part of the list beyond the frame's minimum is
    // added, so 300 px of buttons over a minimum of 180 open the dialog 120 px taller.
    const QSize pedido = sizeHint();
    resize(std::max(560, pedido.width()),
           pedido.height() + std::max(0, lista->sizeHint().height() - marco->minimumHeight()));
}

// ---- The correction --------------------------------------------------------------------

DialogoModificarDeuda::DialogoModificarDeuda(QWidget *padre, Database &db, const Registro &grupo,
                                             const Registro &deuda, EmpleadoGetter empleado_getter)
    : DialogoConMarco(padre), db_(db), grupo_(grupo), deuda_(deuda),
      empleado_getter_(std::move(empleado_getter))
{
    // What was already paid is derived, not read: a total of 500 with 320 still owed means 180. It
    // is set before the widgets because actualizar_abonado() uses it during construction, and it
    // stays fixed while the dialog is open.
    abonado_ = redondear2(numero_de(deuda_, "total") - numero_de(deuda_, "saldo"));
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("✏️"), QStringLiteral("Modificar deuda"), 520);
    cuerpo->setContentsMargins(24, 18, 24, 20);
    cuerpo->setSpacing(4);
    const QString nombre = texto_de(grupo_, "cliente");
    cuerpo->addWidget(en_negrita(nombre.isEmpty() ? QStringLiteral("-") : nombre, this));
    const QString guardada = texto_de(deuda_, "fecha");
    cuerpo->addWidget(texto_con_rol(
        QStringLiteral("%1 · anotada el %2 · debe %3 de %4")
            .arg(texto_de(deuda_, "etiqueta"), guardada.left(10), _pesos(numero_de(deuda_, "saldo")),
                 _pesos(numero_de(deuda_, "total"))),
        QStringLiteral("ayuda"), this));
    cuerpo->addSpacing(12);

    cuerpo->addWidget(leyenda(QStringLiteral("Monto total de la deuda *"), this));
    monto = new CampoDinero(QStringLiteral("Monto total de la deuda"), this);
    monto->setMinimumHeight(36);
    monto->poner_valor(numero_de(deuda_, "total"));
    cuerpo->addWidget(monto);
    linea_abonado = new QLabel(this);
    linea_abonado->setWordWrap(true);
    cuerpo->addWidget(linea_abonado);
    connect(monto, &QLineEdit::textChanged, this, &DialogoModificarDeuda::actualizar_abonado);
    // The amount was filled before the signal was connected, so the line about what was paid needs
    // this first call.
    actualizar_abonado();

    cuerpo->addSpacing(8);
    cuerpo->addWidget(leyenda(QStringLiteral("¿De qué viene? *"), this));
    nota = new QLineEdit(texto_de(deuda_, "nota"), this);
    cuerpo->addWidget(nota);

    cuerpo->addSpacing(8);
    cuerpo->addWidget(leyenda(QStringLiteral("Fecha de la deuda"), this));
    fecha = new QDateEdit(this);
    fecha->setCalendarPopup(true);
    fecha->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    QDate inicio = QDate::fromString(guardada.left(10), QStringLiteral("yyyy-MM-dd"));
    // A debt without a readable date starts at today, as the field cannot be left without one.
    if (!inicio.isValid())
        inicio = QDate::currentDate();
    // The limit is today, or the stored date if that is later. With today alone, QDateEdit would
    // pull a later date back and the dialog would report a change that nobody made.
    fecha->setMaximumDate(std::max(QDate::currentDate(), inicio));
    fecha->setDate(inicio);
    cuerpo->addWidget(fecha);

    cuerpo->addSpacing(8);
    cuerpo->addWidget(leyenda(QStringLiteral("Motivo de la corrección *"), this));
    motivo = new QLineEdit(this);
    motivo->setPlaceholderText(
        QStringLiteral("por qué cambia: se capturó mal, se le hizo un descuento…"));
    cuerpo->addWidget(motivo);
    if (tiene_ventas(grupo_)) {
        cuerpo->addSpacing(6);
        cuerpo->addWidget(texto_con_rol(LAS_VENTAS_NO_SE_MODIFICAN, QStringLiteral("ayuda"), this));
    }

    cuerpo->addSpacing(16);
    auto *pie = new QHBoxLayout();
    bool sin_abonos = false;
    try {
        sin_abonos = db_.listar_abonos_deuda_inicial(entero_de(deuda_, "id")).isEmpty();
    } catch (const std::exception &) {
        // A debt whose payments cannot be read counts as having some: it is not offered for removal.
        sin_abonos = false;
    }
    // The button for removal is created only for a debt with no payments, as read when the dialog
    // opens. It sits on the left, apart from saving and cancelling.
    if (sin_abonos) {
        boton_quitar = boton_de_dialogo(QStringLiteral("Quitar deuda"), QString(PELIGRO),
                                        QStringLiteral("white"), 36, this);
        pie->addWidget(boton_quitar);
        connect(boton_quitar, &QPushButton::clicked, this,
                a_salvo(this, QStringLiteral("No se quitó"), [this] { quitar(); }));
    }
    pie->addStretch();
    boton_guardar = boton_de_dialogo(QStringLiteral("Guardar corrección"), QString(EXITO),
                                     QStringLiteral("white"), 36, this);
    auto *cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                      QStringLiteral("black"), 36, this);
    pie->addWidget(boton_guardar);
    pie->addWidget(cancelar);
    cuerpo->addLayout(pie);
    // Failures that guardar() does not catch itself reach this wrapper, which has the title to
    // show.
    connect(boton_guardar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se corrigió"), [this] { guardar(); }));
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    monto->setFocus();
}

QString DialogoModificarDeuda::usuario() const
{
    return empleado_getter_ ? empleado_getter_() : QString();
}

// Follows the amount as it is typed and tells how it stands against what was already paid, in red
// when the new total would not be accepted.
void DialogoModificarDeuda::actualizar_abonado()
{
    const std::optional<double> escrito = monto->valor();
    if (!escrito) {
        linea_abonado->clear(); // refused with its sentence when it is saved
        return;
    }
    // Rounded exactly as guardar() does, so the line and the final check judge the same figure.
    const auto [texto, permitido] = texto_de_lo_abonado(abonado_, redondear2(*escrito));
    linea_abonado->setText(texto);
    linea_abonado->setStyleSheet(
        permitido ? QString() : QStringLiteral("color: %1; font-weight: bold;").arg(PELIGRO));
}

QString DialogoModificarDeuda::fecha_elegida() const
{
    // The field shows only the day, while the stored text can be longer. Both go in because
    // guardar() compares the result with the full stored text to decide whether the date changed.
    return fecha_para_la_deuda(texto_de(deuda_, "fecha"),
                               fecha->date().toString(QStringLiteral("yyyy-MM-dd")));
}

// Validates the fields, lists what changed, asks, and only then writes. Until the question is
// accepted nothing has been stored, and a refused step leaves the dialog open with what was typed.
void DialogoModificarDeuda::guardar()
{
    const std::optional<double> leido = leer_o_avisar(*monto, this);
    if (!leido)
        return;
    // Rounded before it is compared with zero: 0.004 becomes 0.00 and is refused, instead of
    // passing as a positive amount and leaving a debt of nothing.
    const double nuevo = redondear2(*leido);
    // Trimmed, so blanks alone do not satisfy the two required texts.
    const QString de_que = nota->text().trimmed();
    const QString por_que = motivo->text().trimmed();
    if (nuevo <= 0.0) {
        showerror(QStringLiteral("Falta el monto"),
                  QStringLiteral("El monto de la deuda tiene que ser mayor que cero."), this);
        return;
    }
    if (de_que.isEmpty()) {
        showerror(QStringLiteral("Falta de qué viene"),
                  QStringLiteral("Escribe qué se llevó esta persona: una deuda anterior no tiene "
                                 "ticket ni artículos que lo expliquen."),
                  this);
        return;
    }
    if (por_que.isEmpty()) {
        showerror(QStringLiteral("Falta el motivo"),
                  QStringLiteral("Escribe por qué se corrige. Queda registrado y se ve en el "
                                 "historial del cliente: sin eso, nadie le puede explicar por qué "
                                 "cambió lo que debe."),
                  this);
        return;
    }
    // The rule behind the coloured line under the amount, applied here as a stop. Its text serves
    // as the error message.
    const auto [texto, permitido] = texto_de_lo_abonado(abonado_, nuevo);
    if (!permitido) {
        showerror(QStringLiteral("No se puede"), texto, this);
        return;
    }
    // From here on the old values are those of the copy received when the dialog opened. They
    // serve for the comparison, the question and the check made by the database.
    const double total = numero_de(deuda_, "total");
    const double saldo = numero_de(deuda_, "saldo");
    const QString nota_guardada = texto_de(deuda_, "nota");
    const QString fecha_guardada = texto_de(deuda_, "fecha");
    const QString fecha_nueva = fecha_elegida();
    QStringList cambios;
    // Half a cent of tolerance: a correction of one cent counts as a change, while the noise of
    // binary fractions does not.
    if (std::abs(nuevo - total) > 0.005)
        cambios << QStringLiteral("Total: %1 → %2").arg(_pesos(total), _pesos(nuevo));
    // Both sides are compared without outer blanks, so stray spaces in the stored note do not pass
    // for a correction.
    if (de_que != nota_guardada.trimmed())
        cambios << QStringLiteral("De qué viene: «%1» → «%2»").arg(nota_guardada, de_que);
    // The comparison uses the full text and the question shows only the days.
    if (fecha_nueva != fecha_guardada)
        cambios << QStringLiteral("Fecha: %1 → %2").arg(fecha_guardada.left(10), fecha_nueva.left(10));
    // A reason alone corrects nothing, so the dialog stops before leaving a record of a change
    // that did not happen.
    if (cambios.isEmpty()) {
        showinfo(QStringLiteral("Nada que corregir"),
                 QStringLiteral("No cambiaste nada: el monto, de qué viene y la fecha siguen igual."),
                 this);
        return;
    }
    // Only for the question: with 180 paid, lowering a total of 500 to 400 announces a balance of
    // 220. It is not sent to the database, and the closing message uses the balance the database
    // returns.
    const double nuevo_saldo = std::max(0.0, redondear2(nuevo - abonado_));
    // One arg() call for all six values, so a percent sign typed in the note or the reason is not
    // read as a place to fill.
    const QString pregunta =
        QStringLiteral("¿Corregir %1 de %2?\n\n%3\nDebe: %4 → %5\n\nMotivo: %6\n\nQueda registrado "
                       "quién la corrigió y por qué.")
            .arg(texto_de(deuda_, "etiqueta"), texto_de(grupo_, "cliente"), cambios.join('\n'),
                 _pesos(saldo), _pesos(nuevo_saldo), por_que);
    if (!askyesno(QStringLiteral("Confirmar corrección"), pregunta, this))
        return;
    // The debt as this dialog knew it, untrimmed and unrounded, so that it can be matched against
    // what is stored now. Sending the edited values here would defeat the comparison.
    Registro esperado = Registro::object();
    esperado["monto"] = total;
    esperado["saldo"] = saldo;
    esperado["nota"] = a_std(nota_guardada);
    esperado["fecha"] = a_std(fecha_guardada);
    try {
        resultado = db_.editar_deuda_inicial(entero_de(deuda_, "id"), nuevo, de_que, fecha_nueva,
                                             por_que, usuario(), QStringLiteral("tienda"),
                                             QString(), esperado);
    } catch (const DeudaCambiada &e) {
        // The one failure that closes the dialog: its figures are out of date, so another try from
        // here would start from the same old values. The receivables window reads its list again
        // afterwards.
        showerror(QStringLiteral("La deuda cambió"), e.mensaje(), this);
        reject();
        return;
    } catch (const ErrorValidacion &e) {
        showerror(QStringLiteral("No se corrigió"), e.mensaje(), this);
        return;
    } catch (const ErrorBaseDatos &e) {
        showerror(QStringLiteral("No se corrigió"),
                  e.es_bloqueo() ? ocupada("cambió") + QStringLiteral("\n\nDetalle: ") + e.mensaje()
                                 : texto_del_error(e),
                  this);
        return;
    }
    // The final message quotes the record returned by the write rather than the figures typed. If
    // that part is missing, an empty record takes its place.
    const Registro despues = resultado->contains("despues") ? resultado->at("despues") : Registro();
    showinfo(QStringLiteral("Listo"),
             QStringLiteral("La deuda quedó en %1 y debe %2.")
                 .arg(_pesos(numero_de(despues, "monto")), _pesos(numero_de(despues, "saldo"))),
             this);
    accept();
}

// Uses the reason field of the correction but none of the other inputs: an amount or a note edited
// and not saved plays no part in the removal.
void DialogoModificarDeuda::quitar()
{
    const QString por_que = motivo->text().trimmed();
    if (por_que.isEmpty()) {
        showerror(QStringLiteral("Falta el motivo"),
                  QStringLiteral("Escribe en «Motivo de la corrección» por qué se quita esta deuda. "
                                 "Queda registrado y se ve en el historial del cliente: sin eso, "
                                 "nadie sabría después a dónde se fue lo que debía."),
                  this);
        // The reason sits among the fields of the correction, so the cursor is taken there after
        // the message.
        motivo->setFocus();
        return;
    }
    // Names the stored total, not the amount in the field, since that is the debt about to
    // disappear.
    const QString pregunta =
        QStringLiteral("¿Quitar %1 de %2 por %3?\n\nMotivo: %4\n\nÚsalo solo si se capturó por "
                       "error: se borra de Cuentas por cobrar y no se puede deshacer.")
            .arg(_nombre_de_la_cuenta(deuda_), texto_de(grupo_, "cliente"),
                 _pesos(numero_de(deuda_, "total")), por_que);
    if (!askyesno(QStringLiteral("Quitar deuda"), pregunta, this))
        return;
    try {
        db_.eliminar_deuda_inicial(entero_de(deuda_, "id"), usuario(), por_que);
    } catch (const ErrorValidacion &e) {
        showerror(QStringLiteral("No se quitó"), e.mensaje(), this);
        return;
    } catch (const ErrorBaseDatos &e) {
        showerror(QStringLiteral("No se quitó"),
                  e.es_bloqueo() ? ocupada("quitó") + QStringLiteral("\n\nDetalle: ") + e.mensaje()
                                 : texto_del_error(e),
                  this);
        return;
    }
    // Lets the caller tell a removal from a correction, as both end in accept() and only a
    // correction fills resultado.
    quitada = true;
    accept();
}

// ---- The capture -----------------------------------------------------------------------

DialogoCapturarDeudas::DialogoCapturarDeudas(QWidget *padre, Database &db,
                                             EmpleadoGetter empleado_getter,
                                             std::function<void()> on_guardado)
    : DialogoConMarco(padre), db_(db), empleado_getter_(std::move(empleado_getter)),
      on_guardado_(std::move(on_guardado))
{
    QVBoxLayout *cuerpo =
        armar_marco(QStringLiteral("📒"), QStringLiteral("Capturar deudas anteriores"), 1120);
    cuerpo->setContentsMargins(20, 16, 20, 18);
    cuerpo->setSpacing(6);
    resize(1180, 680);
    cuerpo->addWidget(texto_con_rol(
        QStringLiteral("Lo que cada quien ya debía. No entra en tus ventas ni en tu balance: es "
                       "dinero de antes del sistema."),
        QStringLiteral("ayuda"), this));
    cuerpo->addSpacing(10);

    auto *entrada = new QHBoxLayout();
    entrada->addWidget(leyenda(QStringLiteral("Cliente *"), this));
    cliente = new QComboBox(this);
    // The width comes from a minimum of twelve characters instead of the longest name, so one very
    // long customer name cannot stretch the dialog.
    cliente->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cliente->setMinimumContentsLength(12);
    entrada->addWidget(cliente, 1);
    auto *nuevo = boton_de_dialogo(QStringLiteral("+"), QString(EXITO), QStringLiteral("white"), 34, this);
    nuevo->setMinimumWidth(38);
    nuevo->setToolTip(QStringLiteral("Dar de alta un cliente que no está en la lista"));
    entrada->addWidget(nuevo);
    // Two rows, so the inputs stay whole on a netbook's 1024 px.
    cuerpo->addLayout(entrada);
    // The pointer is free for the second row because the first layout already belongs to cuerpo.
    entrada = new QHBoxLayout();
    entrada->addWidget(leyenda(QStringLiteral("¿Cuánto debe? *"), this));
    monto = new CampoDinero(QStringLiteral("¿Cuánto debe?"), this);
    monto->setMinimumHeight(36);
    // Zero works as the blank state: agregar() refuses it, so an amount nobody typed cannot enter
    // the list.
    monto->poner_valor(0.0);
    entrada->addWidget(monto);
    entrada->addWidget(leyenda(QStringLiteral("¿De qué viene? *"), this));
    nota = new QLineEdit(this);
    nota->setPlaceholderText(QStringLiteral("qué se llevó: útiles, copias, cartulinas…"));
    entrada->addWidget(nota, 1);
    auto *agregar_b = boton_de_dialogo(QStringLiteral("+ Agregar a la lista"), QString(EXITO),
                                       QStringLiteral("white"), 34, this);
    entrada->addWidget(agregar_b);
    cuerpo->addLayout(entrada);

    auto nombre = [](const Fila &f) -> QVariant {
        const QString n = f.texto(QStringLiteral("cliente"));
        return n.isEmpty() ? QStringLiteral("-") : n;
    };
    modelo_ = new ModeloTabla(
        {Columna{.etiqueta = QStringLiteral("Cliente"), .dibujar = nombre, .ancho = 280,
                 .ordenar = [](const Fila &f) -> QVariant {
                     return f.texto(QStringLiteral("cliente")).toLower();
                 }},
         Columna{.etiqueta = QStringLiteral("Debe"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return _pesos(f.numero(QStringLiteral("monto")));
                 },
                 .ancho = 150,
                 .ordenar = [](const Fila &f) -> QVariant { return f.numero(QStringLiteral("monto")); },
                 .centrada = true},
         Columna{.etiqueta = QStringLiteral("Fecha"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     // Sixteen characters keep the day, the hour and the minutes, and drop the
                     // seconds.
                     return f.texto(QStringLiteral("fecha")).left(16);
                 },
                 .ancho = 170, .centrada = true},
         Columna{.etiqueta = QStringLiteral("Nota"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     const QString n = f.texto(QStringLiteral("nota"));
                     return n.isEmpty() ? QStringLiteral("—") : n;
                 },
                 .ancho = 260}},
        {}, {}, {}, this);
    // No action is passed for the rows; an entry is removed with the button below the table.
    const TablaArmada armada = armar_tabla(modelo_, {}, {}, true, this);
    tabla = armada.tabla;
    proxy_ = armada.proxy;
    tabla->setMinimumHeight(220);
    cuerpo->addWidget(tabla, 1);

    pie = en_negrita(QString(), this);
    cuerpo->addWidget(pie);
    auto *botones = new QHBoxLayout();
    auto *quitar_b = boton_de_dialogo(QStringLiteral("Quitar de la lista"), QString(PELIGRO),
                                      QStringLiteral("white"), 34, this);
    boton_guardar = boton_de_dialogo(QStringLiteral("💾 Guardar todo"), PRIMARIO(),
                                     QStringLiteral("white"), 34, this);
    boton_cerrar = boton_de_dialogo(QStringLiteral("Cerrar"), QString(FONDO_ALT),
                                    QStringLiteral("black"), 34, this);
    botones->addWidget(quitar_b);
    botones->addStretch();
    botones->addWidget(boton_guardar);
    botones->addWidget(boton_cerrar);
    cuerpo->addLayout(botones);

    // The two actions that reach the database go through the wrapper. Adding and taking out
    // entries only touch the list in memory and are connected directly.
    connect(nuevo, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("Capturar deudas anteriores"), [this] { cliente_nuevo(); }));
    connect(agregar_b, &QPushButton::clicked, this, &DialogoCapturarDeudas::agregar);
    // Enter in the note does the same as the add button, so entries can be typed one after another
    // from the keyboard.
    connect(nota, &QLineEdit::returnPressed, this, &DialogoCapturarDeudas::agregar);
    connect(quitar_b, &QPushButton::clicked, this, &DialogoCapturarDeudas::quitar_de_la_lista);
    connect(boton_guardar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se guardó nada"), [this] { guardar_todo(); }));
    connect(boton_cerrar, &QPushButton::clicked, this, &DialogoCapturarDeudas::reject);
    cargar_clientes();
    // Sets the footer for an empty list and disables saving until there is an entry.
    refrescar();
}

// Fills the box again from the database, keeping the id of each customer as the data of its item.
// With elegir, that customer is selected afterwards.
void DialogoCapturarDeudas::cargar_clientes(std::optional<qint64> elegir)
{
    // Emptied before reading. If the read fails the box stays empty, and agregar() then refuses to
    // add for lack of a customer.
    cliente->clear();
    try {
        for (const Fila &c : db_.listar_clientes())
            cliente->addItem(c.texto(QStringLiteral("nombre")), c.entero(QStringLiteral("id")));
    } catch (const std::exception &e) {
        showerror(QStringLiteral("Capturar deudas anteriores"), texto_del_error(e), this);
    }
    // findData() gives -1 for an id that is not in the box, and the maximum turns that into the
    // first position.
    if (elegir)
        cliente->setCurrentIndex(std::max(0, cliente->findData(qlonglong(*elegir))));
}

// Rebuilds the table, the footer and the state of the save button from pendientes, which is the
// only place the entries live. It has to follow each change to that list.
void DialogoCapturarDeudas::refrescar()
{
    Filas filas;
    double suma = 0.0;
    for (int i = 0; i < pendientes.size(); ++i) {
        const Registro &p = pendientes[i];
        Fila f;
        // The position in pendientes, which stays with the row however the table is sorted and is
        // read back when an entry is taken out.
        f.poner(QStringLiteral("indice"), i);
        f.poner(QStringLiteral("cliente"), texto_de(p, "cliente"));
        f.poner(QStringLiteral("monto"), numero_de(p, "monto"));
        f.poner(QStringLiteral("fecha"), texto_de(p, "fecha"));
        f.poner(QStringLiteral("nota"), texto_de(p, "nota"));
        filas << f;
        suma = redondear2(suma + numero_de(p, "monto"));
    }
    modelo_->poner(filas);
    pie->setText(QStringLiteral("%1 persona(s)  ·  total %2").arg(pendientes.size()).arg(_pesos(suma)));
    boton_guardar->setEnabled(!pendientes.isEmpty());
}

void DialogoCapturarDeudas::cliente_nuevo()
{
    DialogoClienteRapido d(this, db_);
    d.exec();
    if (!d.creado)
        return;
    // The new customer is not in the box yet, so the box is loaded again and the id selects the
    // right one even among equal names.
    cargar_clientes(entero_de(*d.creado, "id"));
    monto->setFocus();
}

// Adds an entry to the list in memory; nothing reaches the database until guardar_todo(). A
// refused entry leaves the fields as they are.
void DialogoCapturarDeudas::agregar()
{
    // The index is negative when the box is empty, for instance before the first customer exists
    // or after a failed read.
    if (cliente->currentIndex() < 0) {
        showinfo(QStringLiteral("Falta el cliente"),
                 QStringLiteral("La deuda tiene que quedar a nombre de alguien. Si esta persona "
                                "todavía no está en la lista, dala de alta con el botón «+» de "
                                "aquí mismo."),
                 this);
        return;
    }
    const std::optional<double> leido = leer_o_avisar(*monto, this);
    if (!leido)
        return;
    // Rounding comes first, so 0.004 turns into 0.00 and is refused like a zero.
    const double cuanto = redondear2(*leido);
    if (cuanto <= 0.0) {
        showerror(QStringLiteral("Falta el monto"), QStringLiteral("El adeudo tiene que ser mayor que cero."),
                  this);
        return;
    }
    const QString de_que = nota->text().trimmed();
    if (de_que.isEmpty()) {
        showerror(QStringLiteral("Falta de qué viene"),
                  QStringLiteral("Escribe qué se llevó esta persona. Es lo único que va a explicar "
                                 "este adeudo dentro de seis meses: una deuda de la libreta no tiene "
                                 "ticket ni artículos que consultar."),
                  this);
        return;
    }
    Registro r = Registro::object();
    // The id ties the debt to the customer; the name travels along for the table and the questions
    // of this dialog.
    r["cliente_id"] = cliente->currentData().toLongLong();
    r["cliente"] = a_std(cliente->currentText());
    r["monto"] = cuanto;
    // Dated when it is added to the list, not when the list is saved.
    r["fecha"] = a_std(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    r["nota"] = a_std(de_que);
    pendientes << r;
    // Only the amount and the note are cleared. The customer stays selected, ready for another
    // debt of the same person, which becomes an entry of its own.
    monto->poner_valor(0);
    nota->clear();
    refrescar();
}

void DialogoCapturarDeudas::quitar_de_la_lista()
{
    const QModelIndexList elegidas = tabla->selectionModel()->selectedRows();
    // The selected row is one of the sorted view and is mapped to the model before its stored
    // position is read. No selection and no such row end in the same message.
    const auto fila =
        elegidas.isEmpty() ? std::nullopt : modelo_->fila(proxy_->mapToSource(elegidas.first()).row());
    if (!fila) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Elige un renglón de la lista primero."), this);
        return;
    }
    const int i = int(fila->entero(QStringLiteral("indice")));
    if (i < 0 || i >= pendientes.size())
        return;
    const QString nombre = texto_de(pendientes[i], "cliente");
    if (!askyesno(QStringLiteral("Quitar de la lista"),
                  QStringLiteral("¿Quitar la deuda de %1 por %2?\n\nTodavía no se guarda nada: se "
                                 "quita solo de esta lista.")
                      .arg(nombre.isEmpty() ? QStringLiteral("—") : nombre,
                           _pesos(numero_de(pendientes[i], "monto"))),
                  this))
        return;
    // Removal shifts the later entries: taking out position 1 of three turns position 2 into 1.
    // The refresh right after gives the rows their new positions.
    pendientes.removeAt(i);
    refrescar();
}

void DialogoCapturarDeudas::guardar_todo()
{
    // The button is disabled for an empty list, but the method can also be called directly.
    if (pendientes.isEmpty())
        return;
    double suma = 0.0;
    for (const Registro &p : pendientes)
        suma = redondear2(suma + numero_de(p, "monto"));
    if (!askyesno(QStringLiteral("Confirmar"),
                  QStringLiteral("¿Guardar %1 deuda(s) por %2 en total?\n\nVan a aparecer en Cuentas "
                                 "por cobrar. No entran en tus ventas ni en tu ganancia.")
                      .arg(pendientes.size())
                      .arg(_pesos(suma)),
                  this))
        return;
    try {
        // The whole list goes in one call. When it fails, pendientes is left untouched, so the
        // entries are still there for another try.
        db_.registrar_deudas_iniciales(pendientes, empleado_getter_ ? empleado_getter_() : QString());
    } catch (...) {
        mostrar_falla(QStringLiteral("No se guardó nada"), std::current_exception(), this);
        return;
    }
    // Counted before the list is emptied, as the message needs the number. The list is emptied as
    // soon as it is stored, so the same debts cannot be sent twice.
    const qsizetype n = pendientes.size();
    pendientes.clear();
    refrescar();
    showinfo(QStringLiteral("Listo"),
             QStringLiteral("Se guardaron %1 deuda(s) por %2.").arg(n).arg(_pesos(suma)), this);
    // Runs after the message and before the dialog closes, and only if the creator of the dialog
    // asked to be told.
    if (on_guardado_)
        on_guardado_();
    accept();
}

// An empty list closes without a question. Otherwise the answer decides, with the count and the
// sum of what would be lost.
bool DialogoCapturarDeudas::puede_cerrar()
{
    if (pendientes.isEmpty())
        return true;
    double suma = 0.0;
    for (const Registro &p : pendientes)
        suma = redondear2(suma + numero_de(p, "monto"));
    return askyesno(QStringLiteral("Hay deudas sin guardar"),
                    QStringLiteral("Tienes %1 deuda(s) en la lista por %2 que TODAVÍA no se "
                                   "guardan.\n\nSi cierras ahora se pierden y hay que capturarlas "
                                   "otra vez.\n\n¿Cerrar de todos modos?")
                        .arg(pendientes.size())
                        .arg(_pesos(suma)),
                    this);
}

// QDialog sends both Escape and the window's close button through reject(), so this override puts
// the question on each of them as well as on "Cerrar". Saving ends in accept() and does not pass
// through here.
void DialogoCapturarDeudas::reject()
{
    if (puede_cerrar())
        DialogoConMarco::reject();
}
