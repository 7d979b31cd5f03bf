/*
 * Maintains the list of services, each with a price for one and optional volume prices. The tab
 * supplies columns, search, form and deletion to PantallaAltas; the form creates or edits one
 * service and keeps a row widget per price range. Opening an existing service turns its stored
 * ranges into rows, and saving gathers the rows back into one list that goes to the database
 * together with the name and price. A failed save leaves the form open with what was typed.
 */
#include "qt_ui/caja/servicios_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/paleta.h"
#include "nucleo/unidades.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pie_guardar_qt.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QScrollBar>
#include <QVBoxLayout>

// Ranges from 50 at $1.00 and from 100 at $0.80 read «50+ a $1.00 · 100+ a $0.80»; no ranges gives
// a dash.
QString texto_de_volumen(const RangosDeVolumen &rangos)
{
    if (rangos.isEmpty())
        return QStringLiteral("—");
    QStringList partes;
    for (const RangoDeVolumen &r : rangos)
        partes << QStringLiteral("%1+ a %2").arg(r.first).arg(formato_dinero(r.second));
    return partes.join(QStringLiteral(" · "));
}

// One range of the form: a starting count and the price of each from there on. It does not remove
// itself; the button passes the row to `al_quitar`, and the form that keeps the list does it.
RenglonDeVolumen::RenglonDeVolumen(int desde_, double precio_,
                                   std::function<void(RenglonDeVolumen *)> al_quitar, QWidget *padre)
    : QWidget(padre)
{
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(QStringLiteral("Desde"), this));
    desde = new CampoCantidad(QStringLiteral("Desde"), unidades::PIEZA, this);
    // Starts at 2 because the price for a single one has its own field in the form.
    desde->poner_limites(2, 1000000);
    desde->poner_valor(desde_);
    desde->setMinimumHeight(30);
    h->addWidget(desde);
    h->addWidget(new QLabel(QStringLiteral("en adelante, cada una a"), this));
    precio = new CampoDinero(QStringLiteral("Precio del rango"), this);
    precio->setMinimumHeight(30);
    precio->poner_valor(precio_);
    h->addWidget(precio, 1);
    boton_quitar = boton_de_dialogo(QStringLiteral("Quitar"), QString(FONDO_ALT),
                                    QString(TEXTO_BOTON_NEUTRO), 30, this);
    boton_quitar->setToolTip(QStringLiteral("Quitar este rango"));
    h->addWidget(boton_quitar);
    connect(boton_quitar, &QPushButton::clicked, this, [this, al_quitar] {
        if (al_quitar)
            al_quitar(this);
    });
}

// Reads both fields as they stand now. It does not compare the range with the other rows, so
// duplicates and order are left to whoever receives the list.
RangoDado RenglonDeVolumen::rango() const
{
    return {qint64(desde->leer()), precio->leer()};
}

