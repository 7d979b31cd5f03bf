/*
 * Shows product variants in a searchable table and runs adding, editing, restocking, deleting and
 * printing from it. It fills in the hooks of PantallaTabla: buscar() supplies the rows, columnas()
 * says how they are drawn and sorted, and texto_pie() writes the footer. refrescar() reads the
 * expiry settings before the base reloads the list, since both the search and the colours depend
 * on them. Successful changes end in tras_cambio(), which reloads and then calls `on_cambio`.
 * `hay_mas_`, set by each search, drives the footer's notice and the reload when sorting by expiry
 * begins or ends.
 */
#include "qt_ui/catalogo/catalogo_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "database/database.h"
#include "database/utilidades.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "qt_ui/catalogo/formulario_producto_qt.h"
#include "qt_ui/catalogo/impresion_catalogo_qt.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/celdas_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/lectura_fallida_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "tienda/catalogo_comun.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace catalogo_comun;

namespace {

// Joins the product's name with its variant description, so the footer and the delete question
// tell apart variants that share a name.
QString nombre_mostrado(const Fila &f)
{
    return utilidades::nombre_con_variante(f.texto(QStringLiteral("nombre_producto")),
                                           utilidades::descripcion_de_variante(f));
}

} // namespace

// `dias_aviso` starts at the database's default, so the expiry colours have a term to work with
// before the setting is read or when it cannot be. The permissions are used later: two decide
// which buttons are created, and the one for prices is passed on to the product form.
TabInventario::TabInventario(Database &db, std::function<QString()> empleado_getter, bool oscuro,
                             bool puede_agregar_producto_, bool puede_editar_precios_,
                             bool puede_eliminar_producto_, std::function<void()> on_cambio_,
                             QWidget *parent)
    : PantallaTabla(db, std::move(empleado_getter), oscuro, parent),
      puede_agregar_producto(puede_agregar_producto_), puede_editar_precios(puede_editar_precios_),
      puede_eliminar_producto(puede_eliminar_producto_), on_cambio(std::move(on_cambio_)),
      dias_aviso(Database::DIAS_AVISO_CADUCIDAD)
{
}

QString TabInventario::titulo() const
{
    return QStringLiteral("📦  Inventario");
}

QString TabInventario::ayuda_busqueda() const
{
    return QStringLiteral("(código, nombre, color, categoría…)");
}

QList<Columna> TabInventario::columnas()
{
    // These helpers return the functions the columns keep. The field name is converted and
    // captured by value, so it outlives this call and is not converted again for each row.
    const auto texto = [](const char *campo) {
        return [c = QString::fromLatin1(campo)](const Fila &f) -> QVariant { return f.texto(c); };
    };
    const auto numero = [](const char *campo) {
        return [c = QString::fromLatin1(campo)](const Fila &f) -> QVariant { return f.numero(c); };
    };
    // Gives formatted text for display, so the money columns sort with `numero` instead: compared
    // as text, 1000 would come before 900.
    const auto dinero = [](const char *campo) {
        return [c = QString::fromLatin1(campo)](const Fila &f) -> QVariant {
            return formato_dinero(f.numero(c));
        };
    };
    return {
        // A whole EAN-13 barcode, the longest the shop's labels carry.
        Columna{.etiqueta = QStringLiteral("Código"),
                .dibujar = texto("codigo"),
                .ancho = 130,
                .centrada = true,
                .muestra = QStringLiteral("0000000000000")},
        Columna{.etiqueta = QStringLiteral("Nombre"),
                .dibujar = texto("nombre_producto"),
                .ancho = 240,
                .ordenar = campo_en_minusculas("nombre_producto")},
        Columna{.etiqueta = QStringLiteral("Color"),
                .dibujar = texto("color"),
                .ancho = 110,
                .ordenar = campo_en_minusculas("color"),
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Categoría"),
                .dibujar = texto("categoria"),
                .ancho = 140,
                .ordenar = campo_en_minusculas("categoria"),
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Tipo"),
                .dibujar = texto("tipo_producto"),
                .ancho = 120,
                .ordenar = campo_en_minusculas("tipo_producto"),
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Costo"),
                .dibujar = dinero("precio_costo_efectivo"),
                .ancho = 100,
                .ordenar = numero("precio_costo_efectivo"),
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("P. Venta"),
                .dibujar = dinero("precio_venta_efectivo"),
                .ancho = 100,
                .ordenar = numero("precio_venta_efectivo"),
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Stock"),
                .dibujar = [](const Fila &f) -> QVariant { return stock_con_unidad(f); },
                .ancho = 100,
                .ordenar = numero("stock"),
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Mínimo"),
                .dibujar = [](const Fila &f) -> QVariant { return texto_de_minimo(f); },
                .ancho = 130,
                .ordenar = numero("stock_minimo"),
                .centrada = true},
        Columna{.etiqueta = COLUMNA_CADUCA,
                .dibujar = [](const Fila &f) -> QVariant {
                    return texto_de_fecha(f[QStringLiteral("caducidad")]);
                },
                .ancho = 110,
                // Dated rows first, by date; undated ones after them. One text per row keeps
                // the sort of 10,000 rows quick.
                .ordenar = [](const Fila &f) -> QVariant {
                    // The prefix does the grouping: 2025-03-01 becomes "02025-03-01", which sorts
                    // before the plain "1" of an undated row. ISO dates already sort by time as
                    // text.
                    const QString fecha = f.texto(QStringLiteral("caducidad"));
                    return fecha.isEmpty() ? QStringLiteral("1") : QStringLiteral("0") + fecha;
                },
                .centrada = true,
                .color =
                    [this](const Fila &f) {
                        // Reads `dias_aviso` through `this` on each call, so a changed setting
                        // colours the rows without building the columns again.
                        return color_de_caducidad(f[QStringLiteral("caducidad")], dias_aviso);
                    }},
    };
}

