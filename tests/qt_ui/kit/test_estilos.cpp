#include "comun/comun.h"
#include "qt_ui/comun/esperas.h"
#include "qt_ui/kit/apariencia_qt.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace {

class Estilos : public ConBaseDatos
{
protected:
    void TearDown() override
    {
        // The appearance is process-wide: leave it at the factory values for the next test.
        aplicar_color(QString());
        aplicar_apariencia();
        ConBaseDatos::TearDown();
    }
};

// Background of the first header section of a table styled with `hoja`.
QColor fondo_del_encabezado(const QString &hoja_tabla)
{
    QStandardItemModel modelo(2, 2);
    modelo.setHorizontalHeaderLabels({QStringLiteral("Uno"), QStringLiteral("Dos")});
    QTableView tabla;
    tabla.setModel(&modelo);
    tabla.setStyleSheet(hoja_tabla);
    tabla.resize(300, 200);
    tabla.show();
    QHeaderView *h = tabla.horizontalHeader();
    const QImage img = h->grab().toImage();
    return img.pixelColor(3, 3);
}

} // namespace

TEST_F(Estilos, SinEleccionesGuardadasQuedanLosValoresDeFabrica)
{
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
    db->set_config("color_sistema", " #8d6e63 ");
    db->set_config("color_encabezado_tabla", "marino");
    db->set_config("estilo_zebra_tabla", "amarillo");
    db->set_config("fuente_sistema", "georgia");
    cargar_apariencia(*db);
    EXPECT_EQ(PRIMARIO(), "#8d6e63");
    EXPECT_EQ(PRIMARIO_OSCURO(), "#69524a");
    EXPECT_EQ(ENCABEZADO_TABLA(), "#2c3e50");
    EXPECT_EQ(TEXTO_ENCABEZADO_TABLA(), "white");
    EXPECT_EQ(ZEBRA(), "#fff8e1");
    EXPECT_EQ(FAMILIA(), "Georgia");
}

TEST_F(Estilos, ColorDelSistemaSinLaFormaDeSieteCaracteres)
{
    EXPECT_EQ(aplicar_color(QStringLiteral("teal")), "teal");
    EXPECT_EQ(PRIMARIO_OSCURO(), "#0d47a1");
    // The factory blue saved on purpose darkens like any other colour.
    EXPECT_EQ(aplicar_color(QStringLiteral("#1565c0")), "#1565c0");
    EXPECT_EQ(PRIMARIO_OSCURO(), "#0f4b90");
    aplicar_color(QStringLiteral("   "));
    EXPECT_EQ(PRIMARIO(), "#1565c0");
    EXPECT_EQ(PRIMARIO_OSCURO(), "#0d47a1");
}

TEST_F(Estilos, ElEncabezadoAzulSigueAlColorDelSistema)
{
    db->set_config("color_encabezado_tabla", "azul");
    db->set_config("color_sistema", "#6a1b9a");
    cargar_apariencia(*db);
    EXPECT_EQ(ENCABEZADO_TABLA(), "#6a1b9a");
    db->set_config("color_sistema", "#2e7d32");
    cargar_apariencia(*db);
    EXPECT_EQ(ENCABEZADO_TABLA(), "#2e7d32");
    EXPECT_EQ(fondo_del_encabezado(hoja()), QColor("#2e7d32"));
}

TEST_F(Estilos, UnaBaseIlegibleDejaLosValoresDeFabrica)
{
    db->set_config("color_sistema", "#6a1b9a");
    cargar_apariencia(*db);
    ASSERT_EQ(PRIMARIO(), "#6a1b9a");
    aplicar_apariencia(QStringLiteral("#2c3e50"));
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
    EXPECT_EQ(color_encabezado("naranja"), std::make_pair(QString("#e3e7ef"), QString("#222222")));
    EXPECT_EQ(color_zebra("cuadros"), "#f2f4f8");
    EXPECT_EQ(familia_de("comic"), "Segoe UI");
    EXPECT_EQ(color_encabezado("rosa"), std::make_pair(QString("#f8d7e3"), QString("#4a2733")));
    EXPECT_EQ(color_zebra("plano"), "#ffffff");
    EXPECT_EQ(familia_de("consolas"), "Consolas");
    EXPECT_EQ(COLORES_ENCABEZADO().size(), 8);
    EXPECT_EQ(ESTILOS_ZEBRA().size(), 7);
    EXPECT_EQ(FUENTES().size(), 10);
}

TEST_F(Estilos, ElTemaOscuroIgnoraEncabezadoYZebraElegidos)
{
    db->set_config("color_encabezado_tabla", "verde");
    cargar_apariencia(*db);
    EXPECT_EQ(fondo_del_encabezado(hoja(false)), QColor("#2e7d32"));
    EXPECT_EQ(fondo_del_encabezado(hoja(true)), QColor("#2f3236"));
    const QString oscura = hoja(true);
    EXPECT_TRUE(oscura.contains("alternate-background-color: #26282c"));
    EXPECT_FALSE(oscura.contains(ZEBRA()));
}

TEST_F(Estilos, LaHojaDeUnDialogoEsLaDeSuPadre)
{
    QWidget oscuro_con_hoja;
    oscuro_con_hoja.setStyleSheet(hoja(true));
    QWidget hijo_sin_hoja(&oscuro_con_hoja);
    EXPECT_EQ(hoja_de(nullptr), hoja());
    EXPECT_EQ(hoja_de(&oscuro_con_hoja), hoja(true));
    EXPECT_EQ(hoja_de(&hijo_sin_hoja), hoja());
}

TEST_F(Estilos, LaFamiliaDeLaHojaEsUnaInstalada)
{
    QLabel etiqueta(QStringLiteral("Papelería"));
    etiqueta.setStyleSheet(hoja());
    etiqueta.ensurePolished();
    const QString real = QFontInfo(etiqueta.font()).family();
    EXPECT_TRUE(real == "DejaVu Sans" || real == "Liberation Sans") << real.toStdString();
    EXPECT_EQ(etiqueta.font().pointSize(), 12);
}

TEST_F(Estilos, EstiloDeBoton)
{
    EXPECT_TRUE(
        estilo_boton("#2e7d32", "white", "", "#b9bfc7").contains("border: 1px solid #b9bfc7"));
    EXPECT_TRUE(estilo_boton("#2e7d32").contains("border: none"));
    EXPECT_TRUE(estilo_boton("#2e7d32").contains("QPushButton:hover { background: #2e7d32; }"));
    QPushButton boton(QStringLiteral("Guardar"));
    boton.setStyleSheet(estilo_boton(QString(EXITO)));
    boton.resize(140, 40);
    boton.show();
    EXPECT_EQ(color_de_fondo(&boton), QColor("#2e7d32"));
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
        l->setObjectName(c.papel);
        l->ensurePolished();
        EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(c.color));
        EXPECT_EQ(l->font().pointSize(), c.puntos);
    }
}
