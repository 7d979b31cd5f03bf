/*
 * Adds the add, edit and delete cycle to a searchable table, leaving the form, the question and
 * the deletion itself to the subclass. The base class calls poner_botones() while it builds the
 * screen and tras_preparar() once the table exists. Each action that succeeds ends in cambiado(),
 * which reloads the list before telling the listener; a cancelled or failed one leaves both alone.
 */
#include "qt_ui/kit/pantalla_altas_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "nucleo/errores.h"
#include "nucleo/paleta.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>

PantallaAltas::PantallaAltas(Database &db, std::function<QString()> empleado_getter, bool oscuro,
                             std::function<void()> on_cambio_, QString texto_agregar)
    : PantallaTabla(db, std::move(empleado_getter), oscuro), on_cambio(std::move(on_cambio_)),
      texto_agregar_(std::move(texto_agregar))
{
}

void PantallaAltas::poner_botones(QHBoxLayout *b)
{
    boton_agregar = boton(texto_agregar_, QString(EXITO), QStringLiteral("white"), QString(),
                          [this] { agregar(); });
    boton_editar = boton(QStringLiteral("Editar"), QString(AZUL_SUAVE), PRIMARIO_OSCURO(), QString(),
                         [this] { editar(); });
    boton_eliminar = boton(QStringLiteral("Eliminar"), QString(PELIGRO), QStringLiteral("white"),
                           QString(), [this] { eliminar(); });
    poner_botones_en_la_barra(b, {boton_agregar, boton_editar, boton_eliminar},
                              pantalla_estrecha());
}

void PantallaAltas::tras_preparar()
{
    // The selection model belongs to the table, which does not exist when the constructor runs.
    connect(tabla->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { pintar_botones(); });
    pintar_botones();
}

void PantallaAltas::refrescar()
{
    PantallaTabla::refrescar();
    // A model reset drops the selection without emitting selectionChanged, so the signal alone
    // would leave the buttons enabled.
    pintar_botones();
}

void PantallaAltas::pintar_botones()
{
    // This can run while the screen is being built, so neither the table nor the buttons are taken
    // for granted.
    const bool hay = preparada() && fila_elegida().has_value();
    if (boton_editar)
        boton_editar->setEnabled(hay);
    if (boton_eliminar)
        boton_eliminar->setEnabled(hay);
}

void PantallaAltas::al_doble_clic()
{
    editar();
}

void PantallaAltas::cambiado()
{
    refrescar();
    if (on_cambio)
        on_cambio();
}

void PantallaAltas::agregar()
{
    if (abrir_formulario(std::nullopt))
        cambiado();
}

void PantallaAltas::editar()
{
    const auto f = fila_elegida();
    // With no row chosen it must stop here, since an empty value would open the form for a new
    // row.
    if (!f)
        return;
    if (abrir_formulario(f))
        cambiado();
}

void PantallaAltas::eliminar()
{
    const auto f = fila_elegida();
    if (!f)
        return;
    if (!askyesno(QStringLiteral("Confirmar"), pregunta_eliminar(*f), this))
        return;
    // When the deletion fails, the selection stays and `on_cambio` is not called.
    if (!intentar(this, QStringLiteral("No se pudo eliminar"), [&] { borrar(*f); }))
        return;
    tabla->selectionModel()->clearSelection();
    cambiado();
}