// True when the list is sorted by the expiry column, in either direction. It can be asked before
// the table exists, hence the test on `proxy`; a sort column of -1, Qt's value for no sorting,
// also gives false.
bool TabInventario::por_caducidad() const
{
    if (!caducidades || !proxy)
        return false;
    const int columna = proxy->sortColumn();
    return columna >= 0 && columna < modelo->columnas.size() &&
           modelo->columnas[columna].etiqueta == COLUMNA_CADUCA;
}

Filas TabInventario::buscar(const QString &texto)
{
    // Sorted by expiry, every dated row comes first (the alerts send the owner here to see them
    // all); the search copy hands the whole search over from memory.
    if (por_caducidad()) {
        // Fetches the whole search, because a page cut by the database in its usual order could
        // leave out dated rows. The cut to one page comes after the dated rows have been moved to
        // the front.
        const Filas todas = db.buscar_variantes(texto);
        hay_mas_ = todas.size() > Database::FILAS_POR_PAGINA;
        return con_caducidad_primero(todas, Database::FILAS_POR_PAGINA);
    }
    const Database::PaginaDeVariantes pagina = db.pagina_de_inventario(texto);
    hay_mas_ = pagina.hay_mas;
    // Reorders only the rows of this page; low-stock rows beyond it are not brought in.
    return bajo_de_stock_primero(pagina.filas);
}

// Colours the rows that are low on stock, with one shade for the dark theme and another for the
// light one.
QString TabInventario::fondo_fila(const Fila &fila) const
{
    if (!esta_bajo_de_stock(fila))
        return QString();
    return oscuro ? FONDO_STOCK_BAJO_OSCURO : FONDO_STOCK_BAJO;
}

// Ignores the rows it is given: the text depends on the chosen row, the expiry switch and
// `hay_mas_`. It therefore has to be written again whenever the selection changes, not just after
// a search.
QString TabInventario::texto_pie(const Filas &)
{
    const auto f = fila_elegida();
    QString t;
    if (!f) {
        t = QStringLiteral("Elige un producto de la lista (doble clic para editarlo).");
    } else {
        t = QStringLiteral("%1  |  Stock actual: %2")
                .arg(nombre_mostrado(*f), stock_con_unidad(*f));
        const QVariant fecha = (*f)[QStringLiteral("caducidad")];
        // The date is mentioned only while expiry is in use, even if the row still carries one
        // from before it was switched off.
        if (caducidades && !f->texto(QStringLiteral("caducidad")).isEmpty())
            t += QStringLiteral("  |  Caducidad: %1, %2")
                     .arg(texto_de_fecha(fecha), texto_de_plazo(dias_para_caducar(fecha)));
    }
    if (hay_mas_)
        t += QStringLiteral("  |  Se muestran los primeros %1 productos. Usa la búsqueda para "
                            "acotar.")
                 .arg(Database::FILAS_POR_PAGINA);
    return t;
}

