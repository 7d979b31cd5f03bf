// The report preview and its ways out: printer choice, PDF, mail and messaging share.
#include "comun/cups_falso.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/comun/tienda_ui.h"
#include "qt_ui/reportes/reporte_salida_qt.h"
#include "qt_ui/comun/comprobar_que_cabe.h"
#include "reportes/correo.h"
#include "reportes/reporte.h"
#include "reportes/salida_reporte.h"
#include "reportes/servidores_prueba.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Takes one small report through the preview and each way out of it, with fakes at the far end:
// CUPS commands, a local mail server and a replaced link opener. The preview and the messaging
// dialog receive the report sheet itself, while the mail dialog receives its PDF bytes. A modal
// watcher has to exist before a click that opens a box, or the test would wait on it for good.
// Buttons are found by their exact text, so a changed label breaks these tests.
class SalidaReporteUi : public ConTiendaUi
{
protected:
    // A report with no rows is enough for the dialogs and quick to draw; the long list has a test
    // of its own.
    HojaReporte hoja = reporte::generar_recargas_imagen("Mi Tienda", "Todo", {});
    // Lists the texts of the buttons a user would see. isVisibleTo() answers as if the window were
    // open, so it also works before show(), and the order of the result counts when lists are
    // compared.
    QStringList botones(QWidget *w)
    {
        QStringList r;
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->isVisibleTo(w))
                r << b->text();
        return r;
    }
};

// Gives the first button with exactly that text, icon included, or null. The tests use the result
// at once, so the label must be copied as the dialog writes it.
QPushButton *boton(QWidget *w, const QString &texto)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == texto)
            return b;
    return nullptr;
}

} // namespace

TEST_F(SalidaReporteUi, LaVistaPreviaCabeYMuestraSusAcciones)
{
    ConPantalla netbook(NETBOOK); // these dialogs fit themselves as they are built
    DialogoReporte d(nullptr, *db, hoja, "recargas_20261215_0930.pdf");
    EXPECT_EQ(d.windowTitle(), "Vista previa del reporte");
    comprobar_que_cabe(&d);
    EXPECT_EQ(botones(&d), (QStringList{"🖨 Imprimir", "Exportar PDF", "✉ Enviar por correo",
                                        "💬 WhatsApp", "Cerrar"}));
    // The last argument takes away the ways out: such a report can only be looked at and closed.
    DialogoReporte solo(nullptr, *db, hoja, "nosotros.pdf", false);
    solo.show();
    EXPECT_EQ(botones(&solo), QStringList{"Cerrar"});
}

TEST_F(SalidaReporteUi, UnReporteLargoSePrevisualizaSinUnaImagenCompleta)
{
    FilasReporte filas;
    // Ten thousand rows make a sheet far taller than any screen, which is the case where drawing
    // one whole image would cost too much memory.
    for (int i = 0; i < 10000; ++i)
        filas.append({{"codigo", "C"}, {"nombre_producto", QStringLiteral("P%1").arg(i)},
                      {"color", ""}, {"categoria", ""}, {"tipo_producto", ""},
                      {"precio_costo_efectivo", 1.0}, {"precio_venta_efectivo", 2.0},
                      {"stock", 5}, {"stock_minimo", 1}});
    const HojaReporte larga = reporte::generar_inventario_imagen("T", "Todo", filas);
    ConPantalla netbook(NETBOOK); // these dialogs fit themselves as they are built
    DialogoReporte d(nullptr, *db, larga, "inventario.pdf");
    comprobar_que_cabe(&d);
    auto *area = d.findChild<QScrollArea *>("area_reporte");
    ASSERT_NE(area, nullptr);
    // More than 25 pixels for each of the 10,000 rows, so the scroll bar covers the whole list and
    // not just a first part.
    EXPECT_GT(area->verticalScrollBar()->maximum(), 250000);
    // Half way down, text appears only if the view draws the part it is scrolled to.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
    const QImage vista = area->viewport()->grab().toImage();
    // Somewhere in the middle of the list there is text on white.
    int oscuros = 0;
    // Each comparison adds 0 or 1, so this counts the pixels darker than 100 on a scale of 0 to
    // 255: the ink of the letters.
    for (int y = 0; y < vista.height(); ++y)
        for (int x = 0; x < vista.width(); ++x)
            oscuros += qGray(vista.pixel(x, y)) < 100;
    EXPECT_GT(oscuros, 100);
}

