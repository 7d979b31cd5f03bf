/*
 * Lists the promotions and, for a user allowed to manage them, adds a box to create one and a
 * button to remove the selected one. In the box, the scope and the type decide which other
 * controls show, and crear() turns them into either a product promotion or a day promotion. A
 * change of price first asks for the amount in a second dialog, which saves nothing itself. After
 * a creation or a removal, tras_cambio() reads the list again and notifies the owner through a
 * callback. Without that permission the box and the button are not built, so code that runs for
 * both kinds of user cannot count on them.
 */
#include "qt_ui/catalogo/promociones_qt.h"

#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/lectura_fallida_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "tienda/catalogo_comun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// One scope of a promotion: the text in the combo, the key kept as its data and passed to the
// database, and the help shown below. The texts carry accents, so they have to be read with
// fromUtf8; the keys are plain ASCII.
struct Alcance
{
    const char *texto;
    const char *clave;
    const char *ayuda;
};
// The order here is the order in the combo, so the first entry is the starting choice. The keys
// are also written as literals in the methods below, so changing one means changing it there too.
const Alcance ALCANCES[] = {
    {"Un producto", "PRODUCTO",
     "Aplica a todas sus presentaciones: un 2x1 en las alitas vale para las de 8 y para las de 16 "
     "piezas."},
    {"Una categoría", "CATEGORIA",
     "Sobre todo lo de esa categoría, incluso lo que se dé de alta después. El 2x1 empareja "
     "piezas del MISMO renglón: dos cervezas iguales pagan una."},
    {"Todo el negocio", "TODOS",
     "Un porcentaje sobre el catálogo entero. Conviene ponerle vencimiento: si no, sigue "
     "corriendo hasta que alguien lo quite."},
};

// A type used only inside this screen. crear() turns it into PORCENTAJE_PRODUCTO or PORCENTAJE_DIA
// according to the scope, and this short form is not stored.
const QString PORCENTAJE = QStringLiteral("PORCENTAJE");

// Product and day percentages are stored under different types but are shown and chosen as the
// same thing.
bool es_porcentaje(const QString &tipo)
{
    return tipo == QLatin1String("PORCENTAJE_PRODUCTO") || tipo == QLatin1String("PORCENTAJE_DIA");
}

// Raises only the first letter and leaves the rest as it is, unlike a conversion that would lower
// the names inside the text.
QString con_mayuscula(const QString &t)
{
    return t.isEmpty() ? t : t.left(1).toUpper() + t.mid(1);
}

// The percentage is written without decimals, so 15.0 reads "15% de descuento". Whatever type is
// not matched above falls to the last line and reads 3x2, so a new stored type needs its own
// branch before it.
QString texto_de_tipo(const Fila &p)
{
    const QString tipo = p.texto(QStringLiteral("tipo"));
    if (es_porcentaje(tipo))
        return QStringLiteral("%1% de descuento")
            .arg(texto_fijo(p.numero(QStringLiteral("porcentaje")), 0));
    if (tipo == QLatin1String("PRECIO_ESPECIAL"))
        return QStringLiteral("Cambio de precio (%1)")
            .arg(formato_dinero(p.numero(QStringLiteral("precio_especial"))));
    if (tipo == QLatin1String("2X1"))
        return QStringLiteral("2x1");
    return QStringLiteral("3x2");
}

// A row with a `producto_id` is a product promotion and shows the product's name, or a dash if the
// name is empty. The others have no single product, and their text is built from the scope and the
// category.
QString texto_de_alcance(const Fila &p)
{
    if (!p.es_nulo(QStringLiteral("producto_id"))) {
        const QString n = p.texto(QStringLiteral("nombre_producto"));
        return n.isEmpty() ? QStringLiteral("—") : n;
    }
    return con_mayuscula(Database::texto_alcance_promocion_dia(
        p.texto(QStringLiteral("alcance")), p.texto(QStringLiteral("alcance_categoria")),
        p.texto(QStringLiteral("nombre_producto"))));
}

