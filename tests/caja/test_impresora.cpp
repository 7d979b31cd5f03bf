// Listing printers and printing one image through fake CUPS commands first on PATH.
#include "caja/impresora.h"
#include "comun/cups_falso.h"

#include <QImage>

namespace {
// The size of 40 by 30 is what the print test looks for in the file that lp received.
QImage imagen_de_prueba()
{
    QImage i(40, 30, QImage::Format_RGB32);
    i.fill(Qt::white);
    i.setPixel(5, 5, qRgb(0, 0, 0));
    return i;
}
} // namespace

TEST(DetectarImpresoras, LeeLasLineasPrinterEnLocaleC)
{
    CupsFalso cups;
    // Only lines that start with "printer" and carry a name count, so the indented alert, the bare
    // word and the last line are left out. A disabled printer is still listed.
    cups.guion("lpstat", "printer Termica_80 is idle.  enabled since Sat 26 Dec 2026\n"
                         "\tAlerts: none\n"
                         "printer Oficina disabled since Fri\n"
                         "printer\n"
                         "impresora rara\n");
    EXPECT_EQ(detectar_impresoras_sistema(), (QStringList{"Termica_80", "Oficina"}));
    EXPECT_TRUE(motivo_de_no_detectar().isEmpty());
    EXPECT_EQ(cups.argumentos("lpstat"), QStringList{"-p"});
    // The parser looks for an English word, so lpstat has to run in the C locale; a translated
    // output would give an empty list.
    EXPECT_EQ(cups.locale_visto("lpstat"), QStringLiteral("C|C"));
}

TEST(DetectarImpresoras, SinImpresorasNoEsUnaFalla)
{
    CupsFalso cups;
    // With no printers lpstat ends with code 1 and writes to its error output. That has to be read
    // as an empty list, without leaving a reason.
    cups.guion("lpstat", "", "lpstat: No destinations added.\n", 1);
    EXPECT_TRUE(detectar_impresoras_sistema().isEmpty());
    EXPECT_TRUE(motivo_de_no_detectar().isEmpty());
}

TEST(DetectarImpresoras, FallasDejanMotivoYLaSiguienteLoBorra)
{
    CupsFalso cups;
    // The fake command sleeps for 5 seconds and the call below waits only 500 ms, so the name it
    // would print comes too late to count.
    cups.guion("lpstat", "printer Tarde is idle\n", "", 0, 5);
    EXPECT_TRUE(detectar_impresoras_sistema(500).isEmpty());
    EXPECT_TRUE(motivo_de_no_detectar().startsWith(
        QStringLiteral("No se pudo consultar el sistema de impresión (")))
        << motivo_de_no_detectar().toStdString();

    cups.quitar("lpstat");
    const QByteArray path = qgetenv("PATH");
    // Removing the fake is not enough, as a real lpstat could be found further along PATH. It is
    // narrowed to the fake folder for this one call and put back straight after.
    qputenv("PATH", cups.bin.toLocal8Bit());
    EXPECT_TRUE(detectar_impresoras_sistema().isEmpty());
    qputenv("PATH", path);
    EXPECT_TRUE(motivo_de_no_detectar().startsWith(
        QStringLiteral("No se pudo consultar el sistema de impresión (")));
    EXPECT_TRUE(motivo_de_no_detectar().endsWith(QStringLiteral(").")));

    CupsFalso otra;
    otra.guion("lpstat", "printer Nueva is idle\n");
    EXPECT_EQ(detectar_impresoras_sistema(), QStringList{"Nueva"});
    // The reason belongs to the latest query only, so a successful one has to clear what the
    // failures before it left.
    EXPECT_TRUE(motivo_de_no_detectar().isEmpty());
}

