#pragma once
// The customers screen: the register of the shop's customers, their form (contact, tax data,
// discount, card and credit limit), what each one bought, and the deactivated ones, who can be
// brought back. Customers are never deleted: "Eliminar" deactivates them.

#include "database/fila.h"
#include "qt_ui/kit/dialogo_bajas_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/pantalla_tabla_qt.h"
#include "tienda/clientes_comun.h"

#include <QList>
#include <QString>
#include <optional>

class QCheckBox;
class QComboBox;
class CampoDinero;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

// A form text field: key, caption and maximum length (0 = none).
struct CampoCliente
{
    const char *clave;
    const char *etiqueta;
    int maximo;
};
inline constexpr CampoCliente CAMPOS_CLIENTE[] = {
    {"nombre", "Nombre *", 0},
    {"telefono", "Teléfono (10 dígitos)", 10},
    {"correo", "Correo", 0},
    {"direccion", "Dirección", 0},
    {"rfc", "RFC (para facturar)", 13},
    {"codigo_postal_fiscal", "Código postal fiscal (para facturar)", 5},
};

// The phone-country choice: text "México (+52)" with data "MX", then the United States; it starts
// on the given country, or on Mexico.
QComboBox *selector_de_pais(const QString &actual = QString(), QWidget *padre = nullptr);

class TabClientes : public PantallaTabla
{
    Q_OBJECT
public:
    TabClientes(Database &db, std::function<QString()> empleado_getter = {}, bool oscuro = false,
                bool puede_eliminar = true, QWidget *parent = nullptr);
    void agregar();
    void editar();
    void historial();
    void eliminar();
    void dados_de_baja();

    const bool puede_eliminar;
    QPushButton *boton_agregar = nullptr;
    QPushButton *boton_editar = nullptr;
    QPushButton *boton_historial = nullptr;
    QPushButton *boton_eliminar = nullptr;
    QPushButton *boton_bajas = nullptr;

protected:
    QList<Columna> columnas() override;
    Filas buscar(const QString &texto) override;
    QString texto_pie(const Filas &filas) override;
    void poner_botones(QHBoxLayout *barra) override;
    void al_doble_clic() override;
    QString titulo() const override;
    QString ayuda_busqueda() const override;
    void tras_preparar() override;

private:
    void al_cambiar_seleccion();
    void recargar();
    QGridLayout *fila_botones_ = nullptr;
};

class FormularioCliente : public DialogoConMarco
{
    Q_OBJECT
public:
    FormularioCliente(QWidget *padre, Database &db, std::optional<Fila> cliente = std::nullopt);
    void guardar();
    bool guardado = false;

    QList<QLineEdit *> campos; // in the order of CAMPOS_CLIENTE
    QComboBox *pais = nullptr;
    QComboBox *regimen = nullptr;
    QComboBox *uso_cfdi = nullptr;
    QDoubleSpinBox *descuento = nullptr;
    QCheckBox *con_tarjeta = nullptr;
    QLineEdit *numero_tarjeta = nullptr;
    QCheckBox *con_limite = nullptr;
    CampoDinero *limite = nullptr;

private:
    // True when the customer was corrected elsewhere: the form then holds the new values.
    bool _se_corrigio_mientras_tanto();
    QLineEdit *campo(const char *clave) const;

    Database &db_;
    std::optional<Fila> cliente_;
    clientes::Contacto contacto_;
};

class DialogoHistorialCompras : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoHistorialCompras(QWidget *padre, Database &db, const Fila &cliente);
    QLabel *resumen = nullptr;
    ModeloTabla *modelo = nullptr;
    QLabel *sin_compras = nullptr;
};

class DialogoClientesInactivos : public DialogoDeBajas
{
    Q_OBJECT
public:
    DialogoClientesInactivos(QWidget *padre, Database &db, std::function<QString()> empleado_getter = {});
    void refrescar();
    void reactivar();

private:
    Database &db_;
    std::function<QString()> empleado_getter_;
};