QPushButton *boton_kit(QWidget *padre, const QString &texto, const QString &fondo,
                       const QString &color = QStringLiteral("white"))
{
    return boton_de_dialogo(texto, fondo, color, 34, padre);
}

} // namespace

// An empty getter is replaced by one that returns an empty text, so crear() and quitar() can call
// it without a test.
TabPromociones::TabPromociones(Database &db, EmpleadoGetter empleado_getter, bool oscuro,
                               bool puede_gestionar_, std::function<void()> on_cambio_,
                               QWidget *parent)
    : PantallaBase(db, empleado_getter ? std::move(empleado_getter) : EmpleadoGetter([] {
                       return QString();
                   }),
                   oscuro, parent),
      puede_gestionar(puede_gestionar_), on_cambio(std::move(on_cambio_))
{
    // A QWidget subclass does not paint the background of its style sheet unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(hoja(oscuro));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(
        encabezado_de_dialogo(QStringLiteral("🏷"), QStringLiteral("Promociones"), this));
    auto *cuerpo = new QVBoxLayout();
    cuerpo->setContentsMargins(20, 12, 20, 12);
    cuerpo->setSpacing(8);
    raiz->addLayout(cuerpo, 1);

    if (puede_gestionar) {
        auto *caja = new QGroupBox(QStringLiteral("Nueva promoción"), this);
        auto *c = new QVBoxLayout(caja);
        auto *fila_alcance = new QHBoxLayout();
        fila_alcance->addWidget(
            texto_con_rol(QStringLiteral("Aplica a:"), QStringLiteral("etiqueta"), caja, false));
        alcance = new QComboBox(caja);
        for (const Alcance &a : ALCANCES)
            alcance->addItem(QString::fromUtf8(a.texto), QString::fromLatin1(a.clave));
        fila_alcance->addWidget(alcance);
        fila_alcance->addStretch();
        c->addLayout(fila_alcance);
        ayuda = texto_con_rol(QString(), QStringLiteral("ayuda"), caja);
        c->addWidget(ayuda);
        busqueda = new QLineEdit(caja);
        busqueda->setPlaceholderText(QStringLiteral("Buscar producto…"));
        c->addWidget(busqueda);
        producto = new QComboBox(caja);
        c->addWidget(producto);
        categoria = new QComboBox(caja);
        c->addWidget(categoria);

        auto *fila_tipo = new QHBoxLayout();
        // The order matters: mostrar_lo_que_pide() disables "Cambio de precio" by its position, 3.
        // An item put before it would move that rule to another type.
        tipo = new QComboBox(caja);
        tipo->addItem(QStringLiteral("2x1"), QStringLiteral("2X1"));
        tipo->addItem(QStringLiteral("3x2"), QStringLiteral("3X2"));
        tipo->addItem(QStringLiteral("Porcentaje"), QStringLiteral("PORCENTAJE_PRODUCTO"));
        tipo->addItem(QStringLiteral("Cambio de precio"), QStringLiteral("PRECIO_ESPECIAL"));
        porcentaje = new QComboBox(caja);
        for (int p : Database::PORCENTAJES_DESCUENTO)
            porcentaje->addItem(QStringLiteral("%1%").arg(p), p);
        duracion = new QComboBox(caja);
        // An invalid QVariant marks "no expiry". crear() tests it with isValid(), so it is not
        // mistaken for a duration of 0 days.
        duracion->addItem(SIN_VENCIMIENTO, QVariant());
        for (int d : Database::DURACIONES_PROMOCION_DIAS)
            duracion->addItem(QStringLiteral("%1 días").arg(d), d);
        fila_tipo->addWidget(tipo);
        fila_tipo->addWidget(porcentaje);
        fila_tipo->addWidget(duracion);
        fila_tipo->addStretch();
        c->addLayout(fila_tipo);

        auto *fila_dias = new QHBoxLayout();
        fila_dias->addWidget(
            texto_con_rol(QStringLiteral("Días:"), QStringLiteral("etiqueta"), caja, false));
        // The label keeps only three letters of the name, so the day travels in a property.
        // crear() reads it back as a number, which makes the position in DIAS_SEMANA the day
        // number that is saved.
        for (int d = 0; d < DIAS_SEMANA.size(); ++d) {
            auto *casilla = new QCheckBox(DIAS_SEMANA[d].left(3), caja);
            casilla->setProperty("dia", d);
            dias.append(casilla);
            fila_dias->addWidget(casilla);
        }
        fila_dias->addWidget(texto_con_rol(QStringLiteral("(ninguno = todos)"),
                                           QStringLiteral("ayuda"), caja, false));
        fila_dias->addStretch();
        c->addLayout(fila_dias);
        auto *crear_b = boton_kit(caja, QStringLiteral("Crear promoción"), QString(EXITO));
        auto *fila_crear = new QHBoxLayout();
        fila_crear->addWidget(crear_b);
        fila_crear->addStretch();
        c->addLayout(fila_crear);
        cuerpo->addWidget(caja);

        // Connected once the combos have their items: adding the first item already changes the
        // current index and would call the slot before the other controls exist. The direct call
        // at the end of this block sets the first state instead.
        connect(alcance, &QComboBox::currentIndexChanged, this,
                &TabPromociones::mostrar_lo_que_pide);
        connect(tipo, &QComboBox::currentIndexChanged, this, &TabPromociones::mostrar_lo_que_pide);
        connect(busqueda, &QLineEdit::textChanged, this, &TabPromociones::buscar_productos);
        connect(crear_b, &QPushButton::clicked, this,
                a_salvo(this, QStringLiteral("No se pudo crear"), [this] { crear(); }));
        llenar_categorias();
        mostrar_lo_que_pide();
    }

    modelo = new ModeloTabla(
        {Columna{
             .etiqueta = QStringLiteral("Tipo"),
             .dibujar = [](const Fila &f) -> QVariant { return texto_de_tipo(f); },
             .ancho = 200,
             .ordenar = [](const Fila &f) -> QVariant { return f.texto(QStringLiteral("tipo")); },
             .centrada = true,
             // The longest percentage.
             .muestra = QStringLiteral("100% de descuento")},
         Columna{.etiqueta = QStringLiteral("Aplica a"),
                 .dibujar = [](const Fila &f) -> QVariant { return texto_de_alcance(f); },
                 .ancho = 520},
         Columna{.etiqueta = QStringLiteral("Días"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return con_mayuscula(
                         Database::texto_de_dias(f.texto(QStringLiteral("dias_semana"))));
                 },
                 .ancho = 240},
         Columna{.etiqueta = QStringLiteral("Vence"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     // An empty end date means the promotion does not expire, and it gets the same
                     // words as the first choice of the duration combo.
                     const QString v = f.texto(QStringLiteral("fecha_fin"));
                     return v.isEmpty() ? SIN_VENCIMIENTO : v;
                 },
                 .ancho = 180,
                 .centrada = true,
                 .muestra = SIN_VENCIMIENTO}},
        {}, {}, {}, this);
    const TablaArmada t = armar_tabla(
        modelo, {},
        [this](const auto &, const auto &) {
            // The button is built further down, and only with the permission, so this callback has
            // to test it before use.
            if (boton_quitar)
                boton_quitar->setEnabled(promo_elegida().has_value());
        },
        true, this);
    tabla = t.tabla;
    proxy_ = t.proxy;
    cuerpo->addWidget(tabla, 1);

    auto *fila_pie = new QHBoxLayout();
    pie = texto_con_rol(QString(), QStringLiteral("etiqueta"), this, false);
    fila_pie->addWidget(pie);
    fila_pie->addStretch();
    if (puede_gestionar) {
        boton_quitar = boton_kit(this, QStringLiteral("Quitar promoción"), QString(PELIGRO));
        boton_quitar->setEnabled(false);
        connect(boton_quitar, &QPushButton::clicked, this,
                a_salvo(this, QStringLiteral("No se pudo quitar"), [this] { quitar(); }));
        fila_pie->addWidget(boton_quitar);
    }
    cuerpo->addLayout(fila_pie);
    // Comes last because it writes to the table, the foot and the remove button, which have to
    // exist by now.
    refrescar();
}

