/*
 * Builds four modal dialogs: alerts, staff notes, the promotions in force today and the question
 * about an open cash shift. Each constructor gets its body layout from armar_marco and fills it
 * once, so an open dialog does not follow later changes in the data. For alerts and promotions,
 * rows are first turned into plain text by the helpers above and then drawn by tarjeta_de_aviso,
 * which also picks red or green. The notes dialog sends its fields back to the database, while the
 * shift dialog leaves the answer in eleccion before it closes.
 */
#include "qt_ui/shell/avisos_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include "database/database.h"
#include "nucleo/numeros.h"
#include "qt_ui/caja/caja_interfaz_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "database/utilidades.h"

#include <QDate>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The blues of the open-shift question are the factory ones, whatever the shop's colour.
const QString AZUL_DE_FABRICA = QString(PRIMARIO_DE_FABRICA);

// Raises the first character and keeps the rest as it came, so "lunes y martes" becomes "Lunes y
// martes" and capitals further on survive.
QString con_mayuscula(const QString &texto)
{
    if (texto.isEmpty())
        return texto;
    return texto.left(1).toUpper() + texto.mid(1);
}

QPushButton *boton_de_dialogo(const QString &texto, const QString &fondo, const QString &color,
                              QWidget *padre)
{
    auto *b = new QPushButton(texto, padre);
    b->setMinimumHeight(34);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(estilo_boton(fondo, color));
    return b;
}

QPushButton *boton_cerrar(const QString &texto, QWidget *padre)
{
    return boton_de_dialogo(texto, QString(FONDO_ALT), QStringLiteral("#333333"), padre);
}

// The common frame of the four dialogs: title, emoji icon, the parent's sheet, the header and a
// body with its margins. Returns the body's layout.
QVBoxLayout *armar_marco(QDialog *dialogo, QWidget *padre, const QString &icono,
                         const QString &titulo, int ancho_minimo)
{
    dialogo->setWindowTitle(titulo);
    dialogo->setModal(true);
    dialogo->setMinimumWidth(ancho_minimo);
    poner_icono_ventana(dialogo, icono);
    dialogo->setStyleSheet(hoja_de(padre));
    // The outer layout has no margins so that the header reaches the dialog's edges; the inset
    // belongs to the body layout alone.
    auto *raiz = new QVBoxLayout(dialogo);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(new EncabezadoDeDialogo(QStringLiteral("%1  %2").arg(icono, titulo), dialogo));
    auto *cuerpo = new QVBoxLayout();
    cuerpo->setContentsMargins(24, 20, 24, 24);
    cuerpo->setSpacing(0);
    // The stretch of 1 hands spare height to the body, so the header does not grow when the dialog
    // is enlarged.
    raiz->addLayout(cuerpo, 1);
    return cuerpo;
}

// A button row with 18 pixels above it, pushed to the right.
void poner_botones(QVBoxLayout *cuerpo, const QList<QPushButton *> &botones)
{
    cuerpo->addSpacing(18);
    auto *fila = new QHBoxLayout();
    fila->setSpacing(8);
    fila->addStretch(1);
    for (QPushButton *b : botones)
        fila->addWidget(b);
    cuerpo->addLayout(fila);
}

// Gives the hour and minute of a held sale, or an empty text when the time is missing or
// unreadable; the caller shows that as "sin hora". The form with a space is tried first and the
// ISO form second, so a stamp ending in 17:08:41 gives "17:08".
QString hora_de(const Registro &venta)
{
    const QString hora = texto_de(venta, "hora");
    if (hora.isEmpty())
        return QString();
    QDateTime cuando = QDateTime::fromString(hora, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!cuando.isValid())
        cuando = QDateTime::fromString(hora, Qt::ISODate);
    return cuando.isValid() ? cuando.toString(QStringLiteral("HH:mm")) : QString();
}

