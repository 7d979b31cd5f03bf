/*
 * Checks how saved appearance settings become the process-wide colours, font and style sheets, and
 * how real widgets then paint them. One group of tests has a database: it saves settings, loads
 * them with cargar_apariencia and reads the outcome through functions such as PRIMARIO() or
 * through the sheet built by hoja(). The other group shows controls, grabs them as images and
 * counts pixels close to an expected colour. All of them share one global appearance, so a sheet
 * has to be built after the settings it should reflect are applied, and a test that changes them
 * must put them back.
 */
#include "comun/comun.h"
#include "qt_ui/comun/colores_pintados.h"
#include "qt_ui/comun/esperas.h"
#include "qt_ui/kit/apariencia_qt.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>
#include <functional>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// The clean-up matters beyond this fixture: the EstilosDibujados tests have no fixture, and they
// build their sheets from whatever appearance is in force when they start.
class Estilos : public ConBaseDatos
{
protected:
    void TearDown() override
    {
        // The appearance is process-wide: leave it at the factory values for the next test.
        aplicar_color(QString());
        // The system colour and the header, stripe and font values have separate setters, so
        // resetting one leaves the other as the test left it. Both calls are needed.
        aplicar_apariencia();
        ConBaseDatos::TearDown();
    }
};

// Background of the first header section of a table styled with `hoja`.
QColor fondo_del_encabezado(const QString &hoja_tabla)
{
    // Declared before the view so that it is destroyed after it: setModel does not take ownership,
    // and the view must not outlive its model while still using it.
    QStandardItemModel modelo(2, 2);
    modelo.setHorizontalHeaderLabels({QStringLiteral("Uno"), QStringLiteral("Dos")});
    QTableView tabla;
    tabla.setModel(&modelo);
    tabla.setStyleSheet(hoja_tabla);
    tabla.resize(300, 200);
    // Showing the table lays out its header, so the grab below sees sections at their final size
    // and with the sheet applied.
    tabla.show();
    QHeaderView *h = tabla.horizontalHeader();
    const QImage img = h->grab().toImage();
    // Three pixels in from the corner lies past a thin line on the outer edge, which could have
    // another colour than the ground.
    return img.pixelColor(3, 3);
}

} // namespace

TEST_F(Estilos, SinEleccionesGuardadasQuedanLosValoresDeFabrica)
{
    // Every value is moved off its factory setting first. Without this the test would also pass if
    // loading an empty configuration did nothing at all.
    aplicar_color(QStringLiteral("#123456"));
    aplicar_apariencia(QStringLiteral("#000000"), QStringLiteral("#ffffff"),
                       QStringLiteral("#eeeeee"), QStringLiteral("Georgia"));
    cargar_apariencia(*db);
    EXPECT_EQ(PRIMARIO(), "#1565c0");
    EXPECT_EQ(PRIMARIO_OSCURO(), "#0d47a1");
    EXPECT_EQ(ENCABEZADO_TABLA(), "#e3e7ef");
    EXPECT_EQ(TEXTO_ENCABEZADO_TABLA(), "#222222");
    EXPECT_EQ(ZEBRA(), "#f2f4f8");
    EXPECT_EQ(FAMILIA(), "Segoe UI");
}

TEST_F(Estilos, LasEleccionesGuardadasSeAplican)
{
    // The spaces around the colour are deliberate: the loaded value must come out trimmed.
    db->set_config("color_sistema", " #8d6e63 ");
    db->set_config("color_encabezado_tabla", "marino");
    db->set_config("estilo_zebra_tabla", "amarillo");
    db->set_config("fuente_sistema", "georgia");
    cargar_apariencia(*db);
    EXPECT_EQ(PRIMARIO(), "#8d6e63");
    // The dark shade is three quarters of each channel, rounded down: 8d is 141, 141 × 0.75 =
    // 105.75, giving 105 or 69 in hexadecimal; 6e goes from 110 to 82 (52) and 63 from 99 to 74
    // (4a).
    EXPECT_EQ(PRIMARIO_OSCURO(), "#69524a");
    EXPECT_EQ(ENCABEZADO_TABLA(), "#2c3e50");
    // A header choice carries its own text colour, because the dark factory text would be hard to
    // read on this navy ground.
    EXPECT_EQ(TEXTO_ENCABEZADO_TABLA(), "white");
    EXPECT_EQ(ZEBRA(), "#fff8e1");
    EXPECT_EQ(FAMILIA(), "Georgia");
}

