#include "qt_ui/catalogo/captura_compra_qt.h"

#include "nucleo/numeros.h"
#include "nucleo/unidades.h"

#include <QComboBox>
#include <QDoubleSpinBox>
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
    cantidad = new QDoubleSpinBox(padre);
    cantidad->setMaximum(maximo_cantidad);
    rotulo_costo = new QLabel(padre);
    rotulo_costo->setObjectName(QStringLiteral("etiqueta"));
    costo = new QDoubleSpinBox(padre);
    costo->setPrefix(QStringLiteral("$ "));
    costo->setDecimals(2);
    costo->setGroupSeparatorShown(true);
    costo->setRange(0, 1000000);
    equivalencia = new QLabel(padre);
    equivalencia->setObjectName(QStringLiteral("ayuda"));
    connect(compro_por, &QComboBox::currentIndexChanged, this, &CapturaCompra::al_cambiar_modo);
    connect(cantidad, &QDoubleSpinBox::valueChanged, this, &CapturaCompra::pintar_equivalencia);
    connect(costo, &QDoubleSpinBox::valueChanged, this, &CapturaCompra::pintar_equivalencia);
    para(std::nullopt);
}

std::optional<double> CapturaCompra::empaque_elegido() const
{
    // Read from the choice's content, never from whether it shows (a window not yet shown
    // has nothing visible).
    if (compro_por->count() == 0)
        return std::nullopt;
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
    por_empaque_antes_ = empaque_elegido().has_value();
    double propuesta = variante ? catalogo_comun::costo_efectivo(*variante) : 0.0;
    if (empaque_elegido())
        propuesta *= *empaque_;
    acomodar();
    costo->setValue(propuesta);
    pintar_equivalencia();
}

void CapturaCompra::acomodar()
{
    const QString marca = asterisco_ ? QStringLiteral(" *") : QString();
    int decimales = 0;
    if (empaque_elegido()) {
        cantidad->setSuffix(QString());
        rotulo_costo->setText(QStringLiteral("Costo por empaque") + marca);
    } else {
        decimales = unidades::decimales(unidad);
        cantidad->setSuffix(QStringLiteral(" ") + unidades::corto(unidad));
        rotulo_costo->setText(
            QStringLiteral("Costo por %1").arg(unidades::nombre(unidad).toLower()) + marca);
    }
    cantidad->setDecimals(decimales);
    cantidad->setMinimum(std::pow(10.0, -decimales));
    pintar_equivalencia();
}

void CapturaCompra::al_cambiar_modo()
{
    const bool por_empaque = empaque_elegido().has_value();
    if (empaque_ && por_empaque != por_empaque_antes_ && costo->value() > 0)
        costo->setValue(por_empaque ? costo->value() * *empaque_ : costo->value() / *empaque_);
    por_empaque_antes_ = por_empaque;
    acomodar();
}

catalogo_comun::Captura CapturaCompra::captura() const
{
    return catalogo_comun::capturar(cantidad->value(), costo->value(), empaque_elegido(), unidad);
}

void CapturaCompra::reiniciar()
{
    cantidad->setValue(cantidad->minimum());
    costo->setValue(0);
}

void CapturaCompra::pintar_equivalencia()
{
    const auto empaque = empaque_elegido();
    if (!empaque) {
        equivalencia->clear();
        return;
    }
    const catalogo_comun::Captura c = captura();
    QString t =
        QStringLiteral("→ entran %1").arg(unidades::formatear(c.cantidad_en_unidades, unidad));
    if (costo->value() > 0)
        t +=
            QStringLiteral(" · %1 por %2")
                .arg(formato_dinero(costo->value() / *empaque), unidades::nombre(unidad).toLower());
    equivalencia->setText(t);
}
