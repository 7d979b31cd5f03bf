/*
 * Exercises the list screen base class through a small subclass that searches rows held in memory.
 * A screen is built in two steps: the constructor, then preparar(), which calls the virtual hooks
 * for buttons, columns and title and runs a first search; crear does both. From then on each
 * change of the search text calls buscar, whose rows go to the model, through the sorting proxy to
 * the table, and to the footer. The counters and the list of searched texts in the subclass let
 * the tests see how often each hook ran.
 */
#include "comun/comun.h"
#include "qt_ui/comun/filas_de_prueba.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_tabla_qt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// A list screen over rows kept in memory; records every text it was asked to search.
class PantallaDePrueba : public PantallaTabla
{
public:
    PantallaDePrueba(Database &db, Filas todas, bool oscuro = false)
        : PantallaTabla(db, {}, oscuro), todas_(std::move(todas))
    {
    }

    // Texts are kept exactly as received and in order, so repeated or trimmed searches show up.
    QStringList pedidos;
    int preparaciones = 0;
    int dobles = 0;
    QPushButton *nuevo = nullptr;
    // Left public so that a test can swap the rows behind the screen and then call refrescar().
    Filas todas_;

protected:
    QList<Columna> columnas() override
    {
        return {Columna{.etiqueta = "Nombre",
                        .dibujar = [](const Fila &f) { return f["nombre"]; },
                        .ancho = 300},
                Columna{.etiqueta = "Precio",
                        .dibujar = [](const Fila &f) { return f["precio"]; },
                        .ancho = 100,
                        .centrada = true}};
    }
    Filas buscar(const QString &texto) override
    {
        // Recorded before trimming: the screen passes the text as typed, and cleaning it is the
        // job of each search. An empty text is contained in every name, so it returns all the
        // rows.
        pedidos.append(texto);
        Filas r;
        for (const Fila &f : todas_)
            if (f.texto("nombre").contains(texto.trimmed(), Qt::CaseInsensitive))
                r.append(f);
        return r;
    }
    void poner_botones(QHBoxLayout *b) override
    {
        // The table does not exist yet when the buttons are placed.
        EXPECT_EQ(tabla, nullptr);
        nuevo = boton("+ Nuevo", QString(EXITO));
        b->addWidget(nuevo);
    }
    QString texto_pie(const Filas &filas) override
    {
        return QStringLiteral("%1 producto(s). Doble clic para editar.").arg(filas.size());
    }
    QString titulo() const override { return QStringLiteral("📦 Inventario"); }
    QString ayuda_busqueda() const override { return QStringLiteral("(nombre del artículo)"); }
    void al_doble_clic() override { ++dobles; }
    void tras_preparar() override { ++preparaciones; }
};

class ListaDePantalla : public ConBaseDatos
{
protected:
    Filas surtido = productos({{1, "Cuaderno profesional", 45.0, 1.0},
                               {2, "Lápiz amarillo", 6.5, 1.0},
                               {3, "Cuaderno de dibujo", 38.0, 1.0},
                               {4, "Goma", 5.0, 1.0}});
};

QStringList nombres_vistos(PantallaTabla &p)
{
    QStringList n;
    // Goes through the proxy, so the names come in the order the user sees, which differs from the
    // model's once a column is sorted.
    for (int r = 0; r < p.proxy->rowCount(); ++r)
        n.append(p.proxy->index(r, 0).data().toString());
    return n;
}

} // namespace

