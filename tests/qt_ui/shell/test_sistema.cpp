/*
 * Checks how the business logo is stored, scaled, framed and replaced, and how the function-key
 * shortcuts are written, read and edited. Logo tests work on real files in temporary folders and
 * compare the folder's whole content, so a leftover file fails them as surely as a missing one.
 * The file name under `logo_path` and the shortcut text under CLAVE_ATAJOS live in the database
 * configuration, which links the functions to the dialogs. Tests that open a file dialog arm its
 * answer before the blocking call.
 */
#include "comun/comun.h"
#include "qt_ui/comun/comun_inicio.h"
#include "qt_ui/shell/sistema_qt.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Lists what a test left in `carpeta`. Hidden files are included so that a forgotten temporary
// shows up, and the test database with its SQLite side files is left out. The list is sorted, so
// expected lists must be written in sorted order too.
QStringList archivos_de(const QString &carpeta)
{
    QStringList nombres = QDir(carpeta).entryList(QDir::Files | QDir::Hidden);
    nombres.removeAll(QStringLiteral("prueba.db"));
    nombres.removeAll(QStringLiteral("prueba.db-journal"));
    nombres.removeAll(QStringLiteral("prueba.db-wal"));
    nombres.removeAll(QStringLiteral("prueba.db-shm"));
    nombres.sort();
    return nombres;
}

} // namespace