QString TabPromociones::tipo_elegido() const
{
    if (alcance->currentData().toString() == QLatin1String("TODOS"))
        return PORCENTAJE;
    const QString t = tipo->currentData().toString();
    return es_porcentaje(t) ? PORCENTAJE : t;
}

// Shows only what the chosen scope and type need. The hidden controls keep their last values, so
// crear() must decide by scope and type which of them to read.
void TabPromociones::mostrar_lo_que_pide()
{
    const QString a = alcance->currentData().toString();
    for (const Alcance &x : ALCANCES)
        if (a == QLatin1String(x.clave))
            ayuda->setText(QString::fromUtf8(x.ayuda));
    const bool es_producto = a == QLatin1String("PRODUCTO");
    busqueda->setVisible(es_producto);
    producto->setVisible(es_producto);
    categoria->setVisible(a == QLatin1String("CATEGORIA"));
    tipo->setVisible(a != QLatin1String("TODOS"));
    if (auto *m = qobject_cast<QStandardItemModel *>(tipo->model())) {
        // A change of price needs one product, so the item is disabled in the other scopes.
        // Disabling does not deselect it, so if it was current the combo goes back to 2x1. That
        // change calls this slot again, and the second pass finds index 0 and goes no further.
        m->item(3)->setEnabled(es_producto);
        if (!es_producto && tipo->currentIndex() == 3)
            tipo->setCurrentIndex(0);
    }
    // Comes after the block above because the type may just have been changed there, and the
    // percentage combo has to follow the final one.
    porcentaje->setVisible(tipo_elegido() == PORCENTAJE);
}