TEST_F(ListaDePantalla, SeArmaEnDosFasesYUnaSolaVez)
{
    std::unique_ptr<PantallaDePrueba> p(PantallaTabla::crear<PantallaDePrueba>(*db, surtido));
    EXPECT_TRUE(p->preparada());
    EXPECT_EQ(p->preparaciones, 1);
    // A single search with an empty text: building the screen must not query twice.
    EXPECT_EQ(p->pedidos, QStringList({""}));
    // A repeated call does nothing, so neither the widgets nor the hook are duplicated.
    p->preparar();
    EXPECT_EQ(p->preparaciones, 1);
    EXPECT_EQ(p->modelo->rowCount(), 4);
    EXPECT_EQ(p->pie->text(), "4 producto(s). Doble clic para editar.");
    EXPECT_EQ(p->styleSheet(), hoja(false));

    // The screen's parts, top to bottom.
    const auto etiquetas = p->findChildren<QLabel *>();
    QStringList roles;
    // Joins each label's role and text, so one lookup checks that the right sheet style goes with
    // the right words.
    for (QLabel *l : etiquetas)
        roles.append(l->objectName() + ":" + l->text());
    EXPECT_TRUE(roles.contains("encabezado:📦 Inventario"));
    EXPECT_TRUE(roles.contains("etiqueta:Buscar:"));
    EXPECT_TRUE(roles.contains("ayuda:(nombre del artículo)"));
    EXPECT_EQ(p->busqueda->maximumWidth(), 320);
    EXPECT_EQ(p->barra->indexOf(p->nuevo), 4); // caption, field, hint, spacing, buttons
    EXPECT_EQ(p->nuevo->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_GE(p->nuevo->minimumHeight(), 34);
}

TEST_F(ListaDePantalla, LaPantallaOscuraTomaLaHojaOscura)
{
    std::unique_ptr<PantallaDePrueba> p(PantallaTabla::crear<PantallaDePrueba>(*db, surtido, true));
    EXPECT_EQ(p->styleSheet(), hoja(true));
}

TEST_F(ListaDePantalla, CadaTeclaFiltraConElTextoTalComoSeEscribio)
{
    std::unique_ptr<PantallaDePrueba> p(PantallaTabla::crear<PantallaDePrueba>(*db, surtido));
    p->show();
    p->activateWindow();
    EXPECT_EQ(p->focusWidget(), p->busqueda);
    // Four keys give four searches, and the leading space is passed on. The last one still finds
    // both notebooks because buscar trims its text.
    QTest::keyClicks(p->busqueda, " cua");
    EXPECT_EQ(p->pedidos, QStringList({"", " ", " c", " cu", " cua"}));
    EXPECT_EQ(nombres_vistos(*p), QStringList({"Cuaderno profesional", "Cuaderno de dibujo"}));
    EXPECT_EQ(p->pie->text(), "2 producto(s). Doble clic para editar.");
    // Setting the text from code also starts a search, just as typing does.
    p->busqueda->setText("lápiz");
    EXPECT_EQ(nombres_vistos(*p), QStringList({"Lápiz amarillo"}));
    p->busqueda->setText("nada de esto");
    EXPECT_TRUE(nombres_vistos(*p).isEmpty());
    EXPECT_EQ(p->pie->text(), "0 producto(s). Doble clic para editar.");
}

TEST_F(ListaDePantalla, LaFilaElegidaSeConservaPorSuId)
{
    std::unique_ptr<PantallaDePrueba> p(PantallaTabla::crear<PantallaDePrueba>(*db, surtido));
    p->tabla->sortByColumn(1, Qt::AscendingOrder);
    // Prices sort as numbers: 5, 6.5, 38, 45. As text, 38 and 45 would come before 5.
    ASSERT_EQ(nombres_vistos(*p), QStringList({"Goma", "Lápiz amarillo", "Cuaderno de dibujo",
                                               "Cuaderno profesional"}));
    p->tabla->selectRow(2);
    ASSERT_EQ(p->fila_elegida()->entero("id"), 3);

    // The same id comes back in another place of the list.
    p->todas_ = productos({{3, "Cuaderno de dibujo", 38.0, 1.0},
                           {9, "Regla", 12.0, 1.0},
                           {1, "Cuaderno profesional", 45.0, 1.0}});
    // Row 2 was chosen, but the new prices sort as 12, 38, 45, so id 3 is now in row 1. Keeping
    // the position would have selected id 1, and the sort order itself must survive the refresh.
    p->refrescar();
    ASSERT_TRUE(p->fila_elegida().has_value());
    EXPECT_EQ(p->fila_elegida()->entero("id"), 3);
    EXPECT_EQ(p->tabla->currentIndex().row(), 1); // sorted by price: Regla, Cuaderno de dibujo, …

    // Gone: nothing selected and no current row.
    p->busqueda->setText("profesional");
    EXPECT_FALSE(p->fila_elegida().has_value());
    EXPECT_FALSE(p->tabla->currentIndex().isValid());
}

TEST_F(ListaDePantalla, DobleClicLlamaAlGanchoDeLaPantalla)
{
    std::unique_ptr<PantallaDePrueba> p(PantallaTabla::crear<PantallaDePrueba>(*db, surtido));
    p->resize(800, 500);
    p->show();
    // visualRect answers in viewport coordinates, so the mouse events go to the viewport and not
    // to the table. With no sorting yet, row 0 is the first one returned by buscar.
    const QRect celda = p->tabla->visualRect(p->proxy->index(0, 0));
    QTest::mouseClick(p->tabla->viewport(), Qt::LeftButton, {}, celda.center());
    QTest::mouseDClick(p->tabla->viewport(), Qt::LeftButton, {}, celda.center());
    EXPECT_EQ(p->dobles, 1);
    // The hook receives no row, so a screen reads it from fila_elegida(), which must already point
    // to the clicked one.
    EXPECT_EQ(p->fila_elegida()->entero("id"), 1);
}

TEST_F(ListaDePantalla, UnRefrescarAntesDePrepararArmaLaPantalla)
{
    // Built directly, without crear, so the second step is still pending.
    PantallaDePrueba p(*db, surtido);
    EXPECT_FALSE(p.preparada());
    p.refrescar();
    EXPECT_TRUE(p.preparada());
    // The refresh that prepares the screen must not add a search of its own to the one made while
    // preparing.
    EXPECT_EQ(p.pedidos, QStringList({""}));
    EXPECT_EQ(p.modelo->rowCount(), 4);
}