TEST(Logo, GuardarDejaUnSoloLogoDelNegocio)
{
    struct Caso
    {
        const char *origen;
        QStringList habia;
        const char *guardado;
        QStringList quedan;
    };
    // `habia` is what the folder holds beforehand and `quedan` what must remain. With
    // "foto.de.la.tienda.JPeG" only the part after the last dot counts, so the result is
    // "logo.jpeg" and the old "logo.png" goes.
    const Caso casos[] = {
        // The extension is lower-cased; every other image logo goes, the window icon stays.
        {"Logo.PNG",
         {"logo.jpg", "logo.jpeg", "logo.gif", "logo.bmp", "logo.webp", "logo.ico"},
         "logo.png",
         {"logo.ico", "logo.png"}},
        {"foto.de.la.tienda.JPeG", {"logo.png"}, "logo.jpeg", {"logo.jpeg"}},
        // Without extension the file is "logo" and every image-extension logo is removed.
        {"escudo", {"logo.png", "logo.webp", "logo.ico"}, "logo", {"logo", "logo.ico"}},
        // An extension outside the list still replaces every listed one.
        {"marca.tiff", {"logo.gif"}, "logo.tiff", {"logo.tiff"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.origen);
        // New folders for every row, so the files of one case cannot count as leftovers in the
        // next.
        QTemporaryDir programa, fuera;
        for (const QString &n : c.habia)
            ASSERT_TRUE(escribir_texto(programa.filePath(n), "viejo"));
        const QString origen = fuera.filePath(QString::fromUtf8(c.origen));
        ASSERT_TRUE(escribir_texto(origen, "imagen nueva"));

        EXPECT_EQ(guardar_logo(origen, programa.path()), QString::fromUtf8(c.guardado));
        EXPECT_EQ(archivos_de(programa.path()), c.quedan);
        EXPECT_EQ(leer_bytes(programa.filePath(QString::fromUtf8(c.guardado))), "imagen nueva");
        // The source must survive: the logo is copied, not moved out of the user's folder.
        EXPECT_EQ(leer_bytes(origen), "imagen nueva");
    }
}

TEST(Logo, ElegirElMismoArchivoNoCambiaNada)
{
    QTemporaryDir programa;
    ASSERT_TRUE(escribir_png(programa.filePath(QStringLiteral("logo.png")), 20, 10));
    const QByteArray antes = leer_bytes(programa.filePath(QStringLiteral("logo.png")));
    // Source and destination are the same file here. Clearing the old logo before copying would
    // destroy the image being chosen, so this case has to end with the same bytes.
    EXPECT_EQ(guardar_logo(programa.filePath(QStringLiteral("logo.png")), programa.path()),
              QStringLiteral("logo.png"));
    EXPECT_EQ(leer_bytes(programa.filePath(QStringLiteral("logo.png"))), antes);
    EXPECT_EQ(archivos_de(programa.path()), QStringList{QStringLiteral("logo.png")});
}

TEST(Logo, UnaCopiaFallidaDejaTodoComoEstaba)
{
    QTemporaryDir programa;
    ASSERT_TRUE(escribir_texto(programa.filePath(QStringLiteral("logo.png")), "el de siempre"));
    ASSERT_TRUE(escribir_texto(programa.filePath(QStringLiteral("logo.jpg")), "otro"));
    try {
        // The source does not exist, so the copy fails. Both old logos must still be there
        // afterwards, which means nothing may be removed until the new file is in place.
        guardar_logo(programa.filePath(QStringLiteral("no_existe.png")), programa.path());
        // FAIL returns from the test and throws nothing by default, so the catch below does not
        // swallow it.
        FAIL() << "una copia imposible debe fallar";
    } catch (const std::runtime_error &e) {
        EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
    }
    // No half-written file and no temporary left behind.
    EXPECT_EQ(archivos_de(programa.path()),
              (QStringList{QStringLiteral("logo.jpg"), QStringLiteral("logo.png")}));
    EXPECT_EQ(leer_bytes(programa.filePath(QStringLiteral("logo.png"))), "el de siempre");
}

class LogoDelNegocio : public ConBaseDatos
{
protected:
    // Stands in for the program's folder. GoogleTest builds a new fixture object for each test, so
    // every test starts with an empty one.
    QTemporaryDir programa;
};

TEST_F(LogoDelNegocio, SeAjustaAlCuadroSinAgrandarDeMas)
{
    struct Caso
    {
        int ancho, alto;
        double lado;
        int esperado_ancho, esperado_alto;
    };
    // The scale is the smaller of what fits the square and 2. For 40 by 30 in 132 the fit would be
    // 132 by 99, but doubling stops it at 80 by 60. For 100 by 400 the height rules: 132/400 is
    // 0.33, giving 33 by 132.
    const Caso casos[] = {
        {40, 30, 132, 80, 60},     // never more than twice its size
        {1000, 500, 132, 132, 66}, // shrunk, proportions kept
        {300, 300, 84, 84, 84},    {100, 400, 132, 33, 132},
        {50, 50, 0.5, 1, 1}, // the side is at least 1
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2 en %3").arg(c.ancho).arg(c.alto).arg(c.lado).toStdString());
        // Every row overwrites the same logo.png, so a picture remembered from an earlier row
        // would give the wrong size here.
        ASSERT_TRUE(escribir_png(programa.filePath(QStringLiteral("logo.png")), c.ancho, c.alto));
        const auto logo = logo_del_negocio(*db, c.lado, programa.path());
        ASSERT_TRUE(logo.has_value());
        EXPECT_EQ(logo->width(), c.esperado_ancho);
        EXPECT_EQ(logo->height(), c.esperado_alto);
    }
}

TEST_F(LogoDelNegocio, ElMarcoTieneSiempreElMismoTamano)
{
    for (const auto &[ancho, alto] : {std::pair{40, 30}, std::pair{1000, 500}}) {
        ASSERT_TRUE(escribir_png(programa.filePath(QStringLiteral("logo.png")), ancho, alto));
        for (bool oscuro : {false, true}) {
            // The label is created without a parent, so nobody else deletes it and the unique_ptr
            // takes ownership.
            std::unique_ptr<QLabel> marco(
                etiqueta_de_logo(*db, LADO_LOGO, programa.path(), oscuro));
            ASSERT_NE(marco, nullptr);
            EXPECT_EQ(marco->size(), QSize(148, 148));
            // Equal minimum and maximum sizes make the frame fixed, so a layout cannot stretch it
            // whatever the shape of the logo inside.
            EXPECT_EQ(marco->minimumSize(), marco->maximumSize());
            // One colour changes with `oscuro`, while the white and the rounded border checked
            // next are the same in both modes.
            EXPECT_TRUE(marco->styleSheet().contains(oscuro ? QStringLiteral("#4a4a4a")
                                                            : QStringLiteral("#d8dce3")));
            EXPECT_TRUE(marco->styleSheet().contains(QStringLiteral("#ffffff")));
            EXPECT_TRUE(marco->styleSheet().contains(QStringLiteral("border-radius: 10px")));
        }
    }
    std::unique_ptr<QLabel> chico(etiqueta_de_logo(*db, LADO_LOGO_CHICO, programa.path()));
    ASSERT_NE(chico, nullptr);
    EXPECT_EQ(chico->size(), QSize(100, 100));
}

TEST_F(LogoDelNegocio, SinLogoOIlegibleNoHayNadaQueMostrar)
{
    EXPECT_FALSE(logo_del_negocio(*db, LADO_LOGO, programa.path()).has_value());
    // Without a usable logo the function returns null rather than an empty frame, so callers must
    // test the pointer before adding it to a layout.
    EXPECT_EQ(etiqueta_de_logo(*db, LADO_LOGO, programa.path()), nullptr);

    // The file exists under the right name but cannot be decoded, and it must give the same result
    // as having no file.
    ASSERT_TRUE(escribir_texto(programa.filePath(QStringLiteral("logo.png")), "no soy imagen"));
    EXPECT_FALSE(logo_del_negocio(*db, LADO_LOGO, programa.path()).has_value());
    EXPECT_EQ(etiqueta_de_logo(*db, LADO_LOGO, programa.path()), nullptr);
}

TEST_F(LogoDelNegocio, ElNombreGuardadoGanaALosDemas)
{
    ASSERT_TRUE(escribir_png(programa.filePath(QStringLiteral("logo.png")), 10, 10));
    ASSERT_TRUE(escribir_png(programa.filePath(QStringLiteral("logo.gif")), 30, 10));
    // The two files have different shapes so the size reveals which one was read. The 30 by 10
    // image doubles to 60 by 20, while logo.png would have come out square.
    db->set_config(QStringLiteral("logo_path"), QStringLiteral("logo.gif"));
    const auto logo = logo_del_negocio(*db, LADO_LOGO, programa.path());
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(logo->size(), QSize(60, 20));
}

// Picks `ruta` in the next file dialog (or cancels it when empty).
static void elegir_en_el_dialogo(const QString &ruta, QString *titulo,
                                 std::function<void()> despues = {})
{
    // `ruta` and `despues` are copied because the lambda outlives this call. `titulo` is a plain
    // pointer, so the caller's string must still exist when the dialog opens.
    al_abrirse_el_modal([ruta, titulo, despues](QWidget *w) {
        auto *dialogo = qobject_cast<QFileDialog *>(w);
        // If some other window opens first it is closed, so that the test fails on its checks
        // instead of waiting for an answer that will not come.
        if (!dialogo) {
            w->close();
            return;
        }
        *titulo = dialogo->windowTitle();
        // Runs while the file dialog is still open, the moment to arm an answer for the message
        // box that follows the choice.
        if (despues)
            despues();
        if (ruta.isEmpty()) {
            dialogo->reject();
        } else {
            dialogo->selectFile(ruta);
            static_cast<QDialog *>(dialogo)->accept();
        }
    });
}

TEST_F(LogoDelNegocio, CambiarLogoDesdeElDialogo)
{
    QTemporaryDir fuera;
    const QString origen = fuera.filePath(QStringLiteral("Marca.PNG"));
    ASSERT_TRUE(escribir_png(origen, 64, 32));
    ASSERT_TRUE(escribir_texto(programa.filePath(QStringLiteral("logo.jpg")), "viejo"));

    QString titulo;
    CajaVista aviso;
    // The notice appears after the file is accepted but before cambiar_logo returns, so its answer
    // is armed from within the file dialog's answer.
    elegir_en_el_dialogo(origen, &titulo, [&] { responder_caja(&aviso); });
    EXPECT_TRUE(cambiar_logo(nullptr, *db, programa.path()));
    EXPECT_EQ(titulo, QStringLiteral("Elegir logo de la tienda"));
    EXPECT_EQ(aviso.titulo, QStringLiteral("Logo cambiado"));
    EXPECT_EQ(aviso.texto,
              QStringLiteral("El logo nuevo sale en el ticket y en la pantalla de inicio."));
    // Just the file name is stored, without the folder, and with the extension already in lower
    // case although the source was "Marca.PNG".
    EXPECT_EQ(db->get_config(QStringLiteral("logo_path")), QStringLiteral("logo.png"));
    EXPECT_EQ(archivos_de(programa.path()), QStringList{QStringLiteral("logo.png")});

    // Cancelling the file dialog changes nothing.
    elegir_en_el_dialogo(QString(), &titulo);
    // Cancelling returns false and shows no notice, so no box answer is armed for this call.
    EXPECT_FALSE(cambiar_logo(nullptr, *db, programa.path()));
    EXPECT_EQ(db->get_config(QStringLiteral("logo_path")), QStringLiteral("logo.png"));
}

TEST(Atajos, TextoGuardado)
{
    struct Caso
    {
        Atajos atajos;
        const char *texto;
    };
    // The text is compared character by character, including the blank after each colon and comma.
    // In the last row the raw string holds a literal backslash sequence, so ñ has to be written as
    // an ASCII escape.
    const Caso casos[] = {
        {{}, "{}"},
        {{{"F5", "tab:inventario"}, {"F1", "tab:ventas"}},
         R"({"F1": "tab:ventas", "F5": "tab:inventario"})"},
        // Key order is numeric, not the order of the texts.
        {{{"F10", "tab:clientes"}, {"F9", "tab:clientes"}, {"F2", "tab:ventas"}},
         R"({"F2": "tab:ventas", "F9": "tab:clientes", "F10": "tab:clientes"})"},
        {{{"F3", "tab:pestaña"}}, R"({"F3": "tab:pesta\u00f1a"})"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(texto_de_atajos(c.atajos), QString::fromUtf8(c.texto));
    }
}

TEST_F(LogoDelNegocio, AtajosLeidos)
{
    struct Caso
    {
        const char *guardado;
        Atajos esperados;
    };
    // Text that is not a JSON object gives no shortcuts instead of an error. In the last row
    // "clientes" gains the "tab:" prefix, F13 is dropped as a key out of range, F4 is dropped
    // because its value is a number, and "accion:salir" keeps its own prefix.
    const Caso casos[] = {
        {"", {}},
        {"esto no es JSON", {}},
        {"[\"F1\"]", {}},
        {R"({"F3": "tab:ventas", "F2": "clientes", "F13": "tab:x", "F4": 5, "F6": "accion:salir"})",
         {{"F2", "tab:clientes"}, {"F3", "tab:ventas"}, {"F6", "accion:salir"}}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.guardado);
        db->set_config(QString(CLAVE_ATAJOS), QString::fromUtf8(c.guardado));
        EXPECT_EQ(leer_atajos(*db), c.esperados);
    }
}

class DialogoDeAtajos : public ConBaseDatos
{
protected:
    // The order matters: the lists offer these after the unassigned entry, so index 1 is Caja, 2
    // is Clientes and 3 is Inventario.
    const Destinos destinos{{QStringLiteral("tab:ventas"), QStringLiteral("🛒 Caja")},
                            {QStringLiteral("tab:clientes"), QStringLiteral("👥 Clientes")},
                            {QStringLiteral("tab:inventario"), QStringLiteral("📦 Inventario")}};
};

TEST_F(DialogoDeAtajos, MuestraLoGuardadoYGuardaLoElegido)
{
    // A bare id is read as a screen; a screen not offered shows unassigned and is dropped.
    db->set_config(QString(CLAVE_ATAJOS),
                   QStringLiteral(R"({"F1": "clientes", "F2": "tab:auditoria"})"));
    DialogoAtajos d(nullptr, *db, destinos);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Atajos de teclado"));
    EXPECT_GE(d.minimumWidth(), 560);
    EXPECT_EQ(d.lista_de(1)->currentText(), QStringLiteral("👥 Clientes"));
    // "tab:auditoria" is stored but is not among `destinos`, so there is no entry to select and
    // the list falls back to unassigned.
    EXPECT_EQ(d.lista_de(2)->currentText(), QString(SIN_ASIGNAR));
    // The three destinations plus the unassigned entry in front.
    ASSERT_EQ(d.lista_de(3)->count(), 4);
    EXPECT_EQ(d.lista_de(3)->itemText(0), QString(SIN_ASIGNAR));
    EXPECT_EQ(d.lista_de(3)->itemText(3), QStringLiteral("📦 Inventario"));

    // Two keys per row: F1 and F2 share the first row, F3 starts the second.
    auto *rejilla = d.findChild<QGridLayout *>();
    ASSERT_NE(rejilla, nullptr);
    const int indice_f2 = rejilla->indexOf(d.lista_de(2));
    const int indice_f3 = rejilla->indexOf(d.lista_de(3));
    int fila, columna, filas, columnas;
    rejilla->getItemPosition(indice_f2, &fila, &columna, &filas, &columnas);
    // Rows and columns count from 0. The second key of a row has its list in column 3 and the
    // first key in column 1, as the F3 check confirms.
    EXPECT_EQ(std::pair(fila, columna), std::pair(0, 3));
    rejilla->getItemPosition(indice_f3, &fila, &columna, &filas, &columnas);
    EXPECT_EQ(std::pair(fila, columna), std::pair(1, 1));

    // One screen on several keys.
    d.lista_de(3)->setCurrentIndex(1);
    d.lista_de(9)->setCurrentIndex(1);
    d.show();
    QTest::mouseClick(d.boton_guardar, Qt::LeftButton);
    EXPECT_TRUE(d.guardado);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Saving rewrites the whole text from the lists: the bare "clientes" of F1 comes out with its
    // prefix, F2 disappears, and F3 and F9 may both hold the same screen.
    EXPECT_EQ(db->get_config(QString(CLAVE_ATAJOS)),
              QStringLiteral(R"({"F1": "tab:clientes", "F3": "tab:ventas", "F9": "tab:ventas"})"));
}

TEST_F(DialogoDeAtajos, QuitarTodosSoloCuentaAlGuardar)
{
    const QString guardado = QStringLiteral(R"({"F1": "tab:ventas", "F12": "tab:inventario"})");
    db->set_config(QString(CLAVE_ATAJOS), guardado);
    {
        DialogoAtajos d(nullptr, *db, destinos);
        d.show();
        QTest::mouseClick(d.boton_quitar_todos, Qt::LeftButton);
        // lista_de counts from 1 like the keys themselves, so the loop runs up to and including
        // TECLAS_DE_ATAJO.
        for (int n = 1; n <= TECLAS_DE_ATAJO; ++n)
            EXPECT_EQ(d.lista_de(n)->currentIndex(), 0);
        // Clearing touches the lists alone; the stored text has to stay as it was until Save is
        // pressed.
        EXPECT_EQ(db->get_config(QString(CLAVE_ATAJOS)), guardado);
        QTest::mouseClick(d.boton_cancelar, Qt::LeftButton);
        EXPECT_FALSE(d.guardado);
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    EXPECT_EQ(db->get_config(QString(CLAVE_ATAJOS)), guardado);

    // A second dialog loads the stored shortcuts again, so this round starts with keys assigned
    // and not from the lists cleared before.
    DialogoAtajos d(nullptr, *db, destinos);
    d.show();
    QTest::mouseClick(d.boton_quitar_todos, Qt::LeftButton);
    QTest::mouseClick(d.boton_guardar, Qt::LeftButton);
    // With nothing assigned an empty JSON object is stored, the same text texto_de_atajos gives
    // for no shortcuts.
    EXPECT_EQ(db->get_config(QString(CLAVE_ATAJOS)), QStringLiteral("{}"));
}