QString texto_de_ventas_en_espera(const QList<Registro> &ventas)
{
    if (ventas.isEmpty())
        return QStringLiteral("Sin ventas en espera.");
    QStringList lineas;
    for (const Registro &venta : ventas) {
        const QString hora = hora_de(venta);
        if (hora.isEmpty()) {
            // The line ends here: without a readable time, the sale's reference is not looked at.
            lineas << QStringLiteral("•  sin hora");
            continue;
        }
        // Trimming comes before the test so that a reference made only of spaces also counts as
        // missing.
        QString referencia = texto_de(venta, "referencia").trimmed();
        if (referencia.isEmpty())
            referencia = QStringLiteral("sin referencia");
        lineas << QStringLiteral("•  %1 — %2").arg(hora, referencia);
    }
    return lineas.join(QLatin1Char('\n'));
}

// Writes one line per row, in the order the rows arrive, up to CUANTOS_POR_CADUCAR, and then a
// line with how many were left out. With a limit of 10, for instance, 13 rows would give ten lines
// and "…y 3 más".
QString texto_de_por_caducar(const Filas &filas)
{
    QStringList lineas;
    for (int i = 0; i < filas.size() && i < CUANTOS_POR_CADUCAR; ++i) {
        const Fila &f = filas[i];
        const QString nombre = utilidades::nombre_con_variante(
            f.texto(QStringLiteral("nombre_producto")), utilidades::descripcion_de_variante(f));
        // A null stays an absent value instead of becoming 0, because texto_de_plazo would
        // announce 0 as "caduca hoy".
        std::optional<int> dias;
        if (!f.es_nulo(QStringLiteral("dias_restantes")))
            dias = static_cast<int>(f.entero(QStringLiteral("dias_restantes")));
        // The three texts go in through a single arg call, which replaces them in one pass; with
        // chained calls, a product name containing "%2" would be taken for a place to fill.
        lineas << QStringLiteral("•  %1: %2 (%3)")
                      .arg(nombre, texto_de_plazo(dias),
                           texto_de_fecha(f.texto(QStringLiteral("caducidad"))));
    }
    if (filas.size() > CUANTOS_POR_CADUCAR)
        lineas << QStringLiteral("…y %1 más: ordena el Inventario por «Caduca» para verlos todos.")
                      .arg(filas.size() - CUANTOS_POR_CADUCAR);
    return lineas.join(QLatin1Char('\n'));
}

// What one promotion puts on its card. The value of cuenta is printed in brackets after the title:
// percentage promotions put the whole percentage there, the others 0.
struct CartaDePromocion
{
    QString icono;
    QString titulo;
    int cuenta = 0;
    QString texto;
};

// Chooses the card by the row's tipo. Each known type returns on its own, so the order of the
// tests does not matter, and whatever is left reaches the last return.
CartaDePromocion carta_de(const Fila &promo)
{
    const QString tipo = promo.texto(QStringLiteral("tipo"));
    const QString producto = promo.texto(QStringLiteral("nombre_producto"));
    const QString alcance = Database::texto_alcance_promocion_dia(
        promo.texto(QStringLiteral("alcance")), promo.texto(QStringLiteral("alcance_categoria")),
        producto);
    // A promotion without a product name is titled by its scope, capitalised because it now opens
    // a heading; the body text of the day discount uses the scope as it came.
    const QString titulo = producto.isEmpty() ? con_mayuscula(alcance) : producto;
    const double porcentaje = promo.numero(QStringLiteral("porcentaje"));
    // Converting NaN or infinity to int is undefined in C++, so those become 0 first. Fractions
    // are cut, not rounded: 12.5 gives 12 in the title.
    const int entero = std::isfinite(porcentaje) ? static_cast<int>(std::trunc(porcentaje)) : 0;
    const QString por_texto = texto_fijo(porcentaje, 0) + QLatin1Char('%');

    if (tipo == QLatin1String("PORCENTAJE_DIA"))
        return {QStringLiteral("📅"), QStringLiteral("Descuento del día"), entero,
                QStringLiteral("%1 — %2 en %3")
                    .arg(con_mayuscula(
                             Database::texto_de_dias(promo.texto(QStringLiteral("dias_semana")))),
                         por_texto, alcance)};
    if (tipo == QLatin1String("PORCENTAJE_PRODUCTO"))
        return {QStringLiteral("💲"), titulo, entero, por_texto + QStringLiteral(" de descuento")};
    if (tipo == QLatin1String("2X1") || tipo == QLatin1String("3X2"))
        return {QStringLiteral("🎁"), titulo, 0, tipo.toLower()};
    // A missing special price is shown as an amount of zero. The value is read after the
    // percentage and multi-buy types have returned, since they do not use it.
    const double precio = promo.es_nulo(QStringLiteral("precio_especial"))
                              ? 0.0
                              : promo.numero(QStringLiteral("precio_especial"));
    if (tipo == QLatin1String("PRECIO_ESPECIAL"))
        return {QStringLiteral("🏷"), titulo, 0,
                QStringLiteral("Precio especial: ") + formato_dinero(precio)};
    // A type not handled above still gets a card, with its stored code as the text, so the number
    // of cards matches the count over the list.
    return {QStringLiteral("🏷"), titulo, 0, tipo};
}

} // namespace

