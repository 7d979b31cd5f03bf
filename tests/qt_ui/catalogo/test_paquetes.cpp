/*
 * Drives the package table, the form that builds a package and the dialog that picks one, all
 * against the fixture's shop database. Each test stores packages through db or the form, opens a
 * widget on that same database, and reads back cells, label texts and button states. Questions and
 * warnings open inside the call under test, so the GuionDeModales that answers them must exist
 * before that call. The expected amounts rest on the three articles made in SetUp.
 */
#include "qt_ui/caja/tienda_caja.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/catalogo/elegir_paquete_qt.h"
#include "qt_ui/catalogo/paquetes_qt.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

class Paquetes : public ConCaja
{
protected:
    void SetUp() override
    {
        ConCaja::SetUp();
        // Prices 30, 60 and 10 and stocks 10, 1 and 5 feed the totals and shortage marks asserted
        // below; changing one means redoing those sums.
        cuaderno = articulo(QStringLiteral("Cuaderno"), 30.0, 10, QStringLiteral("C-1"));
        colores = articulo(QStringLiteral("Colores"), 60.0, 1);
        regla = articulo(QStringLiteral("Regla"), 10.0, 5);
    }
    // Reads the display text in the model's own row order, which sorting the proxy does not
    // change.
    static QString celda(ModeloTabla *m, int fila, int columna)
    {
        return m->data(m->index(fila, columna)).toString();
    }
    qint64 cuaderno = 0, colores = 0, regla = 0;
};

TEST_F(Paquetes, LaPantallaOrdenaLosSueltosPorMonto)
{
    // The special price of 1,000 leaves the $200.00 saving expected in column 5. This package is
    // added first, so insertion order cannot produce the rows checked below.
    db->agregar_paquete(QStringLiteral("Caro"), {{colores, 20}}, QString(), 1000.0); // 1,200 loose
    db->agregar_paquete(QStringLiteral("Barato"), {{regla, 20}}, QStringLiteral("PK-2"));   // 200 loose
    std::unique_ptr<TabPaquetes> t(PantallaTabla::crear<TabPaquetes>(*db));
    ASSERT_EQ(t->modelo->rowCount(), 2);
    EXPECT_EQ(celda(t->modelo, 0, 0), QStringLiteral("Barato"));
    EXPECT_EQ(celda(t->modelo, 0, 1), QStringLiteral("PK-2"));
    EXPECT_EQ(celda(t->modelo, 0, 5), QStringLiteral("—"));
    EXPECT_EQ(celda(t->modelo, 1, 1), QStringLiteral("—"));
    EXPECT_EQ(celda(t->modelo, 1, 3), QStringLiteral("$1,200.00"));
    EXPECT_EQ(celda(t->modelo, 1, 4), QStringLiteral("$1,000.00"));
    EXPECT_EQ(celda(t->modelo, 1, 5), QStringLiteral("$200.00"));
    // Compared as text, "$1,200.00" would come before "$200.00"; Barato in first place shows that
    // the column sorts by amount.
    t->proxy->sort(3, Qt::AscendingOrder);
    EXPECT_EQ(t->proxy->data(t->proxy->index(0, 0)).toString(), QStringLiteral("Barato"));
    EXPECT_EQ(t->pie->text(), QStringLiteral("2 paquete(s). En la Caja se venden con «📚 Paquete» o "
                                             "pasando su código por el lector."));
    EXPECT_FALSE(t->boton_editar->isEnabled());
}

TEST_F(Paquetes, ElFormularioArmaYGuarda)
{
    FormularioPaquete f(nullptr, *db, [] { return QStringLiteral("beto"); });
    f.nombre->setText(QStringLiteral("Lista 3°"));
    f.busqueda->setText(QStringLiteral("C-1"));
    f.cantidad->poner_valor(2);
    f.agregar_articulo(); // one result and no selection: it is taken
    f.busqueda->setText(QStringLiteral("Colores"));
    f.agregar_articulo();
    EXPECT_EQ(f.articulos.size(), 2);
    // 2 × 30 + 1 × 60 = 120. The second article goes in without touching cantidad, so the quantity
    // must have gone back to 1 after the first; a leftover 2 would give 180.
    EXPECT_EQ(f.resumen->text(), QStringLiteral("Sueltos: $120.00"));
    f.con_especial->setChecked(true);
    // Ticking the box starts the special price at the loose total, where there is neither a saving
    // nor a warning to show.
    EXPECT_DOUBLE_EQ(f.especial->leer(), 120.0);
    EXPECT_EQ(f.resumen->text(), QStringLiteral("Sueltos: $120.00"));
    f.especial->poner_valor(90.0);
    EXPECT_EQ(f.resumen->text(), QStringLiteral("Sueltos: $120.00  ·  Se ahorra $30.00"));
    f.especial->poner_valor(120.01);
    EXPECT_EQ(f.resumen->text(), QStringLiteral("Sueltos: $120.00  ·  ⚠ Cuesta $0.01 MÁS que sueltos"));
    {
        // One cent above the loose total is enough to make guardar ask. Answering no must leave
        // the form unsaved.
        GuionDeModales guion({GuionDeModales::no()});
        f.guardar();
        ASSERT_EQ(guion.vistos().size(), 1);
        EXPECT_EQ(guion.vistos()[0].titulo, QStringLiteral("¿Precio más alto?"));
        EXPECT_FALSE(f.guardado);
    }
    // 90 is below 120, so this save needs no scripted answer.
    f.especial->poner_valor(90.0);
    f.guardar();
    ASSERT_TRUE(f.guardado);
    const Fila p = db->listar_paquetes().first();
    EXPECT_DOUBLE_EQ(p.numero(QStringLiteral("precio")), 90.0);
    EXPECT_EQ(p.entero(QStringLiteral("articulos")), 2);
    comprobar_que_cabe(&f);
    f.close();
    // On the counter's screen the articles' column headers read whole.
    ConPantalla mostrador(MOSTRADOR);
    FormularioPaquete otro(nullptr, *db, [] { return QStringLiteral("beto"); });
    // This check also shows the form, and it has to run first: encabezados_enteros skips views
    // that are not visible and would pass without measuring anything.
    EXPECT_TRUE(cabe_en_pantalla(&otro, MOSTRADOR));
    EXPECT_TRUE(encabezados_enteros(&otro));
}

