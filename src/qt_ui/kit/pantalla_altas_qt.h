#pragma once
// A table screen whose rows are added, edited and deleted from its own form: the three buttons
// (Editar and Eliminar only with a row chosen), a double click edits, a deletion is confirmed
// first, and every change reloads the list and tells `on_cambio`.

#include "database/fila.h"
#include "qt_ui/kit/pantalla_tabla_qt.h"

#include <functional>
#include <optional>

class QPushButton;

class PantallaAltas : public PantallaTabla
{
    Q_OBJECT
public:
    void refrescar() override;
    void agregar();
    void editar();
    void eliminar();

    std::function<void()> on_cambio;
    QPushButton *boton_agregar = nullptr;
    QPushButton *boton_editar = nullptr;
    QPushButton *boton_eliminar = nullptr;

protected:
    // `texto_agregar`: the first button's label.
    PantallaAltas(Database &db, std::function<QString()> empleado_getter, bool oscuro,
                  std::function<void()> on_cambio, QString texto_agregar);

    // Opens the form of a new row (none) or of `fila`; true when it was saved.
    virtual bool abrir_formulario(const std::optional<Fila> &fila) = 0;
    // The question asked before deleting `fila`.
    virtual QString pregunta_eliminar(const Fila &fila) const = 0;
    // Deletes `fila`; an ErrorValidacion is shown to the user.
    virtual void borrar(const Fila &fila) = 0;

    void poner_botones(QHBoxLayout *barra) override;
    void al_doble_clic() override;
    void tras_preparar() override;

private:
    void pintar_botones();
    void cambiado();

    QString texto_agregar_;
};