void TabPromociones::buscar_productos()
{
    const QString texto = busqueda->text().trimmed();
    // Emptied before the search, so a product found with the previous text cannot be used with the
    // new one, even if the read fails.
    producto->clear();
    if (texto.isEmpty())
        return;
    Filas filas;
    const auto falla =
        falla_al_leer(QStringLiteral("la búsqueda"), [&] { filas = db.buscar_productos(texto); });
    // Unread, the box says so where the products would be.
    producto->setPlaceholderText(falla ? QStringLiteral("No se pudo leer") : QString());
    producto->setToolTip(falla.value_or(QString()));
    // At most 15 matches are offered, so of 20 the last 5 need a more exact search. The id goes
    // along as the item's data, and that is what crear() uses, so two products with the same name
    // stay apart.
    for (qsizetype i = 0; i < filas.size() && i < 15; ++i)
        producto->addItem(filas[i].texto(QStringLiteral("nombre")), filas[i][QStringLiteral("id")]);
    // The first match is chosen at once, so a search with the right product on top needs no
    // further click.
    if (producto->count())
        producto->setCurrentIndex(0);
}

// Runs again after each change, so it remembers the chosen category by its text before clear()
// loses it. If that category is no longer in the list, findText() gives -1 and the choice is not
// restored.
void TabPromociones::llenar_categorias()
{
    const QString antes = categoria->currentText();
    categoria->clear();
    QStringList categorias;
    const auto falla = falla_al_leer(QStringLiteral("la lista de categorías"), [&] {
        categorias = catalogo_comun::categorias_disponibles(db);
    });
    categoria->setPlaceholderText(falla ? QStringLiteral("No se pudo leer") : QString());
    categoria->setToolTip(falla.value_or(QString()));
    for (const QString &c : std::as_const(categorias))
        categoria->addItem(c, c);
    const int i = categoria->findText(antes);
    if (i >= 0)
        categoria->setCurrentIndex(i);
}

// Empty when nothing is selected. The selected row is a position in the sorted view, so it is
// mapped back before the model is asked for it.
std::optional<Fila> TabPromociones::promo_elegida() const
{
    const QModelIndexList sel = tabla->selectionModel()->selectedRows();
    if (sel.isEmpty())
        return std::nullopt;
    return modelo->fila(proxy_->mapToSource(sel.first()).row());
}