TEST_F(Paquetes, AlEditarSeDejanFueraLosQueYaNoSeVenden)
{
    const qint64 id = db->agregar_paquete(QStringLiteral("Lista"), {{cuaderno, 1}, {regla, 2}});
    // The stored package still counts two articles after this; only the form drops the deleted one
    // when it loads, and saving then writes the shorter list.
    db->eliminar_variante(regla);
    const Fila p = db->listar_paquetes().first();
    EXPECT_EQ(p.entero(QStringLiteral("articulos")), 2);
    FormularioPaquete f(nullptr, *db, {}, p);
    EXPECT_EQ(f.articulos.size(), 1);
    f.guardar();
    ASSERT_TRUE(f.guardado);
    EXPECT_EQ(db->articulos_de_paquete(id).size(), 1);
}

TEST_F(Paquetes, ElSelectorMarcaLoQueNoAlcanza)
{
    db->agregar_paquete(QStringLiteral("Lista"), {{cuaderno, 2}, {colores, 3}});
    DialogoElegirPaquete d(nullptr, *db);
    // The only package is already chosen when the dialog opens, without a click.
    ASSERT_TRUE(d.elegido());
    ASSERT_EQ(d.modelo_articulos->rowCount(), 2);
    EXPECT_EQ(celda(d.modelo_articulos, 0, 2), QStringLiteral("10 pz"));
    // Three are needed and one is in stock. The mark only warns: confirmar below still returns the
    // package.
    EXPECT_EQ(celda(d.modelo_articulos, 1, 2), QStringLiteral("1 pz ⚠ no alcanza"));
    d.confirmar();
    ASSERT_TRUE(d.resultado);
    EXPECT_EQ(d.resultado->texto(QStringLiteral("nombre")), QStringLiteral("Lista"));

    DialogoElegirPaquete vacio(nullptr, *db);
    // A search with no matches leaves nothing chosen, so confirmar must warn and leave resultado
    // empty.
    vacio.busqueda->setText(QStringLiteral("nada de esto"));
    GuionDeModales guion({GuionDeModales::aceptar()});
    vacio.confirmar();
    ASSERT_EQ(guion.vistos().size(), 1);
    EXPECT_EQ(guion.vistos()[0].texto, QStringLiteral("Elige un paquete de la lista."));
    EXPECT_FALSE(vacio.resultado);
    comprobar_que_cabe(&d);
}

TEST_F(Paquetes, LaPantallaBorraSoloTrasConfirmarYAvisa)
{
    db->agregar_paquete(QStringLiteral("Primaria"), {{cuaderno, 2}}, QStringLiteral("PK-1"), 50.0);
    int avisos = 0;
    std::unique_ptr<TabPaquetes> t(
        PantallaTabla::crear<TabPaquetes>(*db, EmpleadoGetter{}, false, [&avisos] { ++avisos; }));
    ASSERT_EQ(t->modelo->rowCount(), 1);
    EXPECT_FALSE(t->boton_editar->isEnabled());
    EXPECT_FALSE(t->boton_eliminar->isEnabled());
    EXPECT_EQ(t->boton_agregar->text(), QStringLiteral("+ Armar paquete"));
    t->tabla->selectRow(0);
    EXPECT_TRUE(t->boton_editar->isEnabled());
    {
        GuionDeModales guion({GuionDeModales::no()});
        t->eliminar();
        EXPECT_EQ(guion.vistos()[0].texto,
                  QStringLiteral("¿Eliminar el paquete 'Primaria'?\n\nLas ventas que ya se hicieron "
                                 "con él no cambian: guardan sus artículos."));
    }
    // A refusal keeps the row and does not call the callback, which must run once per real
    // deletion.
    EXPECT_EQ(t->modelo->rowCount(), 1);
    EXPECT_EQ(avisos, 0);
    {
        GuionDeModales guion({GuionDeModales::si()});
        // The row is not selected again, so the selection has to survive the refusal above.
        t->eliminar();
    }
    EXPECT_EQ(t->modelo->rowCount(), 0);
    EXPECT_EQ(db->listar_paquetes(QString()).size(), 0);
    EXPECT_EQ(avisos, 1);
    EXPECT_FALSE(t->boton_eliminar->isEnabled());
}
