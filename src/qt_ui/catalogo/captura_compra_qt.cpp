/*
 * Keeps a quantity and a cost consistent with the way goods are bought, by package or by unit.
 * para() takes the unit and package size from a variant and refills the choice; from then on,
 * changing the choice converts the cost, and typing refreshes the equivalence line. The choice
 * stores units per package as item data, and empaque_elegido() derives the mode from it for the
 * other methods. captura() passes the fields, mode and unit to catalogo_comun, which builds the
 * result or throws.
 */
#include "qt_ui/catalogo/captura_compra_qt.h"

#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/unidades.h"
#include "qt_ui/kit/campos_qt.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <cmath>

CapturaCompra::CapturaCompra(QWidget *padre, bool asterisco, double maximo_cantidad)
    : QObject(padre), unidad(unidades::POR_OMISION), asterisco_(asterisco)
{
    rotulo_compro_por = new QLabel(
        asterisco ? QStringLiteral("Compro por *") : QStringLiteral("Compro por"), padre);
    rotulo_compro_por->setObjectName(QStringLiteral("etiqueta"));
    compro_por = new QComboBox(padre);
    cantidad = new CampoCantidad(QStringLiteral("Cantidad"), unidad, padre);
    // Must be set before para() below, whose acomodar() hands it to the quantity field.
    maximo_cantidad_ = maximo_cantidad;
    rotulo_costo = new QLabel(padre);
    rotulo_costo->setObjectName(QStringLiteral("etiqueta"));
    costo = new CampoDinero(QStringLiteral("Costo"), padre);
    equivalencia = new QLabel(padre);
    equivalencia->setObjectName(QStringLiteral("ayuda"));
    connect(compro_por, &QComboBox::currentIndexChanged, this, &CapturaCompra::al_cambiar_modo);
    connect(cantidad, &QLineEdit::textChanged, this, &CapturaCompra::pintar_equivalencia);
    connect(costo, &QLineEdit::textChanged, this, &CapturaCompra::pintar_equivalencia);
    para(std::nullopt);
}

std::optional<double> CapturaCompra::empaque_elegido() const
{
    // Read from the choice's content, never from whether it shows (a window not yet shown
    // has nothing visible).
    if (compro_por->count() == 0)
        return std::nullopt;
    // The package item carries its size and the unit item carries 1, so "Empaque de 12" gives 12
    // and "Por pieza" gives nothing.
    const double n = compro_por->currentData().toDouble();
    return n > 1 ? std::optional<double>(n) : std::nullopt;
}

void CapturaCompra::para(const std::optional<Fila> &variante)
{
    unidad = variante ? unidades::normalizar(variante->texto(QStringLiteral("unidad_venta")))
                      : QString(unidades::POR_OMISION);
    empaque_ = variante ? catalogo_comun::empaque_de((*variante)[QStringLiteral("por_empaque")])
                        : std::nullopt;
    {
        // Clearing and filling the combo changes its index. Unblocked, that would run
        // al_cambiar_modo() and convert the previous variant's cost with the new package size.
        const QSignalBlocker sin_reaccion(compro_por);
        compro_por->clear();
        if (empaque_) {
            compro_por->addItem(
                QStringLiteral("Empaque de %1").arg(unidades::formatear(*empaque_, unidad)),
                *empaque_);
            compro_por->addItem(QStringLiteral("Por %1").arg(unidades::nombre(unidad).toLower()),
                                1.0);
            compro_por->setCurrentIndex(0);
        }
    }
    compro_por->setVisible(empaque_.has_value());
    rotulo_compro_por->setVisible(empaque_.has_value());
    // The blocked signals did not update this flag; left stale, the next change of mode could skip
    // its conversion or make one too many.
    por_empaque_antes_ = empaque_elegido().has_value();
    double propuesta = variante ? catalogo_comun::costo_efectivo(*variante) : 0.0;
    // The variant's cost is per unit, so it is scaled to the package offered first: 3.50 with 12
    // per package proposes 42.00.
    if (empaque_elegido())
        propuesta *= *empaque_;
    acomodar();
    // Comes after acomodar(), which sets the field's unit and maximum. Only a blank field is
    // filled; a quantity already typed survives a change of variant.
    if (cantidad->text().trimmed().isEmpty())
        cantidad->poner_valor(cantidad->minimo());
    costo->poner_valor(propuesta);
    pintar_equivalencia();
}

void CapturaCompra::acomodar()
{
    const QString marca = asterisco_ ? QStringLiteral(" *") : QString();
    // Packages are counted whole; by unit, the quantity takes the unit's decimals.
    QString en = QString(unidades::PIEZA);
    if (empaque_elegido()) {
        cantidad->setPlaceholderText(QStringLiteral("empaques"));
        rotulo_costo->setText(QStringLiteral("Costo por empaque") + marca);
    } else {
        en = unidad;
        cantidad->setPlaceholderText(unidades::corto(unidad));
        rotulo_costo->setText(
            QStringLiteral("Costo por %1").arg(unidades::nombre(unidad).toLower()) + marca);
    }
    // Applies the counting unit chosen above together with the maximum, so whole packages and
    // fractional units share one field.
    cantidad->pedir_en(en, maximo_cantidad_);
    pintar_equivalencia();
}

void CapturaCompra::al_cambiar_modo()
{
    const bool por_empaque = empaque_elegido().has_value();
    const double antes = costo->valor().value_or(0.0);
    // Keeps the cost per unit the same across the switch: 42.00 for a package of 12 becomes 3.50
    // by unit, and 42.00 again on the way back. A blank or zero cost is left alone, and so is a
    // signal that did not change the mode.
    if (empaque_ && por_empaque != por_empaque_antes_ && antes > 0)
        costo->poner_valor(por_empaque ? antes * *empaque_ : antes / *empaque_);
    por_empaque_antes_ = por_empaque;
    acomodar();
}

catalogo_comun::Captura CapturaCompra::captura() const
{
    return catalogo_comun::capturar(cantidad->leer(), costo->leer(), empaque_elegido(), unidad);
}

void CapturaCompra::reiniciar()
{
    cantidad->poner_valor(cantidad->minimo());
    costo->poner_valor(0);
}

void CapturaCompra::pintar_equivalencia()
{
    const auto empaque = empaque_elegido();
    // By unit there is nothing to convert, so the line stays blank.
    if (!empaque) {
        equivalencia->clear();
        return;
    }
    catalogo_comun::Captura c;
    try {
        c = captura();
    } catch (const ErrorValidacion &) {
        equivalencia->clear(); // refused with its sentence when it is added
        return;
    }
    QString t =
        QStringLiteral("→ entran %1").arg(unidades::formatear(c.cantidad_en_unidades, unidad));
    // The cost field holds the price of a package here; dividing by its size gives the unit price,
    // 42.00 / 12 = 3.50.
    const double por_empaque = costo->valor().value_or(0.0);
    if (por_empaque > 0)
        t += QStringLiteral(" · %1 por %2")
                 .arg(formato_dinero(por_empaque / *empaque), unidades::nombre(unidad).toLower());
    equivalencia->setText(t);
}