// Both reads share one guarded block, so a failure in either is told in the table and in the foot
// instead of passing for a list without promotions.
void TabPromociones::refrescar()
{
    Filas filas;
    qsizetype hoy = 0;
    const auto falla = falla_al_leer(QStringLiteral("la lista de promociones"), [&] {
        filas = db.listar_promociones();
        // With no promotions at all none can run today, so the count stays 0 and the second read
        // is saved.
        if (!filas.isEmpty())
            hoy = db.promociones_activas_hoy().size();
    });
    modelo->poner(filas);
    poner_lectura_en_tabla(tabla, falla);
    poner_lectura(pie, falla,
                  QStringLiteral("%1 promoción(es) · %2 corren hoy").arg(filas.size()).arg(hoy));
    // The new rows may have taken the selection away, so the state of the button is worked out
    // again.
    if (boton_quitar)
        boton_quitar->setEnabled(promo_elegida().has_value());
}

// The screen updates itself before it calls the owner, so the callback finds it up to date. The
// categories are read again only with the permission, because without it their combo does not
// exist.
void TabPromociones::tras_cambio()
{
    refrescar();
    if (puede_gestionar)
        llenar_categorias();
    if (on_cambio)
        on_cambio();
}

// Gathers the choices, asks for the price if one is needed, writes the promotion and then tells on
// which days it runs. Every return before the write leaves the list of promotions as it was.
void TabPromociones::crear()
{
    const QString a = alcance->currentData().toString();
    QList<int> marcados;
    for (QCheckBox *c : std::as_const(dias))
        if (c->isChecked())
            marcados << c->property("dia").toInt();
    std::optional<int> dias_duracion;
    if (duracion->currentData().isValid())
        dias_duracion = duracion->currentData().toInt();
    const QString t = tipo_elegido();
    // Only a percentage sends a figure. The combo keeps its last choice while hidden, so reading
    // it for a 2x1 would send a discount nobody asked for.
    std::optional<double> pct;
    if (t == PORCENTAJE)
        pct = porcentaje->currentData().toDouble();
    // No day ticked becomes "no restriction" and not an empty list, as the label beside the boxes
    // says. Boxes 0 and 2 ticked give {0, 2}.
    const std::optional<QList<int>> dias_semana =
        marcados.isEmpty() ? std::nullopt : std::optional<QList<int>>(marcados);
    // Declared outside the try because the message after it needs the id to read back the saved
    // days.
    qint64 id = 0;
    try {
        if (a == QLatin1String("PRODUCTO")) {
            // With no match in the combo there is no current item, and its data is an invalid
            // QVariant.
            if (!producto->currentData().isValid()) {
                showinfo(QStringLiteral("Aviso"),
                         QStringLiteral("Busca y elige un producto primero."), this);
                return;
            }
            const qint64 producto_id = producto->currentData().toLongLong();
            QVariant precio;
            if (t == QLatin1String("PRECIO_ESPECIAL")) {
                // The combo holds only the name and the id, so the prices are read now. The
                // product may also have gone since the search.
                const auto p = db.obtener_producto(producto_id);
                if (!p) {
                    showerror(QStringLiteral("No se encontró"),
                              QStringLiteral("Ese producto ya no está."), this);
                    return;
                }
                DialogoCambioDePrecio d(this, p->texto(QStringLiteral("nombre")),
                                        p->numero(QStringLiteral("precio_venta")),
                                        p->numero(QStringLiteral("precio_costo")));
                // Cancelling the price ends the whole creation without a message, as nothing has
                // been written yet.
                if (d.exec() != QDialog::Accepted || !d.resultado)
                    return;
                precio = *d.resultado;
            }
            // The short percentage name goes back to the stored one for products. `precio` is
            // still an invalid QVariant here unless the type is a change of price.
            id = db.agregar_promocion_producto(
                producto_id, t == PORCENTAJE ? QStringLiteral("PORCENTAJE_PRODUCTO") : t, pct,
                dias_duracion, empleado_getter(), dias_semana, precio);
        } else {
            if (a == QLatin1String("CATEGORIA") && categoria->currentText().isEmpty()) {
                showinfo(QStringLiteral("Aviso"), QStringLiteral("Elige una categoría."), this);
                return;
            }
            id = db.agregar_promocion_dia(
                pct, std::nullopt, a,
                a == QLatin1String("CATEGORIA") ? categoria->currentText() : QString(),
                empleado_getter(), dias_semana, std::nullopt, dias_duracion,
                t == PORCENTAJE ? QStringLiteral("PORCENTAJE_DIA") : t);
        }
    } catch (const ErrorValidacion &e) {
        // A refusal by validation already has a sentence for the user, so it is shown alone; the
        // handler below adds an introduction to other errors.
        showerror(QStringLiteral("No se pudo crear"), e.mensaje(), this);
        return;
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo crear"),
                  QStringLiteral("No se pudo crear: %1").arg(texto_del_error(e)), this);
        return;
    }
    // The days told to the user are the ones stored, read back by id, and not the boxes that were
    // ticked.
    QString guardados;
    // Saved but unread, its days are not told as "every day": the box says what failed.
    const auto falla = falla_al_leer(QStringLiteral("los días de la promoción"),
                                     [&] { guardados = db.dias_de_promocion(id); });
    showinfo(QStringLiteral("Promoción agregada"),
             falla
                 ? QStringLiteral("La promoción quedó guardada.\n\n%1").arg(*falla)
                 : QStringLiteral("La promoción corre %1.").arg(Database::texto_de_dias(guardados)),
             this);
    // Runs even if the days could not be read back, because by then the promotion exists and the
    // list has to show it.
    tras_cambio();
}

