/*
 * Shows the packages, and for the selected one the articles it takes, then hands the choice back
 * through resultado. Typing in the search reruns cargar, which refills the package table and
 * selects its first row; each selection change runs pintar_articulos, which refills the lower
 * table. Both read through elegido, so the screen and the returned package come from the same row.
 * The two free functions judge an article row and word its stock, and nothing here writes to the
 * database.
 */
#include "qt_ui/catalogo/elegir_paquete_qt.h"

#include "caja/caja_comun.h"
#include "database/database.h"
#include "nucleo/numeros.h"
#include "nucleo/paleta.h"
#include "nucleo/unidades.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/lectura_fallida_qt.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// Checks in order of weight: an article no longer on sale fails whatever its stock, and one whose
// stock is not counted passes whatever its number. Only then is the stock compared with the
// quantity the package takes.
bool alcanza_articulo(const Fila &a)
{
    if (a.entero(QStringLiteral("vigente")) == 0)
        return false;
    if (a.entero(QStringLiteral("controla_stock"), 1) == 0)
        return true;
    // Stock is a floating-point number, so decreases by weight can leave 0.2999999 where 0.3 is
    // meant. The tolerance lets a package that takes 0.3 still pass.
    return a.numero(QStringLiteral("stock")) + caja_comun::TOLERANCIA_STOCK >=
           a.numero(QStringLiteral("cantidad"));
}

// Follows the same order of cases as alcanza_articulo, so text and verdict agree. Change one and
// the other must follow: the table takes its warning colour from that function and its words from
// this one.
QString texto_hay(const Fila &a)
{
    if (a.entero(QStringLiteral("vigente")) == 0)
        return QStringLiteral("ya no se vende");
    if (a.entero(QStringLiteral("controla_stock"), 1) == 0)
        return QStringLiteral("—");
    const QString stock = unidades::formatear(a.numero(QStringLiteral("stock")),
                                              a.texto(QStringLiteral("unidad_venta")));
    // With a stock of 2 and a package that takes 3, the cell shows the formatted 2 followed by the
    // warning; with a stock of 3 it shows the amount alone.
    return alcanza_articulo(a) ? stock : QStringLiteral("%1 ⚠ no alcanza").arg(stock);
}

DialogoElegirPaquete::DialogoElegirPaquete(QWidget *padre, Database &db)
    : DialogoConMarco(padre), db_(db)
{
    QVBoxLayout *cuerpo =
        armar_marco(QStringLiteral("📚"), QStringLiteral("Vender un paquete"), 720);
    cuerpo->setContentsMargins(24, 18, 24, 20);
    cuerpo->setSpacing(8);
    busqueda = new QLineEdit(this);
    busqueda->setPlaceholderText(QStringLiteral("Buscar paquete por nombre o código"));
    cuerpo->addWidget(busqueda);

    // Columns with an ordenar function sort by that value and not by what is drawn: the name in
    // lower case, so capitals don't split the list, and the price as a number, so 90 comes before
    // 1000 whatever its format.
    modelo_paquetes =
        new ModeloTabla({Columna{.etiqueta = QStringLiteral("Paquete"),
                                 .dibujar = [](const Fila &f) -> QVariant {
                                     return f.texto(QStringLiteral("nombre"));
                                 },
                                 .ancho = 340,
                                 .ordenar = [](const Fila &f) -> QVariant {
                                     return f.texto(QStringLiteral("nombre")).toLower();
                                 }},
                         Columna{.etiqueta = QStringLiteral("Artículos"),
                                 .dibujar = [](const Fila &f) -> QVariant {
                                     return f.entero(QStringLiteral("articulos"));
                                 },
                                 .ancho = 100,
                                 .centrada = true},
                         Columna{.etiqueta = QStringLiteral("Precio"),
                                 .dibujar = [](const Fila &f) -> QVariant {
                                     return formato_dinero(f.numero(QStringLiteral("precio")));
                                 },
                                 .ancho = 130,
                                 .ordenar = [](const Fila &f) -> QVariant {
                                     return f.numero(QStringLiteral("precio"));
                                 },
                                 .centrada = true}},
                        {}, {}, {}, this);
    // The first callback lets the table itself confirm the choice, as the add button does. The
    // second repaints the articles whenever the selection moves, including when cargar selects a
    // row from code.
    const TablaArmada tp = armar_tabla(
        modelo_paquetes, [this] { confirmar(); },
        [this](const QItemSelection &, const QItemSelection &) { pintar_articulos(); }, true, this);
    tabla_paquetes = tp.tabla;
    proxy_paquetes = tp.proxy;
    tabla_paquetes->setMinimumHeight(150);
    cuerpo->addWidget(tabla_paquetes, 1);

    cuerpo->addWidget(
        texto_con_rol(QStringLiteral("Lo que lleva"), QStringLiteral("etiqueta"), this, false));
    modelo_articulos = new ModeloTabla(
        {Columna{.etiqueta = QStringLiteral("Producto"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return caja_comun::nombre_de(f.a_registro());
                 },
                 .ancho = 360},
         Columna{.etiqueta = QStringLiteral("Lleva"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return unidades::formatear(f.numero(QStringLiteral("cantidad")),
                                                f.texto(QStringLiteral("unidad_venta")));
                 },
                 .ancho = 90,
                 .centrada = true},
         Columna{.etiqueta = QStringLiteral("Hay"),
                 .dibujar = [](const Fila &f) -> QVariant { return texto_hay(f); },
                 .ancho = 150,
                 .centrada = true,
                 .color = [](const Fila &f) -> QString {
                     // An empty string means no colour of its own; the danger colour marks exactly
                     // the articles that fail alcanza_articulo, including those no longer sold.
                     return alcanza_articulo(f) ? QString() : QString(PELIGRO);
                 }}},
        {}, {}, {}, this);
    tabla_articulos = armar_tabla(modelo_articulos, {}, {}, true, this).tabla;
    tabla_articulos->setMinimumHeight(150);
    cuerpo->addWidget(tabla_articulos, 1);

    auto *pie = new QHBoxLayout();
    pie->addStretch();
    boton_agregar = boton_de_dialogo(QStringLiteral("Agregar a la venta"), QString(EXITO),
                                     QStringLiteral("white"), 34, this);
    boton_cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                      QString(TEXTO_BOTON_NEUTRO), 34, this);
    pie->addWidget(boton_agregar);
    pie->addWidget(boton_cancelar);
    cuerpo->addLayout(pie);

    connect(busqueda, &QLineEdit::textChanged, this, [this] { cargar(); });
    connect(boton_agregar, &QPushButton::clicked, this, &DialogoElegirPaquete::confirmar);
    // Enter in the search adds the package chosen.
    boton_agregar->setDefault(true);
    connect(boton_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Must come after both tables and their models exist, because it fills the packages and then
    // the articles of the first one.
    cargar();
    busqueda->setFocus();
}