TEST_F(Estilos, ColorDelSistemaSinLaFormaDeSieteCaracteres)
{
    // A colour name is accepted as it stands, but there are no hexadecimal channels to darken, so
    // the dark shade falls back to the factory one.
    EXPECT_EQ(aplicar_color(QStringLiteral("teal")), "teal");
    EXPECT_EQ(PRIMARIO_OSCURO(), "#0d47a1");
    // The factory blue saved on purpose darkens like any other colour.
    EXPECT_EQ(aplicar_color(QStringLiteral("#1565c0")), "#1565c0");
    // This differs from the factory dark shade #0d47a1, which is a fixed value and not three
    // quarters of the blue: 15, 65, c0 are 21, 101, 192 and become 15, 75, 144.
    EXPECT_EQ(PRIMARIO_OSCURO(), "#0f4b90");
    // Blank text counts as no choice, so both the colour and its fixed dark partner return.
    aplicar_color(QStringLiteral("   "));
    EXPECT_EQ(PRIMARIO(), "#1565c0");
    EXPECT_EQ(PRIMARIO_OSCURO(), "#0d47a1");
}

TEST_F(Estilos, ElEncabezadoAzulSigueAlColorDelSistema)
{
    // This key stands for the current system colour and not for a fixed blue. It is resolved on
    // loading, which is why the second colour below shows up after another cargar_apariencia.
    db->set_config("color_encabezado_tabla", "azul");
    db->set_config("color_sistema", "#6a1b9a");
    cargar_apariencia(*db);
    EXPECT_EQ(ENCABEZADO_TABLA(), "#6a1b9a");
    db->set_config("color_sistema", "#2e7d32");
    cargar_apariencia(*db);
    EXPECT_EQ(ENCABEZADO_TABLA(), "#2e7d32");
    // The painted header is checked too, since the sheet could hold a stale colour even when the
    // function returns the new one.
    EXPECT_EQ(fondo_del_encabezado(hoja()), QColor("#2e7d32"));
}

TEST_F(Estilos, UnaBaseIlegibleDejaLosValoresDeFabrica)
{
    db->set_config("color_sistema", "#6a1b9a");
    cargar_apariencia(*db);
    ASSERT_EQ(PRIMARIO(), "#6a1b9a");
    // Gives the header a value that is not the factory one, so that the failed load below has to
    // reset it as well as the system colour.
    aplicar_apariencia(QStringLiteral("#2c3e50"));
    // With the table gone every read or write of a setting fails. Loading must then reset to the
    // factory values instead of keeping the previous ones, and the single getters must answer with
    // their defaults.
    db->conn->ejecutar("DROP TABLE config");
    cargar_apariencia(*db);
    EXPECT_EQ(PRIMARIO(), "#1565c0");
    EXPECT_EQ(ENCABEZADO_TABLA(), "#e3e7ef");
    EXPECT_FALSE(tema_oscuro_guardado(*db));
    guardar_tema_oscuro(*db, true); // swallowed
    EXPECT_EQ(color_de_la_caja(*db), "#ffb74d");
}

TEST_F(Estilos, ClavesQueNoEstanEnLasTablas)
{
    // An unknown key gives the factory pair of ground and text together, so a ground is not left
    // with a text colour chosen for another one.
    EXPECT_EQ(color_encabezado("naranja"), std::make_pair(QString("#e3e7ef"), QString("#222222")));
    EXPECT_EQ(color_zebra("cuadros"), "#f2f4f8");
    EXPECT_EQ(familia_de("comic"), "Segoe UI");
    EXPECT_EQ(color_encabezado("rosa"), std::make_pair(QString("#f8d7e3"), QString("#4a2733")));
    EXPECT_EQ(color_zebra("plano"), "#ffffff");
    EXPECT_EQ(familia_de("consolas"), "Consolas");
    // The sizes pin the number of choices offered; adding or removing one means updating these
    // figures.
    EXPECT_EQ(COLORES_ENCABEZADO().size(), 8);
    EXPECT_EQ(ESTILOS_ZEBRA().size(), 7);
    EXPECT_EQ(FUENTES().size(), 10);
}

TEST_F(Estilos, ElTemaOscuroIgnoraEncabezadoYZebraElegidos)
{
    db->set_config("color_encabezado_tabla", "verde");
    cargar_apariencia(*db);
    // The light sheet is checked first to prove that the green choice took effect. Otherwise the
    // dark result below would say nothing about ignoring it.
    EXPECT_EQ(fondo_del_encabezado(hoja(false)), QColor("#2e7d32"));
    EXPECT_EQ(fondo_del_encabezado(hoja(true)), QColor("#2f3236"));
    const QString oscura = hoja(true);
    EXPECT_TRUE(oscura.contains("alternate-background-color: #26282c"));
    // No stripe was saved here, so ZEBRA() is the light factory #f2f4f8, which must not leak into
    // the dark sheet.
    EXPECT_FALSE(oscura.contains(ZEBRA()));
}

