// The ticket settings: what opens selected for stored values, the fixed business lines, the
// preview and what "Guardar" stores.
#include "qt_ui/caja/dialogo_config_ticket_qt.h"

#include "qt_ui/comun/comprobar_que_cabe.h"
#include "qt_ui/caja/ticket_qt.h"
#include "qt_ui/comun/tienda_ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

// Stores the ticket settings as raw text, so a test can also open the dialog on values it does not
// offer or on text that cannot be parsed.
class ConfigTicket : public ConTiendaUi
{
protected:
    void guardar_config(const char *json) { db->set_config("ticket_config", QString::fromUtf8(json)); }
};

TEST_F(ConfigTicket, ValoresGuardadosQueNoEstanEnLaLista)
{
    // Each row gives the stored JSON and what must open selected. A number that is not offered
    // moves to one that is: scale 80 opens as 75, and width 480, which is 96 away from both 384
    // and 576, opens as 384. A font that is not offered, or is absent, opens as Courier New, and
    // unreadable text gives the defaults 20, 576 and 100.
    struct Caso
    {
        const char *json;
        int tamano, papel, escala;
        const char *familia;
    } casos[] = {
        {R"({"fuente_tamano": 21, "ancho_papel_px": 480, "escala_contenido": 80, "fuente_familia": "Papyrus"})",
         20, 384, 75, "Courier New"},
        {R"({"fuente_tamano": 16, "ancho_papel_px": 700, "escala_contenido": 125, "fuente_familia": "Tahoma"})",
         20, 576, 125, "Tahoma"},
        {R"({"fuente_tamano": 29, "ancho_papel_px": 850, "escala_contenido": 150})", 28, 850, 150, "Courier New"},
        {"esto no es JSON", 20, 576, 100, "Courier New"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.json);
        guardar_config(c.json);
        DialogoConfigTicket d(nullptr, *db);
        EXPECT_EQ(d.tamano->currentData().toInt(), c.tamano);
        EXPECT_EQ(d.papel->currentData().toInt(), c.papel);
        EXPECT_EQ(d.escala->currentData().toInt(), c.escala);
        EXPECT_EQ(d.familia->currentText(), QString::fromLatin1(c.familia));
        const Registro r = d.config_actual();
        // The dialog hands back what is selected and not what was stored: a stored scale of 80
        // already comes out as 75.
        EXPECT_EQ(r["escala_contenido"], c.escala);
    }
}

TEST_F(ConfigTicket, LineasFijasAgregarQuitarYGuardar)
{
    // The first entry has a label and a value but no position. When saved it becomes one text,
    // "RFC: ABC123456T1A", placed at "final".
    guardar_config(R"({"campos_extra": [{"etiqueta": "RFC", "valor": "ABC123456T1A"},
                                        {"texto": "Tel. 55 1234", "posicion": "arriba"}], "extra": 1})");
    DialogoConfigTicket d(nullptr, *db, "Papelería Azul");
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Configuración del ticket"));
    ASSERT_EQ(d.tabla->model()->rowCount(), 2);

    d.campo_texto->setText("    ");
    d.campo_texto->setFocus();
    QTest::keyClick(d.campo_texto, Qt::Key_Return);
    EXPECT_EQ(d.tabla->model()->rowCount(), 2); // blanks are not a line

    d.campo_texto->setText("  Síguenos en Facebook  ");
    EXPECT_EQ(d.campo_posicion->currentData().toString(), QStringLiteral("final"));
    QTest::keyClick(d.campo_texto, Qt::Key_Return);
    EXPECT_TRUE(d.campo_texto->text().isEmpty());
    ASSERT_EQ(d.tabla->model()->rowCount(), 3);

    // Sorted by place ("arriba" first): the selected row goes, whatever its stored position.
    d.tabla->sortByColumn(1, Qt::AscendingOrder);
    // This line is second in the stored list but first in the sorted view. Removing by the visible
    // row number without mapping it back would drop the RFC line instead.
    EXPECT_EQ(d.tabla->model()->index(0, 0).data().toString(), QStringLiteral("Tel. 55 1234"));
    d.tabla->selectRow(0);
    // The button is found by its label. If the label changed, nothing would be clicked and the row
    // count below would fail.
    for (QPushButton *b : d.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Quitar"))
            b->click();
    ASSERT_EQ(d.tabla->model()->rowCount(), 2);

    d.negrita->setChecked(true);
    d.boton_guardar->click();
    EXPECT_TRUE(d.guardado);
    const Registro guardada = Registro::parse(db->get_config("ticket_config").toStdString());
    // The whole text is compared, so key order counts too. The unknown key "extra" is gone,
    // settings that were never stored are written with their defaults, and the added line has lost
    // its outer spaces.
    EXPECT_EQ(guardada.dump(),
              R"({"fuente_familia":"Courier New","fuente_tamano":20,"mostrar_logo":true,"negrita":true,)"
              R"("campos_extra":[{"texto":"RFC: ABC123456T1A","posicion":"final"},)"
              R"({"texto":"Síguenos en Facebook","posicion":"final"}],)"
              R"("ancho_papel_px":576,"escala_contenido":100})");
}

TEST_F(ConfigTicket, CancelarNoGuardaYLaVistaPreviaSeRedibuja)
{
    DialogoConfigTicket d(nullptr, *db);
    ASSERT_FALSE(d.vista->pixmap().isNull());
    // The height is kept as a number because the preview picture is replaced when the paper
    // changes.
    const int alto_antes = d.vista->pixmap().height();
    d.papel->setCurrentIndex(0); // 58 mm: the same picture width, a taller ticket
    EXPECT_GT(d.vista->pixmap().height(), alto_antes);
    // The picture's width follows the preview area, so a change of paper can show only in its
    // height.
    EXPECT_EQ(d.vista->pixmap().width(), ticket_qt::ancho_util(d.area));
    d.boton_cancelar->click();
    EXPECT_FALSE(d.guardado);
    // Nothing was stored beforehand, so an empty value proves that neither the redrawn preview nor
    // the cancel wrote anything.
    EXPECT_TRUE(db->get_config("ticket_config").isEmpty());
}

TEST_F(ConfigTicket, CabeEnElMostrador)
{
    DialogoConfigTicket d(nullptr, *db);
    comprobar_que_cabe(&d);
}