// Reads the packages that match the search text and brings both tables up to date with them.
void DialogoElegirPaquete::cargar()
{
    Filas paquetes;
    const auto falla = falla_al_leer(QStringLiteral("la lista de paquetes"),
                                     [&] { paquetes = db_.listar_paquetes(busqueda->text()); });
    // If the read fails, paquetes is still empty, so rows from the previous search don't stay on
    // screen next to the failure notice.
    modelo_paquetes->poner(paquetes);
    poner_lectura_en_tabla(tabla_paquetes, falla);
    if (proxy_paquetes->rowCount() > 0)
        tabla_paquetes->selectRow(0);
    // Called even though selecting a row already repaints: with no packages nothing gets selected,
    // and the articles of the earlier package would otherwise remain.
    pintar_articulos();
}

std::optional<Fila> DialogoElegirPaquete::elegido() const
{
    const QModelIndexList elegidas = tabla_paquetes->selectionModel()->selectedRows();
    if (elegidas.isEmpty())
        return std::nullopt;
    // The view's row numbers follow the current sort, the model's follow the loaded list. Without
    // mapToSource, the top row after sorting by price would return whichever package was loaded
    // first.
    return modelo_paquetes->fila(proxy_paquetes->mapToSource(elegidas.first()).row());
}

void DialogoElegirPaquete::pintar_articulos()
{
    const auto p = elegido();
    Filas articulos;
    // With no package chosen the lambda does nothing and the table is emptied, which is not
    // treated as a failed read.
    const auto falla = falla_al_leer(QStringLiteral("los artículos del paquete"), [&] {
        if (p)
            articulos = db_.articulos_de_paquete(p->entero(QStringLiteral("id")));
    });
    modelo_articulos->poner(articulos);
    poner_lectura_en_tabla(tabla_articulos, falla);
}

// Closes the dialog with the chosen package, or says that one is needed and stays open. Missing
// stock does not stop it; the lower table only warns.
void DialogoElegirPaquete::confirmar()
{
    const auto p = elegido();
    if (!p) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Elige un paquete de la lista."), this);
        return;
    }
    // Set before accept so the caller finds it once the dialog closes. Cancelling never reaches
    // this line, so resultado stays empty.
    resultado = p;
    accept();
}
