/*
 * Declares a modal form that edits one package in memory and writes it itself, and a table screen
 * that fills in the package-specific parts of PantallaAltas: columns, search, form and deletion.
 * The screen opens the form with no row for a new package or with the row to edit, and learns from
 * its result whether something was saved.
 */
#pragma once
// School-list packages: the list of them, and the form where one is built from a product
// search with its optional code and special price.

#include "database/fila.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/pantalla_altas_qt.h"
#include "qt_ui/kit/pantalla_base_qt.h"
#include "qt_ui/kit/pantalla_tabla_qt.h"

#include <functional>
#include <optional>

class QCheckBox;
class CampoCantidad;
class CampoDinero;
class QLabel;
class QLineEdit;

class FormularioPaquete : public DialogoConMarco
{
    Q_OBJECT
public:
    // A given `paquete` must carry its `id`, which is used both to read its articles and to save
    // the changes.
    FormularioPaquete(QWidget *padre, Database &db, EmpleadoGetter empleado_getter = {},
                      const std::optional<Fila> &paquete = {});

    void agregar_articulo();
    // A negative `cuanto` lowers the quantity, and an article that reaches zero or less leaves the
    // package.
    void sumar(int cuanto);
    void quitar();
    void guardar();
    double precio_normal() const;

    // Stays as it was given: edits live in the widgets and in `articulos` until they are saved.
    std::optional<Fila> paquete;
    Filas articulos; // variant rows with their `cantidad` in the package
    // Turns true only after the database write has returned without throwing.
    bool guardado = false;

    QLineEdit *nombre = nullptr;
    QLineEdit *codigo = nullptr;
    QLineEdit *busqueda = nullptr;
    CampoCantidad *cantidad = nullptr;
    QPushButton *boton_agregar = nullptr;
    ModeloTabla *modelo_resultados = nullptr;
    QTableView *tabla_resultados = nullptr;
    OrdenNatural *proxy_resultados = nullptr;
    ModeloTabla *modelo_articulos = nullptr;
    QTableView *tabla_articulos = nullptr;
    OrdenNatural *proxy_articulos = nullptr;
    QPushButton *boton_mas = nullptr;
    QPushButton *boton_menos = nullptr;
    QPushButton *boton_quitar = nullptr;
    QCheckBox *con_especial = nullptr;
    CampoDinero *especial = nullptr;
    QLabel *resumen = nullptr;
    QPushButton *boton_guardar = nullptr;
    QPushButton *boton_cancelar = nullptr;

private:
    void buscar_productos();
    void pintar();
    // A position in `articulos`, not the row seen in the sorted table; -1 when nothing is
    // selected.
    int articulo_elegido() const;
    Database &db_;
    EmpleadoGetter empleado_getter_;
};

class TabPaquetes : public PantallaAltas
{
    Q_OBJECT
public:
    TabPaquetes(Database &db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                std::function<void()> on_cambio = {});

protected:
    QList<Columna> columnas() override;
    Filas buscar(const QString &texto) override;
    QString texto_pie(const Filas &filas) override;
    QString titulo() const override;
    QString ayuda_busqueda() const override;
    void tras_preparar() override;
    bool abrir_formulario(const std::optional<Fila> &fila) override;
    QString pregunta_eliminar(const Fila &fila) const override;
    void borrar(const Fila &fila) override;
};
