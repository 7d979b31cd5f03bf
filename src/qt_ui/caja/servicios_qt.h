/*
 * Declares a catalogue screen and the dialog that edits one entry of it, together with the row
 * widget for a single volume price. TabServicios plugs its columns, search, footer and deletion
 * into PantallaAltas through overrides. FormularioServicio keeps a list of RenglonDeVolumen rows
 * that can grow and shrink while it is open.
 */
#pragma once
// The services catalogue: what the shop charges for that is not merchandise (copies, prints,
// binding), each with its price of one and optional volume prices.

#include "database/constantes_precios.h"
#include "database/fila.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/pantalla_altas_qt.h"
#include "qt_ui/kit/pantalla_base_qt.h"
#include "qt_ui/kit/pantalla_tabla_qt.h"

#include <functional>
#include <optional>

// Forward declarations are enough because only pointers to these types appear here; code that uses
// their members needs the full headers.
class CampoCantidad;
class CampoDinero;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// "50+ a $1.00 · 200+ a $0.70", or "—" without ranges.
QString texto_de_volumen(const RangosDeVolumen &rangos);

inline const QString EJEMPLOS_DE_SERVICIOS =
    QStringLiteral("Ej: Copia carta blanco y negro, Impresión a color, Engargolado, Enmicado...");

class RenglonDeVolumen : public QWidget
{
    Q_OBJECT
public:
    // The callback takes a row pointer, so one handler can serve several rows and tell which one
    // called.
    RenglonDeVolumen(int desde = 50, double precio = 0.0,
                     std::function<void(RenglonDeVolumen *)> al_quitar = {}, QWidget *padre = nullptr);
    // The range as typed; ErrorValidacion with the sentence when a field does not read.
    RangoDado rango() const;

    CampoCantidad *desde = nullptr;
    CampoDinero *precio = nullptr;
    QPushButton *boton_quitar = nullptr;
};

class FormularioServicio : public DialogoConMarco
{
    Q_OBJECT
public:
    // The servicio is optional and empty by default, so the dialog can be built without an
    // existing row.
    FormularioServicio(QWidget *padre, Database &db, const std::optional<Fila> &servicio = {});

    RenglonDeVolumen *agregar_rango();
    void quitar_rango(RenglonDeVolumen *renglon);
    void guardar();

    std::optional<Fila> servicio;
    // These are plain pointers without ownership: a row destroyed while still listed here would
    // leave a dangling entry.
    QList<RenglonDeVolumen *> renglones;
    bool guardado = false;

    QLineEdit *nombre = nullptr;
    CampoDinero *costo = nullptr;
    QPushButton *boton_rango = nullptr;
    QPushButton *boton_guardar = nullptr;
    QPushButton *boton_cancelar = nullptr;

private:
    RenglonDeVolumen *poner_rango(int desde, double precio);
    // Held by reference, so the database must outlive the dialog.
    Database &db_;
    QVBoxLayout *capa_rangos_ = nullptr;
    QScrollArea *area_ = nullptr;
    bool seguir_al_boton_ = false;
};

class TabServicios : public PantallaAltas
{
    Q_OBJECT
public:
    TabServicios(Database &db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                 std::function<void()> on_cambio = {});

protected:
    QList<Columna> columnas() override;
    Filas buscar(const QString &texto) override;
    QString texto_pie(const Filas &filas) override;
    QString titulo() const override;
    QString ayuda_busqueda() const override;
    bool abrir_formulario(const std::optional<Fila> &fila) override;
    QString pregunta_eliminar(const Fila &fila) const override;
    void borrar(const Fila &fila) override;
};
