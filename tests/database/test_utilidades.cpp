/*
 * Checks small text helpers against tables of cases, then how the business logo is found and
 * converted to WebP for the app. The logo tests share a fixture with a database and a temporary
 * folder: they write image files there, name one in the logo_path setting or leave it unset, and
 * look at the path chosen or the bytes returned. A conversion is remembered by path, modification
 * time and side, so the tests set file times by hand and use fresh names where an earlier result
 * could answer. The last test asks for the logo from several threads at once.
 */
#include "comun/comun.h"
#include "database/utilidades.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using namespace utilidades;

// Builds a row without a query. Values are matched to columns by position, so both lists must have
// the same order and length.
Fila fila_con(const QStringList &columnas, const QList<QVariant> &valores)
{
    return Fila(std::make_shared<const QStringList>(columnas), valores);
}

TEST(Utilidades, DescripcionDeVariante)
{
    const QStringList columnas{"id", "talla", "color"};
    // A null QVariant stands for a NULL column. The separator appears only when both parts have
    // text, so a lone size or colour comes out bare.
    const struct
    {
        QVariant talla, color;
        const char *esperada;
    } casos[] = {
        {"A4", "Azul", "A4 / Azul"},
        {"A4", QVariant(), "A4"},
        {QVariant(), "Azul", "Azul"},
        {"", "Rojo", "Rojo"},
        {QVariant(), QVariant(), ""},
        {"", "", ""},
    };
    for (const auto &c : casos) {
        const QString esperada = QString::fromUtf8(c.esperada);
        const Fila f = fila_con(columnas, {1, c.talla, c.color});
        // The same row goes through four forms (row, optional row, map and JSON), and the
        // overloads must agree on each.
        EXPECT_EQ(descripcion_de_variante(f), esperada);
        EXPECT_EQ(descripcion_de_variante(std::optional<Fila>(f)), esperada);
        EXPECT_EQ(descripcion_de_variante(f.a_mapa()), esperada);
        EXPECT_EQ(descripcion_de_variante(f.a_registro()), esperada);
    }
    // A missing key counts as empty; a null row gives the empty text.
    EXPECT_EQ(descripcion_de_variante(fila_con({"color"}, {"Verde"})), "Verde");
    EXPECT_EQ(descripcion_de_variante(QVariantMap{{"talla", "Carta"}}), "Carta");
    EXPECT_EQ(descripcion_de_variante(Registro::parse(R"({"color": "Negro"})")), "Negro");
    EXPECT_EQ(descripcion_de_variante(std::optional<Fila>()), "");
    EXPECT_EQ(descripcion_de_variante(Fila()), "");
    EXPECT_EQ(descripcion_de_variante(Registro()), "");
}

TEST(Utilidades, NombreConVariante)
{
    // The parentheses are added only when there is a description; a null text and an empty one
    // both leave the name bare.
    EXPECT_EQ(nombre_con_variante("Cuaderno", "A4 / Azul"), "Cuaderno (A4 / Azul)");
    EXPECT_EQ(nombre_con_variante("Cuaderno", QString()), "Cuaderno");
    EXPECT_EQ(nombre_con_variante("Cuaderno", ""), "Cuaderno");
    EXPECT_EQ(nombre_con_variante(u"Lápiz"_s, "Rojo"), u"Lápiz (Rojo)"_s);
}