// ---- Guarded lists and texts --------------------------------------------------------------

Filas stock_bajo_para_alertas(Database &db)
{
    return db.productos_stock_bajo();
}

qint64 contar_stock_bajo_para_alertas(Database &db)
{
    return db.contar_stock_bajo();
}

// With expiry tracking turned off, the result is empty and the variants are not queried. An empty
// list therefore has two meanings, and a caller that must tell them apart has to ask
// caducidades_activas itself, as DialogoAlertas does.
Filas por_caducar_para_alertas(Database &db)
{
    if (!db.caducidades_activas())
        return {};
    return db.variantes_por_caducar(db.dias_aviso_caducidad());
}

// Negative days lie in the past: -3 gives "caducó hace 3 días" and 5 gives "caduca en 5 días". The
// days next to today have their own wording, which also keeps the plural "días" from appearing
// with 1. No value gives an empty text.
QString texto_de_plazo(std::optional<int> dias)
{
    if (!dias)
        return QString();
    const int d = *dias;
    if (d < -1)
        return QStringLiteral("caducó hace %1 días").arg(-d);
    if (d == -1)
        return QStringLiteral("caducó ayer");
    if (d == 0)
        return QStringLiteral("caduca hoy");
    if (d == 1)
        return QStringLiteral("caduca mañana");
    return QStringLiteral("caduca en %1 días").arg(d);
}

