/*
 * Checks the appearance dialog from its factory values to a saved choice that survives a restart.
 * The lists show labels but store keys, so the tests compare both, along with the database and the
 * resulting style sheet. Colours and font are also kept as process-wide state, which the restart
 * test has to clear by hand before loading them again.
 */
#include "qt_ui/comun/guion_de_modales.h"
#include "qt_ui/comun/tienda_ui.h"

#include "qt_ui/shell/dialogo_apariencia_qt.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

std::string s(const QString &t)
{
    return t.toStdString();
}

// Selects by stored key, not by visible label. A key that is not in the list fails the test but
// ends only this helper, with the selection unchanged.
void elegir(QComboBox *lista, const QString &clave)
{
    const int i = lista->findData(clave);
    ASSERT_GE(i, 0) << s(clave);
    lista->setCurrentIndex(i);
}

} // namespace

TEST_F(ConTiendaUi, AparienciaDeFabrica)
{
    DialogoApariencia d(nullptr, *db);
    EXPECT_EQ(s(d.windowTitle()), "Apariencia");
    EXPECT_EQ(s(d.encabezado->currentText()), "Gris azulado");
    EXPECT_EQ(s(d.zebra->currentText()), "Gris claro");
    EXPECT_EQ(s(d.fuente->currentText()), "Segoe UI (predeterminada)");
    EXPECT_EQ(s(d.muestra_caja->text()), "  #ffb74d");
    EXPECT_EQ(d.encabezado->count(), 8);
    EXPECT_EQ(d.zebra->count(), 7);
    EXPECT_EQ(d.fuente->count(), 10);
    // The choices come back as the keys that would be stored, "gris" and not "Gris azulado".
    const QMap<QString, QString> e = d.elecciones();
    EXPECT_EQ(e.value("color_encabezado_tabla"), "gris");
    EXPECT_EQ(e.value("estilo_zebra_tabla"), "gris");
    EXPECT_EQ(e.value("fuente_sistema"), "segoe");
    EXPECT_EQ(e.value("color_ventas_fondo"), "#ffb74d");
}

TEST_F(ConTiendaUi, AparienciaGuardadaYClavesQueYaNoExisten)
{
    db->set_config("color_encabezado_tabla", "turquesa"); // no longer offered
    db->set_config("estilo_zebra_tabla", "amarillo");
    db->set_config("fuente_sistema", "arial");
    db->set_config("color_ventas_fondo", "#00aa00");
    DialogoApariencia d(nullptr, *db);
    // A stored key that is no longer offered falls back to the first item. That is only what the
    // dialog shows: the old key stays in the database until the user saves.
    EXPECT_EQ(d.encabezado->currentIndex(), 0);
    EXPECT_EQ(s(d.zebra->currentText()), "Amarillo pálido");
    EXPECT_EQ(s(d.fuente->currentText()), "Arial");
    EXPECT_EQ(s(d.muestra_caja->text()), "  #00aa00");

    // Back to the factory and cancelled: nothing stored changes.
    d.boton_restaurar->click();
    EXPECT_EQ(s(d.zebra->currentText()), "Gris claro");
    EXPECT_EQ(s(d.muestra_caja->text()), "  #ffb74d");
    d.boton_cancelar->click();
    EXPECT_FALSE(d.guardado);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(s(db->get_config("estilo_zebra_tabla")), "amarillo");
    EXPECT_EQ(s(db->get_config("color_ventas_fondo")), "#00aa00");
    EXPECT_EQ(s(db->get_config("color_encabezado_tabla")), "turquesa");
}

TEST_F(ConTiendaUi, GuardarAplicaAlMomentoYSobreviveAUnReinicio)
{
    // A system colour set by the test, so that the header check below follows a chosen colour.
    aplicar_color("#6a1b9a");
    DialogoApariencia d(nullptr, *db);
    elegir(d.encabezado, "azul");
    elegir(d.zebra, "plano");
    elegir(d.fuente, "verdana");
    {
        // Cancelling the colour picker must keep the previous colour, not take an empty one.
        GuionDeModales cancelado({GuionDeModales::cancelar()});
        d.boton_color->click();
        EXPECT_EQ(s(cancelado.vistos().first().titulo), "Color de la Caja");
        EXPECT_EQ(s(d.muestra_caja->text()), "  #ffb74d");
    }
    GuionDeModales color({GuionDeModales::color(QColor("#123456"))});
    d.boton_color->click();
    EXPECT_EQ(s(d.muestra_caja->text()), "  #123456");

    d.boton_guardar->click();
    EXPECT_TRUE(d.guardado);
    EXPECT_EQ(d.result(), QDialog::Accepted);

    // Run once after saving and once after the restart, so both states meet the same expectations.
    auto revisar = [&](const char *cuando) {
        SCOPED_TRACE(cuando);
        // "Azul institucional" is the system colour with white text.
        EXPECT_EQ(s(ENCABEZADO_TABLA()), s(PRIMARIO()));
        EXPECT_EQ(s(TEXTO_ENCABEZADO_TABLA()), "white");
        EXPECT_EQ(s(ZEBRA()), "#ffffff");
        EXPECT_EQ(s(FAMILIA()), "Verdana");
        const QString h = hoja();
        EXPECT_NE(h.indexOf("alternate-background-color: #ffffff"), -1);
        EXPECT_NE(h.indexOf("QHeaderView::section { background: " + PRIMARIO() + "; color: white"),
                  -1);
        EXPECT_EQ(s(color_de_la_caja(*db)), "#123456");
    };
    revisar("al guardar");
    EXPECT_EQ(s(db->get_config("color_encabezado_tabla")), "azul");
    EXPECT_EQ(s(db->get_config("estilo_zebra_tabla")), "plano");
    EXPECT_EQ(s(db->get_config("fuente_sistema")), "verdana");
    EXPECT_EQ(s(db->get_config("color_ventas_fondo")), "#123456");

    // A restart: a fresh process state and a new connection to the file, then the start-up load.
    aplicar_color(QString());
    // Together with the colour reset above, this clears what saving left in memory; without it the
    // second check could pass without reading the file.
    aplicar_apariencia();
    // The old connection is closed before the same file is opened again, as in a real restart.
    db.reset();
    db = std::make_unique<Database>(ruta);
    cargar_apariencia(*db);
    revisar("tras reiniciar");
}
