/*
 * Declares the suppliers table screen and the two dialogs it opens, one to fill in a supplier and
 * one to show past purchases. The screen adapts a general table screen by overriding its hooks for
 * columns, search, footer and buttons. The form is driven by the CAMPOS_PROVEEDOR table, whose
 * order sets both the layout and the meaning of each box.
 */
#pragma once
// The suppliers screen: the register of the shop's suppliers, their form and what has been
// bought from each.

#include "database/fila.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/pantalla_tabla_qt.h"

#include <QList>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

// The form's fields in order: key and caption.
struct CampoProveedor
{
    // The name under which the field is read from a supplier's row.
    const char *clave;
    const char *etiqueta;
};
// Position matters: the form saves its boxes by index, with the name at 0. The asterisk marks the
// one field that must not be empty.
inline constexpr CampoProveedor CAMPOS_PROVEEDOR[] = {
    {"nombre", "Nombre *"}, {"contacto", "Persona de contacto"}, {"telefono", "Teléfono"},
    {"correo", "Correo"},   {"direccion", "Dirección"},          {"notas", "Notas"}};

class TabProveedores : public PantallaTabla
{
    Q_OBJECT
public:
    TabProveedores(Database &db, std::function<QString()> empleado_getter = {}, bool oscuro = false,
                   std::function<void()> on_cambio = {}, QWidget *parent = nullptr);

    void agregar();
    void editar();
    void historial();
    void eliminar();

    // Called after a supplier is added, edited or deleted, not after a cancelled form or a look at
    // the history. May be empty.
    std::function<void()> on_cambio;
    QPushButton *boton_agregar = nullptr;
    QPushButton *boton_editar = nullptr;
    QPushButton *boton_historial = nullptr;
    QPushButton *boton_eliminar = nullptr;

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
};

class FormularioProveedor : public DialogoConMarco
{
    Q_OBJECT
public:
    FormularioProveedor(QWidget *padre, Database &db, std::optional<Fila> proveedor = std::nullopt);
    void guardar();
    // Becomes true only once the database call has returned without an error.
    bool guardado = false;
    QList<QLineEdit *> campos; // in the order of CAMPOS_PROVEEDOR

private:
    // A reference, so the database must outlive the form.
    Database &db_;
    // Empty when adding; when editing, its id tells which supplier to update.
    std::optional<Fila> proveedor_;
};

class DialogoHistorialProveedor : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoHistorialProveedor(QWidget *padre, Database &db, const Fila &proveedor);
    QLabel *resumen = nullptr;
    ModeloTabla *modelo = nullptr;
    // Stays null unless the history was read and held no purchases.
    QLabel *sin_compras = nullptr;
};
