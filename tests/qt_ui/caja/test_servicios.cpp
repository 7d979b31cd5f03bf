/*
 * Follows a service with prices by volume from the form that saves it to the list that shows it
 * and the chooser that sells it. FormularioServicio writes the service and its ranges to the
 * store, TabServicios puts them into words in its table, and DialogoElegirServicio picks the price
 * for a quantity. The fixture tests share the store of ConCaja, and what one window saves is
 * checked by reading it back or by opening a second form on it. GuionDeModales holds the answers
 * to the boxes, so it must exist before the call that opens them.
 */
#include "qt_ui/caja/servicio_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/caja/servicios_qt.h"
#include "qt_ui/caja/tienda_caja.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

using Servicios = ConCaja;

TEST(TextoDeVolumen, Rangos)
{
    // No ranges gives a dash, never an empty cell. Thousands are separated in the price but not in
    // the quantity: "1000+ a $1,234.50".
    EXPECT_EQ(texto_de_volumen({}), QStringLiteral("—"));
    EXPECT_EQ(texto_de_volumen({{50, 1.0}, {200, 0.7}}), QStringLiteral("50+ a $1.00 · 200+ a $0.70"));
    EXPECT_EQ(texto_de_volumen({{1000, 1234.5}}), QStringLiteral("1000+ a $1,234.50"));
}

TEST_F(Servicios, ElFormularioProponeElSiguienteRango)
{
    FormularioServicio f(nullptr, *db);
    // Set before any range is added, since each new one starts from this price; the quantities
    // proposed here double from 50 to 100 and 200.
    f.costo->poner_valor(1.5);
    const int esperados[] = {50, 100, 200};
    for (int desde : esperados) {
        RenglonDeVolumen *r = f.agregar_rango();
        EXPECT_EQ(r->desde->leer(), desde);
        EXPECT_DOUBLE_EQ(r->precio->leer(), 1.5);
    }
    comprobar_que_cabe(&f);
}

TEST_F(Servicios, RangosDesordenadosSeGuardanEnOrdenYQuitarlosTodosLosBorra)
{
    FormularioServicio f(nullptr, *db);
    f.nombre->setText(QStringLiteral("Copia carta"));
    f.costo->poner_valor(1.5);
    RenglonDeVolumen *a = f.agregar_rango();
    // The larger range is typed first, so the order read back, 50 and then 200, can only come from
    // sorting.
    a->desde->poner_valor(200);
    a->precio->poner_valor(0.7);
    RenglonDeVolumen *b = f.agregar_rango();
    b->desde->poner_valor(50);
    b->precio->poner_valor(1.0);
    f.guardar();
    ASSERT_TRUE(f.guardado);
    const qint64 id = db->listar_servicios().first().entero(QStringLiteral("id"));
    EXPECT_EQ(texto_de_volumen(db->precios_por_volumen(id)),
              QStringLiteral("50+ a $1.00 · 200+ a $0.70"));

    FormularioServicio edicion(nullptr, *db, db->obtener_servicio(id));
    ASSERT_EQ(edicion.renglones.size(), 2);
    EXPECT_EQ(edicion.renglones[0]->desde->leer(), 50);
    edicion.renglones[0]->boton_quitar->click();
    // The same index twice on purpose: the first click takes its row out of renglones at once and
    // the other moves up to 0.
    edicion.renglones[0]->boton_quitar->click();
    EXPECT_TRUE(edicion.renglones.isEmpty());
    // Saving with no rows has to delete the stored ranges, not leave them as they were.
    edicion.guardar();
    EXPECT_TRUE(edicion.guardado);
    EXPECT_TRUE(db->precios_por_volumen(id).isEmpty());
}

TEST_F(Servicios, ErroresDelFormulario)
{
    FormularioServicio f(nullptr, *db);
    {
        // Its own block, so this script is finished before the next one starts. With the name
        // empty the form stops at that first complaint, though the price is missing too.
        GuionDeModales guion({GuionDeModales::aceptar()});
        f.guardar();
        ASSERT_EQ(guion.vistos().size(), 1);
        EXPECT_EQ(guion.vistos()[0].titulo, QStringLiteral("Falta un dato"));
        EXPECT_EQ(guion.vistos()[0].texto, QStringLiteral("El nombre del servicio es obligatorio."));
    }
    f.nombre->setText(QStringLiteral("Engargolado"));
    GuionDeModales guion({GuionDeModales::aceptar()});
    f.guardar(); // a price of zero: the store's sentence
    ASSERT_EQ(guion.vistos().size(), 1);
    EXPECT_EQ(guion.vistos()[0].titulo, QStringLiteral("Error de validación"));
    // A refusal by the store leaves the form unsaved with its text in place, ready to be
    // corrected.
    EXPECT_FALSE(f.guardado);
    EXPECT_EQ(f.nombre->text(), QStringLiteral("Engargolado"));
    EXPECT_TRUE(db->listar_servicios().isEmpty());
}