TEST_F(Estilos, LaHojaDeUnDialogoEsLaDeSuPadre)
{
    QWidget oscuro_con_hoja;
    oscuro_con_hoja.setStyleSheet(hoja(true));
    // Declared after its parent, so it is destroyed first and removes itself; in the opposite
    // order the parent would delete an object that lives on the stack.
    QWidget hijo_sin_hoja(&oscuro_con_hoja);
    EXPECT_EQ(hoja_de(nullptr), hoja());
    EXPECT_EQ(hoja_de(&oscuro_con_hoja), hoja(true));
    // The lookup reads the widget's own sheet and does not climb to its ancestors: this child sits
    // inside a dark widget and still gets the light sheet. A dialog must therefore be given the
    // widget that carries the sheet.
    EXPECT_EQ(hoja_de(&hijo_sin_hoja), hoja());
}

TEST_F(Estilos, LaFamiliaDeLaHojaEsUnaInstalada)
{
    QLabel etiqueta(QStringLiteral("Papelería"));
    etiqueta.setStyleSheet(hoja());
    // Applies the sheet without showing the label; before polishing, font() would still be the
    // default one.
    etiqueta.ensurePolished();
    // QFontInfo tells the family really used, while QFont would repeat the one asked for,
    // installed or not.
    const QString real = QFontInfo(etiqueta.font()).family();
    EXPECT_TRUE(real == "DejaVu Sans" || real == "Liberation Sans") << real.toStdString();
    EXPECT_EQ(etiqueta.font().pointSize(), 12);
}

TEST_F(Estilos, EstiloDeBoton)
{
    // The fourth argument draws an outline. The empty third one counts as not given, and a button
    // without a hover colour keeps its own ground under the pointer.
    EXPECT_TRUE(
        estilo_boton("#2e7d32", "white", "", "#b9bfc7").contains("border: 1px solid #b9bfc7"));
    EXPECT_TRUE(estilo_boton("#2e7d32").contains("border: none"));
    EXPECT_TRUE(estilo_boton("#2e7d32").contains("QPushButton:hover { background: #2e7d32; }"));
    QPushButton boton(QStringLiteral("Guardar"));
    boton.setStyleSheet(estilo_boton(QString(EXITO)));
    boton.resize(140, 40);
    boton.show();
    EXPECT_EQ(color_de_fondo(&boton), QColor("#2e7d32"));
    // The disabled state must override the colour given to the button, even though that colour is
    // set in the button's own sheet.
    boton.setEnabled(false);
    EXPECT_EQ(color_de_fondo(&boton), QColor("#eeeeee"));
}

TEST_F(Estilos, PreferenciasSiNo)
{
    EXPECT_FALSE(tema_oscuro_guardado(*db));
    guardar_tema_oscuro(*db, true);
    EXPECT_EQ(db->get_config("tema_oscuro"), "1");
    EXPECT_TRUE(tema_oscuro_guardado(*db));
    guardar_menu_plegado(*db, false);
    EXPECT_EQ(db->get_config("menu_plegado"), "0");
    // The stored forms are 1 and 0, and this other word for yes reads as false.
    db->set_config("menu_plegado", "si");
    EXPECT_FALSE(menu_plegado_guardado(*db));
}

TEST_F(Estilos, ColoresDeLaCajaYDelRiel)
{
    EXPECT_EQ(color_de_la_caja(*db), "#ffb74d");
    db->set_config("color_ventas_fondo", "#4caf50");
    EXPECT_EQ(color_de_la_caja(*db), "#4caf50");
    EXPECT_EQ(color_del_rail(false), "#eeeeee");
    EXPECT_EQ(color_del_rail(true), "#2b2d30");
    EXPECT_EQ(color_de_seccion("#8d6e63", false), "#8d6e63");
    // In the dark theme the section colour moves 55 % of the way to white, rounded down: 141 + 114
    // × 0.55 = 203.7 gives 203, or cb.
    EXPECT_EQ(color_de_seccion("#8d6e63", true), "#cbbdb8");
}