// An empty `servicio_` means adding and a row means editing. The form keeps its own copy of the
// row, whose id is used to load the ranges and to save.
FormularioServicio::FormularioServicio(QWidget *padre, Database &db,
                                       const std::optional<Fila> &servicio_)
    : DialogoConMarco(padre), servicio(servicio_), db_(db)
{
    const QString titulo =
        servicio ? QStringLiteral("Editar servicio") : QStringLiteral("Agregar servicio");
    // Wide enough for a price range row (its two number fields and "Quitar") without cutting it.
    QVBoxLayout *marco = armar_marco(QStringLiteral("✨"), titulo, 760);
    marco->setContentsMargins(28, 20, 28, 24);
    // The fields and the ranges scroll on a short screen; the buttons stay in view.
    auto *interior = new QWidget(this);
    auto *cuerpo = new QVBoxLayout(interior);
    cuerpo->setContentsMargins(0, 0, 0, 0);
    cuerpo->setSpacing(6);
    area_ = area_con_barras(interior, false);
    marco->addWidget(area_, 1);
    cuerpo->addWidget(
        texto_con_rol(QStringLiteral("Nombre del servicio *"), QStringLiteral("etiqueta"), this));
    nombre = new QLineEdit(servicio ? servicio->texto(QStringLiteral("nombre")) : QString(), this);
    cuerpo->addWidget(nombre);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("Precio de una *"), QStringLiteral("etiqueta"), this));
    costo = new CampoDinero(QStringLiteral("Precio de una"), this);
    costo->poner_valor(servicio ? servicio->numero(QStringLiteral("costo")) : 0.0);
    cuerpo->addWidget(costo);
    cuerpo->addWidget(texto_con_rol(EJEMPLOS_DE_SERVICIOS +
                                        QStringLiteral("\nEs lo que se cobra y no es mercancía: no "
                                                       "lleva stock ni código de barras."),
                                    QStringLiteral("ayuda"), this));
    cuerpo->addSpacing(14);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("Precio por volumen (opcional)"),
                                    QStringLiteral("etiqueta"), this));
    cuerpo->addWidget(texto_con_rol(
        QStringLiteral("Si cada una sale más barata cuando son muchas —las copias—, pon desde "
                       "cuántas cambia y a cuánto queda. El precio va para TODAS las del renglón: "
                       "150 copias con «de 50 en adelante a $1.00» son $150. Sin rangos se cobra "
                       "siempre el precio de una."),
        QStringLiteral("ayuda"), this));
    // The ranges have a layout of their own so that rows added later go above the button and not
    // at the end of the form.
    capa_rangos_ = new QVBoxLayout();
    capa_rangos_->setContentsMargins(0, 0, 0, 0);
    cuerpo->addLayout(capa_rangos_);
    boton_rango = boton_de_dialogo(QStringLiteral("+ Agregar rango"), QString(AZUL_SUAVE),
                                   PRIMARIO_OSCURO(), 34, this);
    auto *fila_rango = new QHBoxLayout();
    fila_rango->addWidget(boton_rango);
    fila_rango->addStretch();
    cuerpo->addLayout(fila_rango);
    cuerpo->addStretch();
    marco->addSpacing(18);
    const PieGuardar botones = poner_pie_guardar(marco, this, 34, [this] { guardar(); });
    boton_guardar = botones.guardar;
    boton_cancelar = botones.cancelar;

    // Stored ranges go in through poner_rango and not agregar_rango, so the follow flag stays down
    // and the form opens at the top.
    if (servicio)
        for (const RangoDeVolumen &r : db_.precios_por_volumen(servicio->entero(QStringLiteral("id"))))
            poner_rango(int(r.first), r.second);
    connect(boton_rango, &QPushButton::clicked, this, [this] { agregar_rango(); });
    // A new row pushes the button down, out of the scrolled view: once the rows are laid out
    // (the list's height changed) the view follows it, so the next range is one click away.
    connect(area_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        // The scroll range also changes when the window is resized or a row is removed; without
        // the flag the view would jump to the button then too. It is lowered after one use.
        if (!seguir_al_boton_)
            return;
        seguir_al_boton_ = false;
        area_->ensureWidgetVisible(boton_rango, 0, 8);
    });
    nombre->setFocus();
}

// Adds the row to both the list that guardar() reads and the layout that shows it; the two must
// stay in step with quitar_rango.
RenglonDeVolumen *FormularioServicio::poner_rango(int desde, double precio)
{
    auto *r = new RenglonDeVolumen(desde, precio,
                                   [this](RenglonDeVolumen *x) { quitar_rango(x); }, this);
    renglones.append(r);
    capa_rangos_->addWidget(r);
    return r;
}

// The first proposal is 50 at the price for one. After that the last row is doubled: 50 gives 100,
// then 200. If its count is blank, 25 stands in and the proposal is 50 again. The result is capped
// at 1000000, the field's limit, so 600000 proposes 1000000; the product is made in 64 bits before
// the cap. An unreadable price becomes 0.
RenglonDeVolumen *FormularioServicio::agregar_rango()
{
    // A starting proposal: the next step doubles the last one at its price.
    RenglonDeVolumen *nuevo =
        renglones.isEmpty()
            ? poner_rango(50, costo->valor().value_or(0.0))
            : poner_rango(int(std::min<qint64>(
                              1000000, qint64(renglones.last()->desde->valor().value_or(25.0)) * 2)),
                          renglones.last()->precio->valor().value_or(0.0));
    // Raised after adding the row; the scroll bar's signal lowers it once the new height is known,
    // as the button's final position isn't settled yet here.
    seguir_al_boton_ = true;
    return nuevo;
}

// Leaves the list first, so a save no longer counts this row.
void FormularioServicio::quitar_rango(RenglonDeVolumen *renglon)
{
    renglones.removeOne(renglon);
    capa_rangos_->removeWidget(renglon);
    // This runs inside the click of the row's own button. Deleting right away would destroy the
    // sender while its signal is still being delivered, so it waits for the event loop.
    renglon->deleteLater();
}

