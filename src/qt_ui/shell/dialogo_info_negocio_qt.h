#pragma once
// The business data: name (required), legal name, branch, address, phone, tax data and mail,
// kept as settings and read by the title bar, tickets, reports, invoices and the LAN servers.

#include "qt_ui/kit/marco_dialogo_qt.h"

#include <QList>
#include <QString>
#include <array>

class Database;
class QComboBox;
class QLineEdit;
class QPushButton;

struct CampoNegocio
{
    const char *clave;
    const char *etiqueta;
    int maximo; // characters; 0 = no limit
};

inline constexpr std::array<CampoNegocio, 9> CAMPOS_NEGOCIO{{
    {"nombre_quelmora", "Nombre *", 0},
    {"razon_social_quelmora", "Razón social", 0},
    {"sucursal_quelmora", "Sucursal", 0},
    {"direccion_quelmora", "Dirección", 0},
    {"localidad_quelmora", "Localidad", 0},
    {"telefono_quelmora", "Teléfono", 10},
    {"rfc_quelmora", "RFC", 0},
    {"codigo_postal_quelmora", "Código postal del establecimiento (para facturar CFDI)", 5},
    {"correo_quelmora", "Correo electrónico (solo Gmail, opcional)", 0},
}};

// The bare code of the business's fiscal regime.
inline constexpr const char *CLAVE_REGIMEN_FISCAL = "regimen_fiscal_quelmora";

class DialogoInfoNegocio : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoInfoNegocio(QWidget *padre, Database &db);

    void guardar();

    bool guardado = false;
    // One field per entry of CAMPOS_NEGOCIO, in order.
    QList<QLineEdit *> campos;
    QComboBox *regimen = nullptr;
    QPushButton *boton_guardar = nullptr;
    QPushButton *boton_cancelar = nullptr;

private:
    Database &db_;
};