TEST_F(Estilos, LosPapelesDeLasEtiquetasVanPorNombreDeObjeto)
{
    struct Caso
    {
        const char *papel;
        bool oscuro;
        const char *color;
        int puntos;
    };
    // The two rows with an empty name give the plain label of each theme, the base that the named
    // roles depart from.
    const Caso casos[] = {
        {"encabezado", false, "#ffffff", 14}, {"etiqueta", false, "#555555", 13},
        {"etiqueta", true, "#9aa0a6", 13},    {"ayuda", true, "#888888", 11},
        {"aviso", false, "#c62828", 11},      {"cuenta", false, "#0d47a1", 14},
        {"", false, "#1a1a1a", 12},           {"", true, "#e3e3e3", 12},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.papel) + (c.oscuro ? " oscuro" : " claro"));
        QWidget pantalla;
        pantalla.setStyleSheet(hoja(c.oscuro));
        auto *l = new QLabel(QStringLiteral("Texto"), &pantalla);
        // The name is set before polishing because that is when the sheet's selectors are matched
        // against the label.
        l->setObjectName(c.papel);
        l->ensurePolished();
        EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(c.color));
        EXPECT_EQ(l->font().pointSize(), c.puntos);
    }
}

namespace {

// How many pixels of `zona` in the widget's own drawing lie within `tolerancia` of `color`.
int pixeles_de(QWidget *w, const QRect &zona, const QColor &color, int tolerancia = 60)
{
    // The distance is the sum of the three channel differences and must be strictly below the
    // tolerance: with 60, a pixel off by 19 in each channel (57) counts and one off by 20 (60)
    // does not. The zone is in widget coordinates and indexes the image directly, so it lines up
    // at a device pixel ratio of 1.
    const QImage imagen = w->grab().toImage();
    int cuantos = 0;
    for (int y = zona.top(); y <= zona.bottom(); ++y)
        for (int x = zona.left(); x <= zona.right(); ++x) {
            // Part of a zone may fall outside the drawing; those points are skipped, so they lower
            // the count instead of failing.
            if (!imagen.valid(x, y))
                continue;
            const QColor c = imagen.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green())
                    + std::abs(c.blue() - color.blue())
                < tolerancia)
                ++cuantos;
        }
    return cuantos;
}

} // namespace

TEST(EstilosDibujados, LosControlesDibujanSuEstadoEnLosDosTemas)
{
    for (const bool oscuro : {false, true}) {
        SCOPED_TRACE(oscuro ? "oscuro" : "claro");
        QWidget ventana;
        ventana.setStyleSheet(hoja(oscuro));
        auto *capa = new QVBoxLayout(&ventana);
        auto *marcada = new QCheckBox(QStringLiteral("Devolver al stock"));
        marcada->setChecked(true);
        auto *numero = new QSpinBox();
        numero->setRange(0, 10);
        numero->setValue(5);
        auto *lista = new QComboBox();
        lista->addItems({QStringLiteral("Gris azulado"), QStringLiteral("Azul")});
        for (QWidget *w : std::initializer_list<QWidget *>{marcada, numero, lista})
            capa->addWidget(w);
        ventana.resize(320, 200);
        ventana.show();
        QApplication::processEvents();
        const QString tenue = oscuro ? QString(O_TEXTO_TENUE) : QString(TEXTO_TENUE);

        // The checked box shows a white tick on the primary colour, not a solid square.
        QStyleOptionButton op;
        op.initFrom(marcada);
        // The style is asked where the box lies, so the test keeps working if the sheet changes
        // its size or position.
        const QRect caja = marcada->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &op,
                                                            marcada);
        EXPECT_GT(pixeles_de(marcada, caja, QColor(PRIMARIO())), 20);
        // The zone shrinks by 3 pixels on each side so that a light ground or border around the
        // box is not taken for the tick.
        EXPECT_GT(pixeles_de(marcada, caja.adjusted(3, 3, -3, -3), Qt::white), 6);

        // The number field's arrows and the drop-down's arrow are drawn.
        QStyleOptionSpinBox ops;
        ops.initFrom(numero);
        ops.subControls = QStyle::SC_All;
        for (auto parte : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
            const QRect boton =
                numero->style()->subControlRect(QStyle::CC_SpinBox, &ops, parte, numero);
            EXPECT_GT(pixeles_de(numero, boton, QColor(tenue)), 6) << int(parte);
        }
        QStyleOptionComboBox opc;
        opc.initFrom(lista);
        const QRect flecha = lista->style()->subControlRect(QStyle::CC_ComboBox, &opc,
                                                            QStyle::SC_ComboBoxArrow, lista);
        EXPECT_GT(pixeles_de(lista, flecha, QColor(tenue)), 6);
        // No dark shadow in the drop-down's corner: below and beside the arrow only the field.
        const QRect esquina(flecha.left(), lista->height() - 6, flecha.width() - 2, 3);
        EXPECT_EQ(pixeles_de(lista, esquina, oscuro ? QColor(O_PANEL) : Qt::white, 30),
                  esquina.width() * esquina.height());
    }
}