TEST(ImprimirImagen, MandaElPngALp)
{
    CupsFalso cups;
    cups.guion("lp", "request id is Termica-12 (1 file(s))\n");
    const Resultado<bool> r = imprimir_imagen(imagen_de_prueba(), "Termica_80");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.mensaje, QStringLiteral("Ticket enviado a la impresora."));
    const QStringList args = cups.argumentos("lp");
    // The count must be right before the arguments are indexed. The file to print comes last,
    // after the printer and the option.
    ASSERT_EQ(args.size(), 5);
    EXPECT_EQ(args.mid(0, 4), (QStringList{"-d", "Termica_80", "-o", "fit-to-page"}));
    EXPECT_TRUE(args[4].endsWith(".png"));
    EXPECT_EQ(cups.locale_visto("lp"), QStringLiteral("C|C"));
    // lp got the image itself, and nothing is left behind.
    QImage recibida(QDir(cups.bin).filePath("lp.archivo"), "PNG");
    EXPECT_EQ(recibida.size(), QSize(40, 30));
    EXPECT_TRUE(cups.restos_temporales().isEmpty()) << cups.restos_temporales().join(",").toStdString();
}

TEST(ImprimirImagen, SinNombreVaALaPredeterminada)
{
    CupsFalso cups;
    cups.guion("lp", "");
    // A null and an empty QString both mean the default printer. The "-d" and its value drop out
    // together, which leaves three of the five arguments.
    for (const QString &nombre : {QString(), QStringLiteral("")}) {
        EXPECT_TRUE(imprimir_imagen(imagen_de_prueba(), nombre).ok);
        const QStringList args = cups.argumentos("lp");
        EXPECT_FALSE(args.contains("-d"));
        EXPECT_EQ(args.size(), 3);
    }
}

TEST(ImprimirImagen, CadaFallaConSuFrase)
{
    // Each case sets what the fake lp prints, its exit code and how long it sleeps, next to the
    // time the call will wait. What lp wrote becomes the message without its line break, from
    // either output; if it wrote nothing a general phrase is used. The last case sleeps 5 seconds
    // against a limit of 400 ms.
    struct Caso
    {
        const char *nombre;
        QByteArray salida, error;
        int codigo, dormir, espera_ms;
        QString esperado;
    } casos[] = {
        {"error de lp", "", "lp: The printer or class does not exist.\n", 1, 0, 30000,
         "lp: The printer or class does not exist."},
        {"solo salida normal", "algo salio mal\n", "", 2, 0, 30000, "algo salio mal"},
        {"nada", "", "", 1, 0, 30000, "No se pudo enviar a la impresora seleccionada."},
        {"tarda", "", "", 0, 5, 400, "La impresora tardó demasiado en responder."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        CupsFalso cups;
        cups.guion("lp", c.salida, c.error, c.codigo, c.dormir);
        const Resultado<bool> r = imprimir_imagen(imagen_de_prueba(), "X", c.espera_ms);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.mensaje, c.esperado);
        // The temporary image has to be removed on every failure too, including when lp is cut off
        // for taking too long.
        EXPECT_TRUE(cups.restos_temporales().isEmpty());
    }
}

TEST(ImprimirImagen, SinComandoLp)
{
    CupsFalso cups;
    cups.quitar("lp");
    const QByteArray path = qgetenv("PATH");
    // As with lpstat, PATH is reduced to the fake folder so that an lp installed on the machine is
    // not found.
    qputenv("PATH", cups.bin.toLocal8Bit());
    const Resultado<bool> r = imprimir_imagen(imagen_de_prueba());
    qputenv("PATH", path);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.mensaje,
              QStringLiteral("Este sistema no tiene un comando de impresión de imágenes disponible."));
    EXPECT_TRUE(cups.restos_temporales().isEmpty());

    // A null image has no pixels to save. PATH is already restored here, and the message differs
    // from the one for a missing command.
    const Resultado<bool> vacia = imprimir_imagen(QImage());
    EXPECT_FALSE(vacia.ok);
    EXPECT_TRUE(vacia.mensaje.startsWith("Error al imprimir: "));
}