TEST_F(Servicios, LaPantallaListaYBorra)
{
    db->agregar_servicio(QStringLiteral("Copia"), 1.5, false, QList<RangoDado>{{50, 1.0}});
    db->agregar_servicio(QStringLiteral("Enmicado"), 15.0);
    std::unique_ptr<TabServicios> t(PantallaTabla::crear<TabServicios>(*db));
    ASSERT_EQ(t->modelo->rowCount(), 2);
    EXPECT_EQ(t->modelo->data(t->modelo->index(0, 2)).toString(), QStringLiteral("50+ a $1.00"));
    EXPECT_EQ(t->modelo->data(t->modelo->index(1, 2)).toString(), QStringLiteral("—"));
    EXPECT_EQ(t->pie->text(), QStringLiteral("2 servicio(s). Doble clic para editar."));
    // The buttons follow the selection: off with none, on with a row chosen, and off again once
    // the deletion takes that row away.
    EXPECT_FALSE(t->boton_editar->isEnabled());
    t->tabla->selectRow(1);
    EXPECT_TRUE(t->boton_eliminar->isEnabled());
    GuionDeModales guion({GuionDeModales::si()});
    t->eliminar();
    EXPECT_EQ(guion.vistos()[0].texto, QStringLiteral("¿Eliminar 'Enmicado'?"));
    EXPECT_EQ(t->modelo->rowCount(), 1);
    EXPECT_FALSE(t->boton_eliminar->isEnabled());
}

TEST_F(Servicios, ElSelectorMuestraElPrecioPorVolumen)
{
    {
        DialogoElegirServicio vacio(nullptr, *db);
        // With no services there is no list at all, so code that uses caja_servicio must allow for
        // nullptr.
        EXPECT_EQ(vacio.caja_servicio, nullptr);
        comprobar_que_cabe(&vacio);
    }
    db->agregar_servicio(QStringLiteral("Copia"), 1.5, false, QList<RangoDado>{{50, 1.0}});
    DialogoElegirServicio d(nullptr, *db);
    EXPECT_EQ(d.caja_servicio->itemText(0), QStringLiteral("Copia — $1.50"));
    EXPECT_EQ(d.linea_precio->text(), QStringLiteral("1 × $1.50 = $1.50"));
    // 150 reaches the range from 50 on, so every copy costs 1.00 and the total is 150.00; at the
    // base price of 1.50 it would be 225.00.
    d.campo_cantidad->poner_valor(150);
    EXPECT_EQ(d.linea_precio->text(), QStringLiteral("150 × $1.00 = $150.00  (precio de 50 en adelante)"));
    d.agregar();
    ASSERT_TRUE(d.resultado);
    EXPECT_EQ(d.cantidad, 150);
    comprobar_que_cabe(&d);
}

// A range added once the form is on the screen leaves "+ Agregar rango" whole in view below it,
// so the next one can be added without hunting for the button.
TEST_F(Servicios, ElBotonDeAgregarRangoSeQuedaALaVista)
{
    for (const QSize pantalla : {MOSTRADOR, NETBOOK}) {
        SCOPED_TRACE(pantalla.width());
        // In force before the form is built, so the form is sized for this screen.
        ConPantalla con(pantalla);
        FormularioServicio f(nullptr, *db);
        ASSERT_TRUE(cabe_en_pantalla(&f, pantalla));
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            f.boton_rango->click();
            // Layout and scrolling work through posted events that can post others in turn, so a
            // single pass may stop before the button has reached its final place.
            for (int k = 0; k < 5; ++k)
                QApplication::processEvents();
            // The visible region equals the whole button only when no edge of it is cut off by
            // what contains it.
            EXPECT_EQ(f.boton_rango->visibleRegion().boundingRect(), f.boton_rango->rect());
            EXPECT_TRUE(cabe_en_pantalla(&f, pantalla));
        }
    }
}