// Reads every field before touching the database, so a value that fails to read changes nothing
// there. The name is checked apart because it has its own message.
void FormularioServicio::guardar()
{
    const QString n = nombre->text().trimmed();
    if (n.isEmpty()) {
        showerror(QStringLiteral("Falta un dato"),
                  QStringLiteral("El nombre del servicio es obligatorio."), this);
        return;
    }
    try {
        QList<RangoDado> volumen;
        // Goes in the order the rows are shown, which is the order they were added, not by count.
        // An empty list means the service has no volume prices.
        for (const RenglonDeVolumen *r : renglones)
            volumen.append(r->rango());
        const double precio_de_una = costo->leer();
        if (servicio)
            db_.editar_servicio(servicio->entero(QStringLiteral("id")), n, precio_de_una, volumen);
        else
            db_.agregar_servicio(n, precio_de_una, false, volumen);
    } catch (const ErrorValidacion &e) {
        // Validation errors carry a text meant for the user and are shown as they are; any other
        // failure goes through the general message below. Both return without closing, so the
        // entries are kept.
        showerror(QStringLiteral("Error de validación"), e.mensaje(), this);
        return;
    } catch (...) {
        mostrar_falla(QStringLiteral("No se pudo guardar"), std::current_exception(), this);
        return;
    }
    // Set before accept(), so it is already true when exec() returns to the caller. Reached only
    // when the database call did not throw.
    guardado = true;
    accept();
}

// Passes everything on to PantallaAltas and keeps no state of its own; what is particular to
// services comes from the overrides below.
TabServicios::TabServicios(Database &db, EmpleadoGetter empleado_getter, bool oscuro,
                           std::function<void()> on_cambio_)
    : PantallaAltas(db, std::move(empleado_getter), oscuro, std::move(on_cambio_),
                    QStringLiteral("+ Agregar servicio"))
{
}

QString TabServicios::titulo() const
{
    return QStringLiteral("✨  Servicios");
}

QString TabServicios::ayuda_busqueda() const
{
    return QStringLiteral("(nombre del servicio)");
}

QList<Columna> TabServicios::columnas()
{
    // The lambda for the volume column keeps this pointer to the database instead of the tab, so
    // the database must outlive the table.
    Database *base = &db;
    return {
        Columna{.etiqueta = QStringLiteral("Servicio"),
                .dibujar = [](const Fila &f) -> QVariant { return f.texto(QStringLiteral("nombre")); },
                .ancho = 360,
                .ordenar = [](const Fila &f) -> QVariant {
                    // Lower case, so that «copias» and «Copias» sort together instead of capitals
                    // coming first.
                    return f.texto(QStringLiteral("nombre")).toLower();
                }},
        Columna{.etiqueta = QStringLiteral("Precio"),
                .dibujar = [](const Fila &f) -> QVariant {
                    return formato_dinero(f.numero(QStringLiteral("costo")));
                },
                .ancho = 140,
                .ordenar = [](const Fila &f) -> QVariant { return f.numero(QStringLiteral("costo")); },
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Por volumen"),
                .dibujar = [base](const Fila &f) -> QVariant {
                    // Each call queries the database for that row's ranges. Catching here keeps
                    // one failed read inside its cell, and the other rows are still drawn.
                    try {
                        return texto_de_volumen(
                            base->precios_por_volumen(f.entero(QStringLiteral("id"))));
                    } catch (...) {
                        // Not "—", which says the service has no volume prices.
                        return QStringLiteral("⚠ No se pudo leer");
                    }
                },
                .ancho = 300,
                .centrada = true},
    };
}

Filas TabServicios::buscar(const QString &texto)
{
    return db.buscar_servicios(texto);
}

QString TabServicios::texto_pie(const Filas &filas)
{
    return QStringLiteral("%1 servicio(s). Doble clic para editar.").arg(filas.size());
}

// Serves both adding, with an empty `fila`, and editing. True means guardar() finished its
// database call; closing or cancelling gives false, so the caller can tell whether anything
// changed.
bool TabServicios::abrir_formulario(const std::optional<Fila> &fila)
{
    FormularioServicio f(this, db, fila);
    return f.exec() == QDialog::Accepted;
}

QString TabServicios::pregunta_eliminar(const Fila &fila) const
{
    return QStringLiteral("¿Eliminar '%1'?").arg(fila.texto(QStringLiteral("nombre")));
}

// Deletes by id without asking; the question is a separate hook, and exceptions are left to the
// caller.
void TabServicios::borrar(const Fila &fila)
{
    db.eliminar_servicio(fila.entero(QStringLiteral("id")));
}
