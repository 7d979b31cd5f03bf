/*
 * Asks for a quantity in a spin box whose decimals, suffix and limits come from the item's unit.
 * For kilos, a LectorContinuo reads the scale while a timer calls mirar(), which paints the weight
 * line and copies a settled weight into the box. Two flags decide who owns the number: llenando_
 * marks a change made by the code, tecleado_ one made by the cashier, after which the scale no
 * longer writes. pedir() runs the whole cycle and stops the reader before it takes the value.
 */
#include "qt_ui/caja/dialogo_cantidad_qt.h"

#include "nucleo/numeros.h"
#include "nucleo/paleta.h"
#include "nucleo/unidades.h"
#include "qt_ui/caja/piezas_caja_qt.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace bascula;

DialogoCantidad::DialogoCantidad(QWidget *padre, const QString &nombre, const QString &unidad_,
                                 std::optional<double> disponible, Database *db_,
                                 std::shared_ptr<Bascula> aparato)
    : DialogoQueCabe(padre)
    , unidad(unidades::normalizar(unidad_))
    , db(db_)
{
    setWindowTitle(QStringLiteral("¿Cuánto?"));
    poner_icono_ventana(this, QStringLiteral("⚖"));
    setModal(true);
    setStyleSheet(hoja_de(padre));

    auto *capa = new QVBoxLayout(this);
    capa->setSpacing(10);

    auto *titulo = new QLabel(nombre, this);
    titulo->setObjectName(QStringLiteral("titulo"));
    titulo->setWordWrap(true);
    capa->addWidget(titulo);

    const int decimales = unidades::decimales(unidad);
    // The smallest quantity is one step of the last decimal shown: 3 decimals give 0.001, 0
    // decimals give 1.
    const double minimo = std::pow(10.0, -decimales);
    if (disponible)
        capa->addWidget(texto_con_rol(
            QStringLiteral("Hay %1").arg(unidades::formatear(*disponible, unidad)),
            QStringLiteral("etiqueta"), this));

    cantidad = new QDoubleSpinBox(this);
    cantidad->setDecimals(decimales);
    cantidad->setSuffix(QStringLiteral(" ") + unidades::corto(unidad));
    cantidad->setMinimum(minimo);
    // std::max keeps the range from turning inside out when the stock is below one step: with a
    // minimum of 1 and 0.4 in stock, both ends are 1.
    cantidad->setMaximum(disponible ? std::max(minimo, *disponible) : 999999.0);
    cantidad->setSingleStep(1.0);
    // The box proposes 1, or the whole stock when less than 1 is left: 0.350 available starts at
    // 0.350.
    cantidad->setValue(1.0 <= cantidad->maximum() ? 1.0 : cantidad->maximum());
    cantidad->setMinimumHeight(34);
    capa->addWidget(cantidad);

    // A kilo item weighs on the scale passed in, else on the configured one.
    std::shared_ptr<Bascula> b;
    // The comparison works on the normalized unit. For other units a scale passed in is ignored,
    // so b stays null and neither the weight line nor the reader is created.
    if (unidad == QLatin1String(unidades::KILO)) {
        if (aparato)
            b = std::move(aparato);
        else if (db) {
            try {
                b = desde_config(*db);
            } catch (...) {
                // A scale that cannot be built counts as none: the weight is typed.
                b = nullptr;
            }
        }
    }
    if (b) {
        peso = new QLabel(this);
        peso->setObjectName(QStringLiteral("peso"));
        capa->addWidget(peso);
        pintar_peso(QStringLiteral("esperando la báscula…"), QString(TEXTO_TENUE));
    }

    auto *botones = new QHBoxLayout();
    botones->addStretch(1);
    boton_cancelar = caja_qt::_boton(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                     [this] { reject(); }, QString(TEXTO_BOTON_NEUTRO), false, this);
    boton_agregar = caja_qt::_boton(QStringLiteral("Agregar"), QString(EXITO),
                                    [this] { accept(); }, QStringLiteral("white"), false, this);
    boton_cancelar->setAutoDefault(false);
    boton_agregar->setDefault(true);
    botones->addWidget(boton_cancelar);
    botones->addWidget(boton_agregar);
    capa->addLayout(botones);

    // Both signals are needed. Typing "1" over a proposed 1 leaves the value unchanged, so only
    // textEdited reports it; the arrows and the wheel change the value without editing text, so
    // only valueChanged does. They are connected after the starting value is set, so that value
    // does not count as typed.
    connect(cantidad->findChild<QLineEdit *>(), &QLineEdit::textEdited, this,
            [this] { marcar_tecleado(); });
    connect(cantidad, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!llenando_)
            marcar_tecleado();
    });

    if (b) {
        lector_ = std::make_unique<LectorContinuo>(b);
        lector_->iniciar();
        reloj_ = new QTimer(this);
        connect(reloj_, &QTimer::timeout, this, &DialogoCantidad::mirar);
        reloj_->start(caja_qt::MS_ENTRE_PESADAS);
        // The first look happens at once instead of one timer period later. It needs lector_
        // already in place, since mirar() returns without it.
        mirar();
    }

    cantidad->setFocus();
    // With the proposed amount selected, the first digit typed replaces it.
    cantidad->selectAll();
}