TEST_F(SalidaReporteUi, ImprimirSegunLasImpresorasConfiguradas)
{
    CupsFalso cups; // never the machine's own printers
    // Sets what the fake lp prints, so the sending code reads a successful answer.
    cups.guion("lp", "request id is termica_caja-1 (1 file(s))\n");
    {
        VigilanteDeModales v; // answers "No" to the question
        ConPantalla netbook(NETBOOK); // these dialogs fit themselves as they are built
        DialogoReporte d(nullptr, *db, hoja, "r.pdf");
        d.show();
        boton(&d, "🖨 Imprimir")->click();
        // Without printers the user is asked about the system's default one. The list holds a
        // single title, so after the "No" no result box came up.
        EXPECT_EQ(v.titulos(), QStringList{"Sin impresoras configuradas"});
        EXPECT_TRUE(v.texto_de("Sin impresoras configuradas").contains("predeterminada del sistema"));
    }
    // The last argument makes it the default printer of the shop.
    db->agregar_impresora("Caja", "termica_caja", true);
    {
        VigilanteDeModales v;
        ConPantalla netbook(NETBOOK); // these dialogs fit themselves as they are built
        DialogoReporte d(nullptr, *db, hoja, "r.pdf");
        d.show();
        boton(&d, "🖨 Imprimir")->click();
        // One printer: no question, straight to it, and the outcome is shown.
        EXPECT_EQ(v.titulos(), QStringList{"Impresión"});
        EXPECT_EQ(v.texto_de("Impresión"), "Reporte enviado a la impresora.");
        EXPECT_TRUE(cups.argumentos("lp").contains("termica_caja"));
    }
    // With two printers the choice is offered even though one of them is the default.
    db->agregar_impresora("Oficina", "laser_oficina");
    {
        VigilanteDeModales v; // the choice is cancelled: nothing prints
        ConPantalla netbook(NETBOOK); // these dialogs fit themselves as they are built
        DialogoReporte d(nullptr, *db, hoja, "r.pdf");
        d.show();
        boton(&d, "🖨 Imprimir")->click();
        // No "Impresión" box follows, which is how a cancelled choice shows that nothing was sent.
        EXPECT_EQ(v.titulos(), QStringList{"Elegir impresora"});
    }
    // The default goes second on purpose: a dialog that simply took the first one would give "a".
    QList<QVariantMap> impresoras{{{"alias", "A"}, {"nombre_sistema", "a"}, {"predeterminada", 0}},
                                  {{"alias", "B"}, {"nombre_sistema", "b"}, {"predeterminada", 1}}};
    DialogoElegirImpresora elegir(nullptr, impresoras);
    comprobar_que_cabe(&elegir);
    boton(&elegir, "Imprimir")->click();
    EXPECT_EQ(elegir.elegida, "b"); // the default one was preselected
}