// The row is taken once, before the question, so the promotion described in it is the one removed.
// The question uses the same two texts as the table.
void TabPromociones::quitar()
{
    const auto p = promo_elegida();
    if (!p)
        return;
    if (!askyesno(QStringLiteral("Confirmar"),
                  QStringLiteral("¿Quitar esta promoción?\n\n%1 — %2\n\nLas ventas que ya se "
                                 "cobraron con ella no cambian.")
                      .arg(texto_de_tipo(*p), texto_de_alcance(*p)),
                  this))
        return;
    try {
        db.eliminar_promocion(p->entero(QStringLiteral("id")), empleado_getter());
    } catch (const ErrorValidacion &e) {
        showerror(QStringLiteral("No se pudo quitar"), e.mensaje(), this);
        return;
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo quitar"),
                  QStringLiteral("No se pudo quitar: %1").arg(texto_del_error(e)), this);
        return;
    }
    // Cleared before the list is read again, so that no other promotion is left selected in the
    // place of the removed one.
    tabla->selectionModel()->clearSelection();
    tras_cambio();
}

// ---- Price change ----------------------------------------------------------------------------

DialogoCambioDePrecio::DialogoCambioDePrecio(QWidget *padre, const QString &nombre,
                                             double precio_actual, std::optional<double> costo)
    : DialogoConMarco(padre), actual_(precio_actual), costo_(costo)
{
    // This dialog writes nothing: when accepted it leaves the price in `resultado`, and crear()
    // sends it with the rest of the promotion.
    QVBoxLayout *cuerpo =
        armar_marco(QStringLiteral("🏷️"), QStringLiteral("Cambio de precio"), 460);
    cuerpo->setContentsMargins(24, 18, 24, 20);
    auto *n = texto_con_rol(nombre, QStringLiteral("etiqueta"), this);
    n->setStyleSheet(QStringLiteral("font-size: %1pt; font-weight: bold;").arg(PT_MEDIANA));
    cuerpo->addWidget(n);
    auto *columnas = new QHBoxLayout();
    auto *izq = new QVBoxLayout();
    izq->addWidget(
        texto_con_rol(QStringLiteral("Precio de ahora"), QStringLiteral("etiqueta"), this, false));
    auto *ahora =
        texto_con_rol(formato_dinero(precio_actual), QStringLiteral("etiqueta"), this, false);
    ahora->setStyleSheet(QStringLiteral("font-size: %1pt; font-weight: bold;").arg(PT_MEDIANA));
    izq->addWidget(ahora);
    // Without a known cost this line is left out, and avisar() skips its warning about selling
    // below it.
    if (costo_)
        izq->addWidget(texto_con_rol(QStringLiteral("Costo: %1").arg(formato_dinero(*costo_)),
                                     QStringLiteral("ayuda"), this, false));
    auto *der = new QVBoxLayout();
    der->addWidget(texto_con_rol(QStringLiteral("Precio de la promoción *"),
                                 QStringLiteral("etiqueta"), this, false));
    precio = new CampoDinero(QStringLiteral("Precio de la promoción"), this);
    // Starts at the current price and before the signal is connected, so the first notice comes
    // from the direct call to avisar() below.
    precio->poner_valor(precio_actual);
    der->addWidget(precio);
    columnas->addLayout(izq, 1);
    columnas->addLayout(der, 1);
    cuerpo->addLayout(columnas);
    aviso = texto_con_rol(QString(), QStringLiteral("ayuda"), this);
    cuerpo->addWidget(aviso);
    auto *botones = new QHBoxLayout();
    botones->addStretch();
    auto *usar_b = boton_de_dialogo(QStringLiteral("Usar este precio"), QString(EXITO),
                                    QStringLiteral("white"), 36, this);
    auto *cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                      QString(TEXTO_BOTON_NEUTRO), 36, this);
    botones->addWidget(usar_b);
    botones->addWidget(cancelar);
    cuerpo->addLayout(botones);
    connect(precio, &QLineEdit::textChanged, this, &DialogoCambioDePrecio::avisar);
    connect(usar_b, &QPushButton::clicked, this, &DialogoCambioDePrecio::usar);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    avisar();
    precio->setFocus();
    // With the text selected, the first key typed replaces the current price.
    precio->selectAll();
}