TEST(Utilidades, FormatoDescuento)
{
    // Numbers keep six significant digits and drop trailing zeros: 33.333333 gives 33.3333, 10.0
    // gives 10, and 1234567 switches to exponent form. Negative zero must not print a sign. Text
    // is read as a number, and what cannot be read counts as 0.
    const struct
    {
        QVariant valor;
        const char *texto;
    } casos[] = {
        {10, "10%"},
        {10.0, "10%"},
        {12.5, "12.5%"},
        {QVariant(), "0%"},
        {0, "0%"},
        {-0.0, "0%"},
        {0.0, "0%"},
        {33.333333, "33.3333%"},
        {100.0, "100%"},
        {5.05, "5.05%"},
        {1234567.0, "1.23457e+06%"},
        {QStringLiteral("15"), "15%"},
        {QStringLiteral("mucho"), "0%"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(_formato_descuento(c.valor), QString::fromLatin1(c.texto)) << c.texto;
    EXPECT_EQ(_formato_descuento(12.5), "12.5%");
}

TEST(Utilidades, NombreConTresPalabras)
{
    // Words are separated by runs of any whitespace, tabs and line breaks included, and the empty
    // pieces between blanks do not count: "Ana  Ruiz   " has two words. Short particles do count,
    // so "Juan de la Cruz" has four.
    const struct
    {
        QString nombre;
        bool esperado;
    } casos[] = {
        {u"María López Pérez"_s, true},
        {"  Ana   Ruiz  Soto ", true},
        {"Ana\tRuiz\nSoto", true},
        {"Juan de la Cruz", true},
        {"Ana Ruiz", false},
        {"Ana  Ruiz   ", false},
        {"", false},
        {QString(), false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(_nombre_tiene_al_menos_3_palabras(c.nombre), c.esperado)
            << c.nombre.toStdString();
}

TEST(Utilidades, DestinoDeAtajo)
{
    // A bare name gets "tab:" in front, while text that already starts with "tab:" or "accion:"
    // passes unchanged. Normalising twice is therefore harmless: "clientes" becomes "tab:clientes"
    // and stays so.
    const struct
    {
        QString destino;
        const char *esperado;
    } casos[] = {
        {"clientes", "tab:clientes"},
        {"tab:ventas", "tab:ventas"},
        {"accion:nueva_venta", "accion:nueva_venta"},
        {"", "tab:"},
        {QString(), "tab:"},
        {"Tab:ventas", "tab:Tab:ventas"}, // the prefixes are compared exactly
    };
    for (const auto &c : casos)
        EXPECT_EQ(_normalizar_destino_atajo(c.destino), QString::fromLatin1(c.esperado));
}

TEST(Utilidades, ValidarTextoDeNombre)
{
    // Judges the characters only, not whether a name is present. Letters up to U+00FF, blanks,
    // apostrophes and hyphens pass; digits, dots and underscores do not.
    const struct
    {
        QString valor;
        bool valido;
    } casos[] = {
        {"", true},
        {u"José O'Brien-Núñez"_s, true},
        {u"ÀÿÑñ Ü"_s, true},
        {"Ana\tRuiz", true},
        {"Ana1", false},
        {"Ana.", false},
        {"Ana_Ruiz", false},
        {u"Łukasz"_s, false}, // beyond U+00FF
        {u"Ana😀"_s, false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(_validar_texto_nombre(c.valor), c.valido) << c.valor.toStdString();
}

// ---- The business logo -------------------------------------------------------------------

class ConLogo : public ConBaseDatos
{
protected:
    // A fatal failure here keeps the test body from running, so no test writes into a folder that
    // was not created.
    void SetUp() override
    {
        ConBaseDatos::SetUp();
        ASSERT_TRUE(logos.isValid());
    }

    QString en_logos(const QString &nombre) const { return logos.filePath(nombre); }

    // Paints in ARGB32 and converts afterwards, because convertToFormat builds the palette an
    // indexed image needs. The file type follows from the extension of the path. An ASSERT in a
    // helper leaves only the helper, not the test that called it.
    void guardar_imagen(const QString &ruta, int ancho, int alto,
                        QImage::Format formato = QImage::Format_RGB32)
    {
        QImage img(ancho, alto, QImage::Format_ARGB32);
        img.fill(QColor(200, 30, 40));
        img = img.convertToFormat(formato);
        ASSERT_TRUE(img.save(ruta)) << ruta.toStdString();
    }

    // Truncates first, so that a shorter content leaves no tail of the old one. The file is closed
    // on return, before the caller sets its time.
    void escribir(const QString &ruta, const QByteArray &contenido)
    {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenido);
    }

    // Call this after writing the contents, since a write gives the file a new modification time.
    void poner_hora(const QString &ruta, const QDateTime &hora)
    {
        QFile f(ruta);
        // Opened for reading and writing because Qt empties a file opened for writing only.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(hora, QFileDevice::FileModificationTime));
    }

    // Missing data gives a null image, so a size comparison fails cleanly instead of dereferencing
    // an empty optional.
    static QImage leer_webp(const std::optional<QByteArray> &datos)
    {
        if (!datos)
            return QImage();
        return QImage::fromData(*datos, "webp");
    }

    QTemporaryDir logos;
};

TEST_F(ConLogo, RutaDelLogo)
{
    EXPECT_FALSE(ruta_del_logo(*db, logos.path()).has_value());

    guardar_imagen(en_logos("logo.jpg"), 10, 10);
    EXPECT_EQ(ruta_del_logo(*db, logos.path()), en_logos("logo.jpg"));

    // The extensions are tried in order: .png before .jpg.
    guardar_imagen(en_logos("logo.png"), 10, 10);
    EXPECT_EQ(ruta_del_logo(*db, logos.path()), en_logos("logo.png"));

    // The setting names a file of the folder.
    guardar_imagen(en_logos("marca.jpeg"), 10, 10);
    // The setting wins although logo.png and logo.jpg are both there.
    db->set_config("logo_path", "marca.jpeg");
    EXPECT_EQ(ruta_del_logo(*db, logos.path()), en_logos("marca.jpeg"));

    // An absolute path is used unchanged.
    QTemporaryDir otra;
    const QString fuera = QDir(otra.path()).filePath("otro.bmp");
    guardar_imagen(fuera, 10, 10);
    db->set_config("logo_path", fuera);
    EXPECT_EQ(ruta_del_logo(*db, logos.path()), fuera);

    // A setting naming a file that is gone falls back to the logo files of the folder.
    QFile::remove(en_logos("logo.png"));
    db->set_config("logo_path", "ya_no_existe.png");
    EXPECT_EQ(ruta_del_logo(*db, logos.path()), en_logos("logo.jpg"));
}

TEST_F(ConLogo, SiNoSePuedeLeerElAjusteBuscaLosArchivosDeLaCarpeta)
{
    guardar_imagen(en_logos("marca.png"), 10, 10);
    guardar_imagen(en_logos("logo.webp"), 10, 10);
    db->set_config("logo_path", "marca.png");
    // Makes reading the setting fail. The error must not reach the caller, and marca.png must not
    // be chosen, since nothing names it any more.
    db->conn->ejecutar("DROP TABLE config");
    db->conn->commit();
    EXPECT_EQ(ruta_del_logo(*db, logos.path()), en_logos("logo.webp"));
}

TEST_F(ConLogo, ReduceSinDeformarNiAgrandar)
{
    // Both sides are scaled by lado over the longer side and rounded: 333 × 256 / 1000 = 85.2
    // gives 85, and 200 × 256 / 300 = 170.7 gives 171. For 5000 × 10 the height comes to 0.5, and
    // one pixel must remain.
    const struct
    {
        int ancho, alto, lado;
        QImage::Format formato;
        int ancho_final, alto_final;
    } casos[] = {
        {600, 300, 256, QImage::Format_RGB32, 256, 128},
        {300, 600, 256, QImage::Format_ARGB32, 128, 256},
        {1000, 333, 256, QImage::Format_RGB32, 256, 85},
        {200, 300, 256, QImage::Format_RGB32, 171, 256},
        {100, 50, 256, QImage::Format_RGB32, 100, 50}, // never enlarged
        {512, 512, 64, QImage::Format_Grayscale8, 64, 64},
        {400, 100, 100, QImage::Format_Indexed8, 100, 25},
        {5000, 10, 256, QImage::Format_RGB32, 256, 1},
    };
    int n = 0;
    for (const auto &c : casos) {
        // A new name for each case, so the conversion remembered for the previous file cannot
        // answer for this one.
        const QString nombre = QStringLiteral("logo%1.png").arg(n++);
        guardar_imagen(en_logos(nombre), c.ancho, c.alto, c.formato);
        db->set_config("logo_path", nombre);
        const std::optional<QByteArray> datos = logo_para_la_app(*db, c.lado, logos.path());
        ASSERT_TRUE(datos.has_value()) << nombre.toStdString();
        // A WebP file starts with "RIFF", four bytes of size and then "WEBP", hence the look at
        // offset 8.
        EXPECT_TRUE(datos->startsWith("RIFF") && datos->mid(8, 4) == "WEBP");
        const QImage leida = leer_webp(datos);
        EXPECT_EQ(leida.size(), QSize(c.ancho_final, c.alto_final))
            << c.ancho << "x" << c.alto << " en " << c.lado;
    }
}

TEST_F(ConLogo, EnderezaSegunLaOrientacion)
{
    // A 400 × 200 photograph whose EXIF orientation tag (6) says "turn 90° clockwise to view".
    QImage img(400, 200, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    ASSERT_TRUE(buf.open(QIODevice::WriteOnly));
    ASSERT_TRUE(img.save(&buf, "jpeg"));
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    // The 34 bytes count the length field itself: 2 + 6 for the name + 8 for the header + 2 for
    // the entry count + 12 for the entry + 4 of closing zeros.
    const QByteArray exif = QByteArray::fromHex("FFE10022"            // APP1, 34 bytes
                                                "457869660000"        // "Exif\0\0"
                                                "4D4D002A00000008"    // big-endian TIFF header
                                                "0001"                // one entry
                                                "011200030000000100060000" // Orientation = 6
                                                "00000000");
    // The segment goes right after the two-byte start marker, ahead of the others.
    jpeg.insert(2, exif);
    escribir(en_logos("logo.jpg"), jpeg);
    // QImage's constructor ignores the orientation, which proves that the swapped sides below come
    // from the conversion.
    ASSERT_EQ(QImage(en_logos("logo.jpg")).size(), QSize(400, 200)); // stored sideways

    // Turned, the picture is 200 × 400; reducing 400 to 256 takes 200 to 128.
    const QImage leida = leer_webp(logo_para_la_app(*db, LADO_LOGO_APP, logos.path()));
    EXPECT_EQ(leida.size(), QSize(128, 256));
}

TEST_F(ConLogo, SinLogoOConUnArchivoQueNoEsImagen)
{
    EXPECT_FALSE(logo_para_la_app(*db, LADO_LOGO_APP, logos.path()).has_value());
    // The name is enough for the file to be found, but its content cannot be decoded: the result
    // is empty, not an exception. The earlier answer for a folder without a logo must not hide the
    // new file.
    escribir(en_logos("logo.png"), "esto no es una imagen");
    EXPECT_FALSE(logo_para_la_app(*db, LADO_LOGO_APP, logos.path()).has_value());
}

TEST_F(ConLogo, ConvierteSoloCuandoCambiaLaMarca)
{
    const QString ruta = en_logos("logo.png");
    // A fixed time, so that two different contents can carry exactly the same one.
    const QDateTime hora1 = QDateTime::fromSecsSinceEpoch(1700000000);
    guardar_imagen(ruta, 600, 300);
    poner_hora(ruta, hora1);
    const std::optional<QByteArray> primera = logo_para_la_app(*db, LADO_LOGO_APP, logos.path());
    ASSERT_TRUE(primera.has_value());

    // Same path, time and side: the stored copy comes back, so the file is not read again
    // (its content is no longer an image, but its modification time is unchanged).
    const QByteArray original = [&] {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    escribir(ruta, "ya no es una imagen");
    poner_hora(ruta, hora1);
    EXPECT_EQ(logo_para_la_app(*db, LADO_LOGO_APP, logos.path()), primera);
    EXPECT_EQ(logo_para_la_app(*db, LADO_LOGO_APP, logos.path()), primera);

    // Another side converts again, and so does a new modification time.
    EXPECT_FALSE(logo_para_la_app(*db, 64, logos.path()).has_value());
    // Path, time and side are those that returned the stored copy a moment ago, yet now the result
    // is empty: only the latest conversion is kept, and the request for side 64 replaced it.
    EXPECT_FALSE(logo_para_la_app(*db, LADO_LOGO_APP, logos.path()).has_value());
    poner_hora(ruta, hora1.addSecs(60));
    EXPECT_FALSE(logo_para_la_app(*db, LADO_LOGO_APP, logos.path()).has_value());
    // A failed conversion is remembered too, until the file changes.
    escribir(ruta, original);
    // The image is good again but carries the time of the failed attempt, so the remembered
    // failure still answers; only the later time below makes it convert.
    poner_hora(ruta, hora1.addSecs(60));
    EXPECT_FALSE(logo_para_la_app(*db, LADO_LOGO_APP, logos.path()).has_value());
    poner_hora(ruta, hora1.addSecs(120));
    EXPECT_EQ(leer_webp(logo_para_la_app(*db, LADO_LOGO_APP, logos.path())).size(),
              QSize(256, 128));
}

TEST_F(ConLogo, VariosHilosALaVez)
{
    guardar_imagen(en_logos("logo.png"), 900, 600);
    const std::optional<QByteArray> esperado = logo_para_la_app(*db, 200, logos.path());
    ASSERT_TRUE(esperado.has_value());
    std::vector<std::thread> hilos;
    // Sized before the threads start, so the vector never moves. Each thread writes only its own
    // element, which needs no lock.
    std::vector<std::optional<QByteArray>> resultados(6);
    // The index is captured by value because it changes while the threads run; the rest is
    // captured by reference and outlives them thanks to the joins below.
    for (size_t i = 0; i < resultados.size(); ++i)
        hilos.emplace_back([&, i] {
            // Each thread opens its own Database, as the LAN servers do.
            Database propia(ruta);
            // Alternating sides keeps replacing the one remembered conversion while other threads
            // ask for it. The last round, 19, is odd and asks for 200, the side of the expected
            // bytes.
            for (int vuelta = 0; vuelta < 20; ++vuelta)
                resultados[i] = logo_para_la_app(propia, vuelta % 2 ? 200 : 100, logos.path());
        });
    // Joining comes before the results are read, and a std::thread destroyed while still joinable
    // would end the program.
    for (std::thread &h : hilos)
        h.join();
    for (const auto &r : resultados)
        EXPECT_EQ(r, esperado);
}

} // namespace