TEST_F(SalidaReporteUi, ElCorreoSoloSeRecuerdaTrasUnEnvioLogrado)
{
    SmtpDePrueba smtp(QStringLiteral("normal"));
    ASSERT_GT(smtp.puerto, 0);
    // Makes the mail code accept the certificate of the test server. It is a global setting, so it
    // is emptied again at the end.
    correo::_ca_de_prueba(smtp.ca());
    // An older, unprotected password is sent as stored.
    db->set_config("config_correo",
                   QStringLiteral(R"({"host": "127.0.0.1", "puerto": %1, "usuario": "tienda@prueba.mx",
                                    "contrasena": "secreta", "remitente": "Papelería", "usar_tls": true})")
                       .arg(smtp.puerto));
    db->set_config("correo_quelmora", "tienda@prueba.mx");
    // Built once and shared by the three dialogs below, which take finished bytes and do not draw
    // the report again.
    const QByteArray pdf = bytes_pdf_de(hoja);
    {
        VigilanteDeModales v;
        ConPantalla netbook(NETBOOK); // these dialogs fit themselves as they are built
        DialogoEnviarCorreo d(nullptr, *db, pdf, "reporte_20261215_0930.pdf");
        comprobar_que_cabe(&d);
        // The subject is made from the file name: the extension goes and underscores turn into
        // spaces.
        EXPECT_EQ(d.campo_asunto()->text(), "Tienda — reporte 20261215 0930");
        // An address without @ is refused in the dialog, and the try leaves no remembered
        // recipient.
        d.campo_para()->setText("sin-arroba");
        boton(&d, "Enviar")->click();
        EXPECT_EQ(v.texto_de("Error"), "Ingresa un correo de destinatario válido.");
        EXPECT_TRUE(db->get_config("ultimo_correo_destinatario").isEmpty());
    }
    // Same server, another password: the address is now valid, so the failure comes from the
    // sending itself.
    db->set_config("config_correo",
                   QStringLiteral(R"({"host": "127.0.0.1", "puerto": %1, "usuario": "tienda@prueba.mx",
                                    "contrasena": "otra", "usar_tls": true})")
                       .arg(smtp.puerto));
    {
        VigilanteDeModales v;
        ConPantalla netbook(NETBOOK); // these dialogs fit themselves as they are built
        DialogoEnviarCorreo d(nullptr, *db, pdf, "reporte.pdf");
        d.show();
        d.campo_para()->setText("contador@prueba.mx");
        boton(&d, "Enviar")->click();
        EXPECT_EQ(v.titulos(), QStringList{"Error al enviar"});
        EXPECT_FALSE(d.enviado);
        // The dialog stays open after a failure, so what was typed is not lost and can be sent
        // again.
        EXPECT_TRUE(d.isVisible());
        // A recipient is remembered only after a mail went out; otherwise a mistyped one would be
        // offered the next time.
        EXPECT_TRUE(db->get_config("ultimo_correo_destinatario").isEmpty());
    }
    db->set_config("config_correo",
                   QStringLiteral(R"({"host": "127.0.0.1", "puerto": %1, "usuario": "tienda@prueba.mx",
                                    "contrasena": "secreta", "usar_tls": true})")
                       .arg(smtp.puerto));
    {
        VigilanteDeModales v;
        ConPantalla netbook(NETBOOK); // these dialogs fit themselves as they are built
        DialogoEnviarCorreo d(nullptr, *db, pdf, "reporte.pdf");
        d.show();
        // The text of the button carries the address from correo_quelmora, and pressing it fills
        // in the recipient without typing.
        boton(&d, "📩 Usar el correo de la tienda (tienda@prueba.mx)")->click();
        // A subject of only spaces counts as empty and is replaced by the general one checked
        // below.
        d.campo_asunto()->setText("   ");
        boton(&d, "Enviar")->click();
        EXPECT_EQ(v.titulos(), QStringList{"Enviado"});
        EXPECT_TRUE(d.enviado);
        EXPECT_EQ(db->get_config("ultimo_correo_destinatario"), "tienda@prueba.mx");
        EXPECT_EQ(smtp.mensaje()["subject"].toString(), "Reporte de la tienda");
    }
    correo::_ca_de_prueba(QString());
}

TEST_F(SalidaReporteUi, SinCuentaDeCorreoSeAvisa)
{
    VigilanteDeModales v;
    ConPantalla netbook(NETBOOK); // these dialogs fit themselves as they are built
    DialogoReporte d(nullptr, *db, hoja, "r.pdf");
    d.show();
    boton(&d, "✉ Enviar por correo")->click();
    // The notice comes in place of the mail dialog: nobody writes a message that cannot be sent.
    EXPECT_EQ(v.titulos(), QStringList{"Correo no configurado"});
}