// Reads only the first ten characters, so a time after the date is ignored. A text that is not a
// date comes back unchanged, letting the user see what is stored instead of a blank.
QString texto_de_fecha(const QString &fecha)
{
    if (fecha.isEmpty())
        return QString();
    const QDate d = QDate::fromString(fecha.left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : fecha;
}

QWidget *tarjeta_de_aviso(const QString &icono, const QString &titulo, int cuenta,
                          const QString &texto, std::optional<bool> pendiente, QWidget *padre)
{
    // When pendiente is given it decides the colour; otherwise a count above zero means red. A
    // count of 3 with no pendiente is red, and the same 3 with false is green.
    const bool rojo = pendiente.value_or(cuenta > 0);
    const QString color = rojo ? QString(PELIGRO) : QString(EXITO);
    const QString fondo = rojo ? QString(ROJO_SUAVE) : QString(VERDE_SUAVE);
    auto *caja = new QFrame(padre);
    caja->setObjectName(QStringLiteral("tarjeta"));
    // The rule names the object because QLabel is itself a QFrame: a plain QFrame selector would
    // draw the border around both labels inside the card too.
    caja->setStyleSheet(QStringLiteral("QFrame#tarjeta { background: %1; border: 1px solid %2; "
                                       "border-radius: 8px; }")
                            .arg(fondo, color));
    auto *capa = new QVBoxLayout(caja);
    capa->setContentsMargins(16, 12, 16, 12);
    capa->setSpacing(4);
    auto *cabeza = new QLabel(QStringLiteral("%1  %2 (%3)").arg(icono, titulo).arg(cuenta), caja);
    cabeza->setObjectName(QStringLiteral("titulo_tarjeta"));
    cabeza->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold; background: transparent;").arg(color));
    auto *cuerpo = new QLabel(texto, caja);
    cuerpo->setObjectName(QStringLiteral("texto_tarjeta"));
    // Wrapping lets a long line grow downwards instead of forcing the dialog wider.
    cuerpo->setWordWrap(true);
    cuerpo->setStyleSheet(QStringLiteral("color: #444444; background: transparent;"));
    capa->addWidget(cabeza);
    capa->addWidget(cuerpo);
    return caja;
}

// ---- Alerts -------------------------------------------------------------------------------

DialogoAlertas::DialogoAlertas(QWidget *padre, Database &db, CajaInterfaz *caja)
    : DialogoQueCabe(padre)
{
    QVBoxLayout *cuerpo =
        armar_marco(this, padre, QStringLiteral("🔔"), QStringLiteral("Alertas"), 520);
    // The cash screen may be absent; a null pointer counts as no held sales, and the card is still
    // shown, in green.
    const QList<Registro> en_espera = caja ? caja->ventas_en_espera() : QList<Registro>();
    cuerpo->addWidget(tarjeta_de_aviso(QStringLiteral("⏸"), QStringLiteral("Ventas en espera"),
                                       en_espera.size(), texto_de_ventas_en_espera(en_espera),
                                       std::nullopt, this));

    // The rows are used just for their number: the card gives the count and sends the user to the
    // Inventory for the products themselves.
    const Filas bajos = stock_bajo_para_alertas(db);
    cuerpo->addSpacing(10);
    cuerpo->addWidget(tarjeta_de_aviso(
        QStringLiteral("📉"), QStringLiteral("Stock bajo"), bajos.size(),
        bajos.isEmpty() ? QStringLiteral("Sin productos bajo su mínimo.")
                        : QStringLiteral("Hay %1 producto(s) bajo su mínimo. Revísalos en "
                                         "Inventario, que es donde se pueden surtir.")
                              .arg(bajos.size()),
        std::nullopt, this));

    const bool activas = db.caducidades_activas();
    const int dias_aviso = activas ? db.dias_aviso_caducidad() : 7;
    // With expiry tracking off this card is left out altogether, unlike the two before it, which
    // appear even when they have nothing to report.
    if (activas) {
        const Filas por_caducar = por_caducar_para_alertas(db);
        cuerpo->addSpacing(10);
        cuerpo->addWidget(tarjeta_de_aviso(
            QStringLiteral("📅"), QStringLiteral("Por caducar"), por_caducar.size(),
            por_caducar.isEmpty()
                ? QStringLiteral("Nada caduca en los próximos %1 días.").arg(dias_aviso)
                : texto_de_por_caducar(por_caducar),
            std::nullopt, this));
    }

    QPushButton *cerrar = boton_cerrar(QStringLiteral("Cerrar"), this);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    // Takes up spare height below the cards, so they stay together at the top and the button row
    // at the bottom.
    cuerpo->addStretch(1);
    poner_botones(cuerpo, {cerrar});
}

// ---- Notes --------------------------------------------------------------------------------

DialogoNotas::DialogoNotas(QWidget *padre, Database &db) : DialogoQueCabe(padre), db_(db)
{
    QVBoxLayout *cuerpo =
        armar_marco(this, padre, QStringLiteral("📝"), QStringLiteral("Notas"), 560);
    auto *ayuda = new QLabel(
        QStringLiteral("Para recordatorios, pendientes o indicaciones para el resto del personal "
                       "— por ejemplo «Surtir el pedido del proveedor el viernes» o «No aceptar "
                       "cheques esta semana»."),
        this);
    ayuda->setObjectName(QStringLiteral("ayuda"));
    ayuda->setWordWrap(true);
    cuerpo->addWidget(ayuda);
    cuerpo->addSpacing(12);

    // Unread notes are not shown blank: saving them so would erase them.
    const QStringList guardadas = db.get_notas_personalizadas();
    for (int i = 0; i < CUANTAS_NOTAS; ++i) {
        auto *etiqueta = new QLabel(QStringLiteral("Nota %1").arg(i + 1), this);
        etiqueta->setObjectName(QStringLiteral("etiqueta"));
        // Asking value() for a position past the end of the list gives an empty text, so fewer
        // stored notes than CUANTAS_NOTAS simply leave the last fields blank.
        auto *campo = new QLineEdit(guardadas.value(i), this);
        campos << campo;
        cuerpo->addWidget(etiqueta);
        cuerpo->addSpacing(4);
        cuerpo->addWidget(campo);
        cuerpo->addSpacing(8);
    }
    auto *pista = new QLabel(QStringLiteral("Deja una en blanco para borrarla."), this);
    pista->setObjectName(QStringLiteral("ayuda"));
    cuerpo->addWidget(pista);

    btn_guardar =
        boton_de_dialogo(QStringLiteral("Guardar"), QString(EXITO), QStringLiteral("white"), this);
    QPushButton *cancelar = boton_cerrar(QStringLiteral("Cancelar"), this);
    connect(btn_guardar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo guardar"), [this] { guardar(); }));
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    poner_botones(cuerpo, {btn_guardar, cancelar});
    // Needs at least one field: first() must not be called on an empty list, so CUANTAS_NOTAS
    // cannot drop to 0 while this line stands.
    campos.first()->setFocus();
}

// Sends the complete list in field order, blank ones included, so a note keeps its position:
// clearing the second does not move the third up.
void DialogoNotas::guardar()
{
    QStringList notas;
    for (QLineEdit *campo : std::as_const(campos))
        notas << campo->text().trimmed();
    try {
        db_.set_notas_personalizadas(notas);
    } catch (const std::exception &e) {
        // The dialog stays open with the typed text in its fields, so the user can try again or
        // copy it; guardado is not set on this path.
        showerror(QStringLiteral("No se pudo guardar"), texto_del_error(e), this);
        return;
    }
    // Set before accept(), which emits its signals at once, so that code reacting to the close
    // already sees the notes as saved.
    guardado = true;
    accept();
}

// ---- Promotions of today ------------------------------------------------------------------

DialogoPromociones::DialogoPromociones(QWidget *padre, Database &db) : DialogoQueCabe(padre)
{
    QVBoxLayout *cuerpo = armar_marco(this, padre, QStringLiteral("🏷"),
                                      QStringLiteral("Promociones activas"), 560);
    const Filas promociones = db.promociones_activas_hoy();
    auto *cuantas = new QLabel(QStringLiteral("Vigentes hoy (%1)").arg(promociones.size()), this);
    cuantas->setObjectName(QStringLiteral("etiqueta"));
    cuerpo->addWidget(cuantas);
    cuerpo->addSpacing(8);

    // Many promotions scroll inside the dialog instead of pushing it past the screen.
    auto *lista = new QWidget();
    auto *capa = new QVBoxLayout(lista);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    // This card stands in for the list; the loop below then has no rows to add.
    if (promociones.isEmpty()) {
        capa->addWidget(tarjeta_de_aviso(QStringLiteral("🕊"), QStringLiteral("Sin promociones"),
                                         0, QStringLiteral("No hay promociones activas hoy."),
                                         false, lista));
    }
    for (const Fila &promo : std::as_const(promociones)) {
        const CartaDePromocion c = carta_de(promo);
        // The explicit false keeps the card green. Without it, a 20% discount would carry a count
        // of 20 and be painted red like a pending alert.
        capa->addWidget(tarjeta_de_aviso(c.icono, c.titulo, c.cuenta, c.texto, false, lista));
        capa->addSpacing(6);
    }
    capa->addStretch(1);
    QScrollArea *area = area_con_barras(lista, false);
    // Must come after the cards are added, because the size hint depends on them. Content 300
    // pixels high asks for 300, while content of 900 is held to 420 and scrolls.
    area->setMinimumHeight(qMin(lista->sizeHint().height(), 420));
    cuerpo->addWidget(area, 1);

    QPushButton *cerrar = boton_cerrar(QStringLiteral("Cerrar"), this);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    poner_botones(cuerpo, {cerrar});
}

// ---- Open shift at a user switch ----------------------------------------------------------

DialogoTurnoAbierto::DialogoTurnoAbierto(QWidget *padre) : DialogoQueCabe(padre)
{
    QVBoxLayout *cuerpo =
        armar_marco(this, padre, QStringLiteral("💰"), QStringLiteral("Turno de caja abierto"), 480);
    auto *texto =
        new QLabel(QStringLiteral("Hay un turno de caja abierto. ¿Qué quieres hacer?"), this);
    texto->setWordWrap(true);
    cuerpo->addWidget(texto);
    cuerpo->addSpacing(14);

    // One button of the question. An option without eleccion is the cancelling one, and the click
    // handler closes the dialog according to that.
    struct Opcion
    {
        QString texto;
        std::optional<QString> eleccion;
        QString fondo;
        QString color;
    };
    // The order here is the order on screen, two to a row: both options that include the cash
    // count above, switching user and cancelling below.
    const Opcion opciones[] = {
        {QStringLiteral("Cambiar y hacer corte de caja"), QStringLiteral("corte"),
         QStringLiteral("#2e7d32"), QStringLiteral("white")},
        {QStringLiteral("Solo hacer corte de caja"), QStringLiteral("solo_corte"), AZUL_DE_FABRICA,
         QStringLiteral("white")},
        {QStringLiteral("Solo cambiar de usuario"), QStringLiteral("cambiar"),
         QStringLiteral("#e3f2fd"), QStringLiteral("#0d47a1")},
        {QStringLiteral("Cancelar"), std::nullopt, QStringLiteral("#eeeeee"),
         QStringLiteral("#333333")},
    };
    auto *rejilla = new QGridLayout();
    rejilla->setSpacing(8);
    rejilla->setColumnStretch(0, 1);
    rejilla->setColumnStretch(1, 1);
    int i = 0;
    for (const Opcion &o : opciones) {
        QPushButton *b = boton_de_dialogo(o.texto, o.fondo, o.color, this);
        // Push buttons inside a QDialog are auto-default, so Enter could trigger one the user had
        // not picked; turning it off asks for a deliberate choice.
        b->setAutoDefault(false);
        // The handler runs after this constructor has ended and the opciones array is gone, so the
        // lambda keeps its own copy of the answer.
        const std::optional<QString> eleccion_de_este = o.eleccion;
        connect(b, &QPushButton::clicked, this, [this, eleccion_de_este] {
            // Stored before the dialog closes, so the answer is in place when the caller regains
            // control; cancelling also clears an earlier value.
            eleccion = eleccion_de_este;
            if (eleccion)
                accept();
            else
                reject();
        });
        // Row and column come from the index: 0 and 1 fill the first row, 2 and 3 the second.
        rejilla->addWidget(b, i / 2, i % 2);
        ++i;
    }
    // Stretch alone shares only the spare room: both columns as wide as the widest button.
    int ancho = 0;
    // Relies on the grid holding nothing but widgets: for a spacer or a nested layout, widget()
    // would be null here. If the widest button asks for 230 pixels, both columns get at least 230.
    for (int k = 0; k < rejilla->count(); ++k)
        ancho = std::max(ancho, rejilla->itemAt(k)->widget()->sizeHint().width());
    rejilla->setColumnMinimumWidth(0, ancho);
    rejilla->setColumnMinimumWidth(1, ancho);
    cuerpo->addLayout(rejilla);
}