void TabInventario::poner_botones(QHBoxLayout *)
{
    // Five long buttons do not fit beside the search box: they go in a grid under it (placed in
    // tras_preparar, once the bar sits in the screen's layout), three to a row. On a narrow
    // screen the long ones show a short label, their whole text in the tooltip, so two rows
    // hold them and the list keeps its room.
    const bool estrecha = pantalla_estrecha();
    const auto rotular = [estrecha](QPushButton *b, const QString &corto) {
        if (estrecha) {
            // The tooltip must take the long text before the next line replaces it.
            b->setToolTip(b->text());
            b->setText(corto);
        }
        return b;
    };
    QList<QPushButton *> botones;
    // A button the user has no permission for is not created at all, so code that goes through the
    // buttons has to allow for a missing one.
    if (puede_agregar_producto) {
        boton_agregar = boton(QStringLiteral("+ Agregar producto"), QString(EXITO));
        connect(boton_agregar, &QPushButton::clicked, this,
                a_salvo(this, QStringLiteral("No se pudo abrir"), [this] { agregar(); }));
        botones << boton_agregar;
    }
    // This button and the editing one exist for every user; the limit on prices is applied by
    // passing `puede_editar_precios` to the form.
    boton_cantidad =
        rotular(boton(QStringLiteral("+ Agregar cantidad al inventario"), QString(AZUL)),
                QStringLiteral("+ Agregar cantidad"));
    connect(boton_cantidad, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo abrir"), [this] { agregar_cantidad(); }));
    botones << boton_cantidad;
    boton_editar = rotular(boton(QStringLiteral("Editar producto completo"), QString(AZUL_SUAVE),
                                 PRIMARIO_OSCURO()),
                           QStringLiteral("Editar producto"));
    connect(boton_editar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo abrir"), [this] { editar(); }));
    botones << boton_editar;
    boton_imprimir = rotular(boton(QStringLiteral("🖨 Imprimir / Exportar PDF"), PRIMARIO()),
                             QStringLiteral("🖨 Imprimir / PDF"));
    connect(boton_imprimir, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo imprimir"), [this] { imprimir(); }));
    botones << boton_imprimir;
    if (puede_eliminar_producto) {
        boton_eliminar = boton(QStringLiteral("Eliminar producto"), QString(PELIGRO));
        connect(boton_eliminar, &QPushButton::clicked, this,
                a_salvo(this, QStringLiteral("No se pudo eliminar"), [this] { eliminar(); }));
        botones << boton_eliminar;
    }
    fila_botones_ = rejilla_de_botones(botones, 3, 3);
}

void TabInventario::tras_preparar()
{
    poner_bajo_la_busqueda(fila_botones_);
    busqueda->setMinimumWidth(220);
    // Qt gives a view a new selection model whenever its model is set, so this connection has to
    // be made once the table has its model, and again if the model were ever replaced.
    connect(tabla->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TabInventario::al_cambiar_seleccion);
    // Sorting by expiry, or leaving it, chooses another page when the search has more rows.
    connect(tabla->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this, antes = por_caducidad()]() mutable {
                // The header's signal also comes when the direction flips or another column is
                // chosen. `antes` lives inside the lambda and remembers the last state, so only
                // entering or leaving the expiry sort gets past the next test.
                const bool ahora = por_caducidad();
                if (ahora == antes)
                    return;
                antes = ahora;
                // When the whole search fits on one page, both ways of searching return the same
                // rows and the view's own sort is enough, so no new query is made.
                if (hay_mas_)
                    intentar(this, QStringLiteral("No se pudo buscar"), [this] { refrescar(); });
            });
    // Nothing has been chosen yet, so this first call sets the buttons' starting state.
    al_cambiar_seleccion();
}

void TabInventario::al_cambiar_seleccion()
{
    const bool hay = fila_elegida().has_value();
    // The delete button may be null, when the user lacks the permission.
    for (QPushButton *b : {boton_cantidad, boton_editar, boton_eliminar})
        if (b)
            b->setEnabled(hay);
    // If the list could not be read, the footer keeps the text it has instead of inviting the user
    // to choose from it.
    if (lista_leida())
        pie->setText(texto_pie(modelo->filas));
}

void TabInventario::refrescar()
{
    // The first call builds the screen and stops there; the table, model and footer used below do
    // not exist until then.
    if (!preparada()) {
        preparar();
        return;
    }
    // Unread, the expiry column stays as it was: the list's own read below says why.
    falla_al_leer(QStringLiteral("la configuración de caducidades"), [this] {
        // Both settings are read into locals before either member changes, so a failure in the
        // second read does not leave a new switch beside an old term.
        const bool activas = db.caducidades_activas();
        const int dias = db.dias_aviso_caducidad();
        caducidades = activas;
        dias_aviso = dias;
    });
    PantallaTabla::refrescar();
    const QList<Columna> &cols = modelo->columnas;
    // The column is looked up by its label, so columns can be moved or added in columnas() without
    // touching this loop.
    for (int c = 0; c < cols.size(); ++c)
        if (cols[c].etiqueta == COLUMNA_CADUCA) {
            // QTableView's setColumnHidden is not virtual, so the call has to go through the
            // derived type for that class's own handling to run.
            if (auto *t = qobject_cast<TablaProporcional *>(tabla))
                t->setColumnHidden(c, !caducidades);
            else
                tabla->setColumnHidden(c, !caducidades);
        }
    // The reload can change which row is chosen, and the expiry switch changes the footer's text,
    // so buttons and footer are worked out again.
    al_cambiar_seleccion();
}

void TabInventario::al_doble_clic()
{
    editar();
}

// The list is reloaded before the outside callback runs, so whatever `on_cambio` does finds this
// screen up to date. The callback is optional, and calling an empty std::function would throw.
void TabInventario::tras_cambio()
{
    refrescar();
    if (on_cambio)
        on_cambio();
}

void TabInventario::agregar()
{
    // The two empty values mean there is no product or variant to load: the form starts a new one.
    FormularioProducto formulario(this, db, std::nullopt, std::nullopt, puede_editar_precios, false,
                                  empleado_getter);
    if (formulario.exec() == QDialog::Accepted)
        tras_cambio();
}

void TabInventario::editar()
{
    const auto f = fila_elegida();
    // Also reached by double click, which can happen with no row chosen.
    if (!f)
        return;
    // The row on screen may be old, so product and variant are read again before editing. A row's
    // `id` is the variant's; the product's is in `producto_id`.
    const auto producto = db.obtener_producto(f->entero(QStringLiteral("producto_id")));
    const auto variante = db.obtener_variante(f->entero(QStringLiteral("id")));
    if (!producto || !variante) {
        showerror(QStringLiteral("No se encontró"), QStringLiteral("Ese producto ya no está."),
                  this);
        // Reloads so the vanished row leaves the list. tras_cambio() is not used, because nothing
        // was changed from here.
        refrescar();
        return;
    }
    FormularioProducto formulario(this, db, producto, variante, puede_editar_precios, true,
                                  empleado_getter);
    if (formulario.exec() == QDialog::Accepted)
        tras_cambio();
}

void TabInventario::agregar_cantidad()
{
    const auto f = fila_elegida();
    if (!f)
        return;
    // Read again for the same reason as in editar(): the dialog should start from the stored
    // stock, not from the figure on screen. The product itself is not needed.
    const auto variante = db.obtener_variante(f->entero(QStringLiteral("id")));
    if (!variante) {
        showerror(QStringLiteral("No se encontró"), QStringLiteral("Ese producto ya no está."),
                  this);
        refrescar();
        return;
    }
    DialogoAgregarStock dialogo(this, db, *variante, empleado_getter);
    if (dialogo.exec() == QDialog::Accepted)
        tras_cambio();
}

void TabInventario::eliminar()
{
    const auto f = fila_elegida();
    if (!f)
        return;
    if (!askyesno(QStringLiteral("Confirmar"),
                  QStringLiteral("¿Eliminar '%1'?").arg(nombre_mostrado(*f)), this))
        return;
    const qint64 variante_id = f->entero(QStringLiteral("id"));
    const qint64 producto_id = f->entero(QStringLiteral("producto_id"));
    try {
        // Decides what gets deleted. If the product has another variant, only the chosen one goes;
        // if this is the last, the product goes with it, so none is left without variants. With
        // three colours, the first two deletions remove a variant each and the third removes the
        // product.
        bool otras = false;
        for (const Fila &v : db.listar_variantes_producto(producto_id))
            if (v.entero(QStringLiteral("id")) != variante_id)
                otras = true;
        if (otras)
            db.eliminar_variante(variante_id, empleado_getter());
        else
            db.eliminar_producto(producto_id, empleado_getter());
    } catch (const ErrorValidacion &e) {
        // A broken rule carries a sentence meant for the user and is shown as it is; other errors
        // get a phrase in front. Either way the selection stays, as nothing was deleted.
        showerror(QStringLiteral("No se pudo eliminar"), e.mensaje(), this);
        return;
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo eliminar"),
                  QStringLiteral("No se pudo eliminar: %1").arg(texto_del_error(e)), this);
        return;
    }
    // Qt keeps the selection and the current index apart, so both are cleared before the reload;
    // otherwise one of them could still point at the deleted row's place.
    tabla->selectionModel()->clearSelection();
    tabla->setCurrentIndex(QModelIndex());
    tras_cambio();
}

void TabInventario::imprimir()
{
    // Trimmed for the subtitle and for telling whether there is a search at all; the query below
    // gets the field's text as typed.
    const QString texto = busqueda->text().trimmed();
    const QString subtitulo = texto.isEmpty() ? QStringLiteral("Todo el inventario")
                                              : QStringLiteral("Búsqueda: \"%1\"").arg(texto);
    // The printout is the whole search, not the page on screen.
    Filas filas;
    try {
        // Low stock comes first on paper whatever column the screen is sorted by, and the limit of
        // one page does not apply.
        filas = bajo_de_stock_primero(db.buscar_variantes(busqueda->text()));
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo armar el reporte"), texto_del_error(e), this);
        return;
    }
    // Reached only when the query succeeded. An empty result is passed on too, along with whether
    // expiry is in use.
    imprimir_inventario(this, db, subtitulo, filas, caducidades);
}
