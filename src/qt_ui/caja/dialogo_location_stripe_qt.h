#pragma once
// A small form that creates a Stripe Location (a reader lives inside one) with the secret key the
// terminal settings hold at the moment, saved or not.

#include "caja/http_terminal.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

class QLineEdit;
class QPushButton;

struct CampoLocation
{
    const char *clave;
    const char *etiqueta;
};
inline constexpr std::array<CampoLocation, 5> CAMPOS_LOCATION{{
    {"nombre", "Nombre del negocio *"},
    {"calle", "Calle y número *"},
    {"ciudad", "Ciudad *"},
    {"estado", "Estado *"},
    {"cp", "Código postal *"},
}};

class DialogoCrearLocationStripe : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoCrearLocationStripe(QWidget *padre, const QString &secret_key, EnlacePrueba enlace = {});

    void crear();

    // The new Location's id after it closed accepted.
    std::optional<QString> resultado_id;
    QList<QLineEdit *> campos; // one per CAMPOS_LOCATION, in order
    QPushButton *boton_crear = nullptr;
    QPushButton *boton_cancelar = nullptr;

private:
    QString secret_key_;
    EnlacePrueba enlace_;
};