// Covers a dialog destroyed without passing through done(). The timer is a child of this object,
// so it is still alive while this body runs.
DialogoCantidad::~DialogoCantidad() { detener_bascula(); }

void DialogoCantidad::detener_bascula()
{
    if (reloj_)
        reloj_->stop();
    if (lector_)
        lector_->detener();
}

// accept() and reject() both end here in Qt, so no later tick can change the quantity between the
// cashier's click and the reading of valor().
void DialogoCantidad::done(int resultado)
{
    detener_bascula();
    DialogoQueCabe::done(resultado);
}

double DialogoCantidad::valor() const { return unidades::redondear(cantidad->value(), unidad); }

void DialogoCantidad::pintar_peso(const QString &texto, const QString &color)
{
    if (!peso)
        return;
    peso->setText(texto);
    peso->setStyleSheet(
        QStringLiteral("font-weight: bold; font-size: %1pt; color: %2;").arg(PT_MEDIANA).arg(color));
}

// One-way switch: tecleado_ does not return to false during the life of the dialog. The test comes
// first because a single keystroke can raise both connected signals.
void DialogoCantidad::marcar_tecleado()
{
    if (tecleado_)
        return;
    tecleado_ = true;
    if (reloj_)
        reloj_->stop(); // nothing more to fill: the cashier's number stands
    pintar_peso(QStringLiteral("peso tecleado a mano"), QString(TEXTO_TENUE));
}

// The cases go by priority: a reader error, then a settled weight, then one still moving, then no
// reading yet. Only the settled weight can reach the quantity.
void DialogoCantidad::mirar()
{
    if (!lector_ || tecleado_)
        return;
    if (const std::optional<QString> error = lector_->error()) {
        pintar_peso(QStringLiteral("⚠ %1").arg(*error), QString(PELIGRO));
        return;
    }
    const auto kilos = [](double kg) { return unidades::formatear(kg, unidades::KILO); };
    if (const std::optional<Lectura> estable = lector_->ultima_estable()) {
        pintar_peso(QStringLiteral("%1  ✓").arg(kilos(estable->kg)), QString(EXITO));
        double para_vender;
        try {
            para_vender = db ? peso_para_vender(estable->kg, *db) : redondear_peso(estable->kg);
        } catch (...) {
            // Not rounded some other way than the shop's: nothing is filled, and the line says why.
            pintar_peso(QStringLiteral("⚠ No se pudo leer el redondeo del peso: %1")
                            .arg(texto_de_la_falla(std::current_exception())),
                        QString(PELIGRO));
            return;
        }
        if (para_vender < cantidad->minimum())
            return; // an empty plate fills nothing
        // setValue() emits valueChanged before it returns. Without this flag the first weight
        // filled in would be taken for typing and would stop the timer.
        llenando_ = true;
        // The stock limit also holds for the scale: 2.500 on the plate with 2.000 available fills
        // 2.000.
        cantidad->setValue(std::min(para_vender, cantidad->maximum()));
        llenando_ = false;
        if (cantidad->hasFocus())
            cantidad->selectAll();
        return;
    }
    if (const std::optional<Lectura> ultima = lector_->ultima()) {
        pintar_peso(QStringLiteral("%1  (moviéndose)").arg(kilos(ultima->kg)),
                    QStringLiteral("#a06000"));
        return;
    }
    pintar_peso(QStringLiteral("esperando la báscula…"), QString(TEXTO_TENUE));
}

std::optional<double> DialogoCantidad::pedir(QWidget *padre, const QString &nombre,
                                             const QString &unidad,
                                             std::optional<double> disponible, Database *db,
                                             std::shared_ptr<Bascula> aparato)
{
    // The pointer owns the dialog even though it has a parent, so it is destroyed when this
    // function returns and not when the parent goes.
    auto dialogo = std::make_unique<DialogoCantidad>(padre, nombre, unidad, disponible, db,
                                                     std::move(aparato));
    const int r = dialogo->exec();
    dialogo->detener_bascula();
    if (r != QDialog::Accepted)
        return std::nullopt;
    return dialogo->valor();
}
