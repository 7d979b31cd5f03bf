// The printer register window: detection through a fake lpstat, the default, removal.
#include "qt_ui/caja/dialogo_impresoras_qt.h"

#include "comun/cups_falso.h"
#include "qt_ui/comun/comprobar_que_cabe.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/comun/tienda_ui.h"

#include <QPushButton>
#include <QTableView>

// Joins the test database with a fake print system whose lpstat answer is set by each test, so the
// results do not depend on the printers of the machine.
class Impresoras : public ConTiendaUi
{
protected:
    // Reduces the register to one text per printer, with a star on the default, as in {"Caja*",
    // "Nueva_1"}. It reads the database and not the table, so it checks what was stored.
    QStringList alias_y_predeterminada()
    {
        QStringList r;
        for (const Fila &f : db->listar_impresoras())
            r << f.texto("alias") + (f.entero("predeterminada") ? "*" : "");
        return r;
    }
    CupsFalso cups;
};

TEST_F(Impresoras, PrimeraDeteccionYSegunda)
{
    cups.guion("lpstat", "printer Termica_80 is idle.\nprinter HP_Oficina is idle.\n");
    DialogoImpresoras d(nullptr, *db);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Impresoras"));
    {
        // The watcher must exist before the click to catch the message. Its own block ends it
        // here, so the second detection starts with an empty record.
        VigilanteDeModales modales;
        d.boton_detectar->click();
        QApplication::processEvents();
        EXPECT_EQ(modales.texto_de("Detección terminada"),
                  QStringLiteral("Se agregaron 2 impresora(s) nueva(s)."));
    }
    // The register was empty, so a default is chosen: Termica_80, the first line of lpstat,
    // although HP_Oficina is listed first.
    EXPECT_EQ(alias_y_predeterminada(), (QStringList{"HP_Oficina", "Termica_80*"}));
    EXPECT_EQ(d.tabla->model()->rowCount(), 2);
    EXPECT_EQ(d.tabla->model()->index(1, 2).data().toString(), QStringLiteral("Sí"));
    VigilanteDeModales modales;
    // lpstat still gives the same answer, and both names are now registered, so nothing is added.
    d.boton_detectar->click();
    QApplication::processEvents();
    EXPECT_EQ(modales.texto_de("Detección terminada"),
              QStringLiteral("No había ninguna impresora nueva que agregar."));
}

TEST_F(Impresoras, RegistroConEntradasNoCambiaLaPredeterminada)
{
    db->agregar_impresora("Caja", "Caja_58", true);
    cups.guion("lpstat", "printer Nueva_1 is idle.\nprinter Nueva_2 is idle.\n");
    DialogoImpresoras d(nullptr, *db);
    VigilanteDeModales modales;
    d.boton_detectar->click();
    QApplication::processEvents();
    EXPECT_EQ(alias_y_predeterminada(), (QStringList{"Caja*", "Nueva_1", "Nueva_2"}));
}

TEST_F(Impresoras, DeteccionSinImpresorasOFallida)
{
    DialogoImpresoras d(nullptr, *db);
    // Exit code 1 with this message counts as having no printers, not as a failed query.
    cups.guion("lpstat", "", "lpstat: No destinations added.\n", 1);
    {
        VigilanteDeModales modales;
        d.boton_detectar->click();
        QApplication::processEvents();
        EXPECT_EQ(modales.titulos(), QStringList{"Sin impresoras"});
    }
    cups.quitar("lpstat");
    // PATH is cut down to the fake folder, from which lpstat was just removed, so that an lpstat
    // installed on the machine cannot be found either. PATH belongs to the whole process and is
    // put back before the results are checked.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", cups.bin.toLocal8Bit());
    VigilanteDeModales modales;
    d.boton_detectar->click();
    QApplication::processEvents();
    qputenv("PATH", path);
    EXPECT_EQ(modales.titulos(), QStringList{"No se pueden detectar"});
    EXPECT_TRUE(modales.texto_de("No se pueden detectar").startsWith("No se pudo consultar el sistema de impresión ("));
    EXPECT_TRUE(db->listar_impresoras().isEmpty());
}

TEST_F(Impresoras, PredeterminadaYEliminar)
{
    db->agregar_impresora("Caja", "Caja_58", true);
    db->agregar_impresora("Oficina", "HP_Oficina", false);
    DialogoImpresoras d(nullptr, *db);
    {
        VigilanteDeModales modales;
        d.boton_predeterminada->click();
        d.boton_eliminar->click();
        QApplication::processEvents();
        // One warning for each button. The exact list also proves that deleting without a
        // selection never reached the confirmation.
        EXPECT_EQ(modales.titulos(), (QStringList{"Aviso", "Aviso"}));
        EXPECT_EQ(modales.texto_de("Aviso"), QStringLiteral("Selecciona una impresora primero."));
    }
    // Sorted by name descending: the selected row is "Oficina", whatever its place.
    d.tabla->sortByColumn(0, Qt::DescendingOrder);
    d.tabla->selectRow(0);
    d.boton_predeterminada->click();
    EXPECT_EQ(alias_y_predeterminada(), (QStringList{"Caja", "Oficina*"}));
    {
        VigilanteDeModales modales;
        // The answer is prepared before the click, because the question opens during it.
        modales.al_abrirse("Confirmar", [](QWidget *w) { VigilanteDeModales::pulsar(w, "No"); });
        d.tabla->selectRow(0);
        d.boton_eliminar->click();
        QApplication::processEvents();
        EXPECT_EQ(modales.texto_de("Confirmar"), QStringLiteral("¿Eliminar la impresora 'Oficina'?"));
        EXPECT_EQ(db->listar_impresoras().size(), 2);
    }
    VigilanteDeModales modales;
    modales.al_abrirse("Confirmar", [](QWidget *w) { VigilanteDeModales::pulsar(w, "Sí"); });
    d.tabla->selectRow(0);
    d.boton_eliminar->click();
    QApplication::processEvents();
    // The deleted printer was the default, and the one that remains gets no star: deleting does
    // not pass the default on.
    EXPECT_EQ(alias_y_predeterminada(), QStringList{"Caja"});
    EXPECT_EQ(d.tabla->model()->rowCount(), 1);
}

TEST_F(Impresoras, CabeEnElMostrador)
{
    DialogoImpresoras d(nullptr, *db);
    comprobar_que_cabe(&d);
}