TEST_F(SalidaReporteUi, WhatsappGuardaElPdfYAbreElEnlace)
{
    struct { QList<QUrl> abiertos; } enlaces;
    // Kept to be put back later, because the opener is shared by the whole program.
    const auto antes = abridor_de_enlaces();
    // Notes the link instead of starting a browser. Returning true stands for a link that opened.
    abridor_de_enlaces() = [&](const QUrl &url) {
        enlaces.abiertos << url;
        return true;
    };
    const QString destino = sub("compartido.pdf");
    {
        VigilanteDeModales v;
        ConPantalla netbook(NETBOOK); // these dialogs fit themselves as they are built
        DialogoEnviarWhatsapp d(nullptr, *db, hoja, "recargas_20261215_0930.pdf");
        comprobar_que_cabe(&d);
        d.campo_numero()->setText("55 1234 567");
        boton(&d, "Guardar PDF y abrir WhatsApp")->click(); // nine digits
        EXPECT_EQ(v.texto_de("Error"),
                  "Ingresa un número válido, con código de país (mínimo 10 dígitos).");
        // Cancelling the save opens nothing and stores nothing.
        d.campo_numero()->setText(" +52 (1) 55-1234-5678 ");
        // No answer was prepared for the file chooser, so the watcher closes it and the save
        // counts as cancelled.
        boton(&d, "Guardar PDF y abrir WhatsApp")->click();
        EXPECT_TRUE(enlaces.abiertos.isEmpty());
        EXPECT_TRUE(db->get_config("ultimo_whatsapp_numero").isEmpty());
        EXPECT_FALSE(d.abierto);
        // Plays the user who picks a path and accepts. accept() is protected in QFileDialog, so it
        // is called by name through the meta-object.
        v.al_abrirse("Guardar reporte", [&](QWidget *w) {
            auto *f = qobject_cast<QFileDialog *>(w);
            f->selectFile(destino);
            QMetaObject::invokeMethod(f, "accept");
        });
        boton(&d, "Guardar PDF y abrir WhatsApp")->click();
        EXPECT_TRUE(d.abierto);
        EXPECT_TRUE(v.titulos().contains("Listo"));
    }
    // Put back before the checks, since ASSERT_EQ can leave the test early and the lambda refers
    // to local variables that end with it.
    abridor_de_enlaces() = antes;
    EXPECT_TRUE(QFile::exists(destino));
    // The number is remembered as typed, without the outer spaces; only the link uses the bare
    // digits.
    EXPECT_EQ(db->get_config("ultimo_whatsapp_numero"), "+52 (1) 55-1234-5678");
    ASSERT_EQ(enlaces.abiertos.size(), 1);
    // "+52 (1) 55-1234-5678" becomes 5215512345678, and the message is percent-encoded: %20 for a
    // space, %22 for the quotes round the file name.
    EXPECT_EQ(enlaces.abiertos[0].toString(QUrl::FullyEncoded),
              "https://wa.me/5215512345678?text=Te%20comparto%20el%20reporte%20%22recargas_"
              "20261215_0930.pdf%22%20%E2%80%94%20adjunto%20el%20PDF%20a%20continuaci%C3%B3n.");
}

TEST_F(SalidaReporteUi, NombresDeArchivoSeguros)
{
    struct Caso { const char *entrada; const char *salida; };
    // No slash, line break or leading dot survives, a missing .pdf is added and an empty name gets
    // a default one. Accents and inner spaces stay as they are.
    for (const Caso &c : {Caso{"reporte_20261215_0930.pdf", "reporte_20261215_0930.pdf"},
                          Caso{"../../etc/passwd", "_._etc_passwd.pdf"},
                          Caso{"historial_ana lópez.pdf", "historial_ana lópez.pdf"},
                          Caso{"", "reporte.pdf"}, Caso{"a\nb.pdf", "a_b.pdf"}})
        EXPECT_EQ(nombre_de_archivo_seguro(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.salida))
            << c.entrada;
    // Keeps the digits and nothing else. It does not judge the length: eight digits pass here, and
    // the minimum of ten is a matter for the dialog.
    EXPECT_EQ(normalizar_numero_whatsapp("+52 (55) 12-34"), "52551234");
    EXPECT_EQ(normalizar_numero_whatsapp(""), "");
}