TEST(EstilosDibujados, ElBotonPorOmisionYElDelFocoSeDistinguen)
{
    QWidget ventana;
    ventana.setStyleSheet(hoja());
    auto *capa = new QHBoxLayout(&ventana);
    auto *si = new QPushButton(QStringLiteral("Sí"));
    auto *no = new QPushButton(QStringLiteral("No"));
    auto *otro = new QPushButton(QStringLiteral("Sí"));
    for (QPushButton *b : {si, no, otro}) {
        // All three get the same sheet, so any difference at the edges comes from the focus or
        // default state.
        b->setStyleSheet(estilo_boton(QString(EXITO)));
        capa->addWidget(b);
    }
    no->setDefault(true);
    ventana.show();
    // A widget has the focus only while its window is active, so activation comes before setFocus
    // and the events are processed after both.
    QApplication::setActiveWindow(&ventana);
    si->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(si->hasFocus());
    // Two pixels at the left edge, halfway up, away from rounded corners; a count of 2 means that
    // both have the expected colour.
    const auto borde = [](QPushButton *b) { return QRect(0, b->height() / 2, 2, 1); };
    // The focused one wears the amber ring, the default one a darker outline, the others none.
    EXPECT_EQ(pixeles_de(si, borde(si), QColor(COLOR_FOCO), 40), 2);
    // The darker outline is about 92 away from the button's own green in summed channels, so a
    // tolerance of 40 tells them apart.
    EXPECT_EQ(pixeles_de(no, borde(no), QColor(EXITO).darker(170), 40), 2);
    EXPECT_EQ(pixeles_de(otro, borde(otro), QColor(EXITO), 40), 2);
    // The ring does not change the button's size.
    EXPECT_EQ(si->sizeHint(), otro->sizeHint());
}

// A field that cannot be edited must not look like one that can: in both themes its ground and
// its text, as painted, differ from those of the same field enabled.
TEST(EstilosDibujados, UnCampoApagadoNoSeVeComoUnoEditable)
{
    using Hacer = std::function<QWidget *()>;
    // Functions and not widgets, because each theme needs two fresh copies of every field, and
    // each window deletes its own.
    const QList<std::pair<const char *, Hacer>> campos = {
        {"QLineEdit", [] { return new QLineEdit(QStringLiteral("12.50")); }},
        {"QComboBox",
         [] {
             auto *c = new QComboBox;
             c->addItem(QStringLiteral("Pieza"));
             return c;
         }},
        {"QSpinBox",
         [] {
             auto *s = new QSpinBox;
             s->setValue(12);
             return s;
         }},
        {"QDoubleSpinBox",
         [] {
             auto *s = new QDoubleSpinBox;
             s->setValue(12.5);
             return s;
         }},
        {"QDateEdit", [] { return new QDateEdit(QDate(2026, 12, 27)); }},
        {"QTextEdit", [] { return new QTextEdit(QStringLiteral("Nota 12")); }},
    };
    for (const bool oscuro : {false, true}) {
        for (const auto &[clase, hacer] : campos) {
            SCOPED_TRACE(std::string(clase) + (oscuro ? " oscuro" : " claro"));
            QWidget ventana;
            ventana.setStyleSheet(hoja(oscuro));
            auto *capa = new QVBoxLayout(&ventana);
            QWidget *encendido = hacer();
            QWidget *apagado = hacer();
            apagado->setEnabled(false);
            // Both copies get the same limits and the same content, so the enabled state is what
            // separates them when their paint is compared.
            for (QWidget *w : {encendido, apagado}) {
                w->setMinimumSize(180, 40);
                w->setMaximumHeight(60);
                capa->addWidget(w);
            }
            ventana.show();
            QApplication::processEvents();
            const ColoresPintados si = colores_pintados(encendido);
            const ColoresPintados no = colores_pintados(apagado);
            // Ground and text are judged separately: a change in one alone would not pass. The
            // text has to differ by more than the ground, 60 against 30.
            EXPECT_GE(distancia(si.fondo, no.fondo), 30)
                << si.fondo.name().toStdString() << " " << no.fondo.name().toStdString();
            EXPECT_GE(distancia(si.tinta, no.tinta), 60)
                << si.tinta.name().toStdString() << " " << no.tinta.name().toStdString();
        }
    }
}
