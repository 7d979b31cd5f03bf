#pragma once
// The capture of a quantity and a cost by package or by unit, shared by the purchase screen's
// capture row and the dialog the shopping lists use. It owns its fields; each caller lays them
// out its own way.

#include "database/fila.h"
#include "tienda/catalogo_comun.h"

#include <QObject>
#include <optional>

class QComboBox;
class CampoCantidad;
class CampoDinero;
class QLabel;
class QWidget;

class CapturaCompra : public QObject
{
    Q_OBJECT
public:
    // `asterisco` adds " *" to the cost caption (the dialog marks its required fields).
    CapturaCompra(QWidget *padre, bool asterisco, double maximo_cantidad);

    // Arranges the fields for a variant (by package first when it has one), or for none.
    void para(const std::optional<Fila> &variante);
    // Units per package while capturing by package, else nothing.
    std::optional<double> empaque_elegido() const;
    // What was typed; ErrorValidacion with the sentence when a field does not read.
    catalogo_comun::Captura captura() const;
    // Back to the minimum quantity and a cost of 0.
    void reiniciar();

    QComboBox *compro_por = nullptr;
    QLabel *rotulo_compro_por = nullptr;
    CampoCantidad *cantidad = nullptr;
    QLabel *rotulo_costo = nullptr;
    CampoDinero *costo = nullptr;
    QLabel *equivalencia = nullptr;
    QString unidad;

private:
    void acomodar();
    void al_cambiar_modo();
    void pintar_equivalencia();

    bool asterisco_;
    double maximo_cantidad_ = 0;
    std::optional<double> empaque_;
    bool por_empaque_antes_ = false;
};