// Tells the effect of the typed price but blocks nothing. The order of the tests decides which
// notice wins. With a current price of 100 and a cost of 60, a price of 50 warns of losing 10 on
// each one, 120 says it is dearer, 100 says nothing changes and 80 says it drops 20. If the
// current price is already under the cost, the cost warning still comes first.
void DialogoCambioDePrecio::avisar()
{
    const std::optional<double> escrito = precio->valor();
    if (!escrito) {
        aviso->clear(); // refused with its sentence when it is used
        return;
    }
    // Rounded in the same way as in usar(), so the notice speaks of the price that would be handed
    // over: 79.999 counts as 80.00.
    const double nuevo = redondear2(*escrito);
    if (costo_ && nuevo > 0 && nuevo < *costo_)
        aviso->setText(QStringLiteral("⚠ Queda por DEBAJO del costo (%1): cada uno que vendas "
                                      "pierde %2.")
                           .arg(formato_dinero(*costo_), formato_dinero(*costo_ - nuevo)));
    else if (nuevo > actual_)
        aviso->setText(QStringLiteral("⚠ Es MÁS CARO que el precio de ahora. Se va a cobrar así "
                                      "mientras corra la promoción."));
    else if (nuevo == redondear2(actual_))
        aviso->setText(QStringLiteral("Es el mismo precio de ahora: no cambiaría nada."));
    else
        aviso->setText(QStringLiteral("Baja %1 por pieza.").arg(formato_dinero(actual_ - nuevo)));
}

void DialogoCambioDePrecio::usar()
{
    // The field tells the user what is wrong with an unreadable amount, so this only has to stay
    // open.
    const std::optional<double> nuevo = leer_o_avisar(*precio, this);
    if (!nuevo)
        return;
    if (*nuevo <= 0) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Escribe el precio nuevo."), this);
        return;
    }
    // Set before accept(), because crear() reads it as soon as exec() returns and treats an empty
    // one as cancelled.
    resultado = redondear2(*nuevo);
    accept();
}
