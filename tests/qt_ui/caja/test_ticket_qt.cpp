// The ticket and receipt dialogs over a real store: a recorded sale, the register's printers
// through fake CUPS commands, and saving into a temporary "tickets" folder.
#include "qt_ui/caja/ticket_qt.h"

#include "caja/ticket.h"
#include "comun/comun_ventas.h"
#include "comun/cups_falso.h"
#include "qt_ui/comun/comprobar_que_cabe.h"
#include "qt_ui/comun/modales.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>

namespace {

// A file that cannot be opened reads as an empty string, so a save that wrote nothing shows up as
// a failed text comparison. Decoding as UTF-8 keeps the accented names comparable.
QString leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The amounts agree with each other: 500 owed less 200 paid leaves 300, repeated in total_abonado
// and queda. Only the date varies, because the proposed file name depends on it.
Registro comprobante(const char *fecha)
{
    Registro c = Registro::parse(R"({"cliente": "María López", "cobro": "admin",
        "metodo_pago": "Efectivo", "partes": [
        {"etiqueta": "Venta #000001", "nota": "", "saldo_antes": 500.0, "aplicado": 200.0, "saldo_despues": 300.0}],
        "total_abonado": 200.0, "queda": 300.0})");
    c["fecha"] = fecha;
    return c;
}

} // namespace

class PapelDeLaCaja : public ConTienda
{
protected:
    void SetUp() override
    {
        ConTienda::SetUp();
        // ComprobanteDeAbono passes this same shop name to the text generator and compares the
        // whole receipt, so the two must change together.
        db->set_config("nombre_quelmora", "Papelería Azul");
        empleado("admin", "Ana Administradora");
        const qint64 p = producto("Lápiz HB", 12.5);
        const qint64 v = variante(p, 100);
        // 3 × 12.50 = 37.50: the whole-peso rounding charges 38.
        venta_id = db->registrar_venta({renglon(v, p, "Lápiz HB", 3, 12.5)}, "Efectivo", "", 50.0, "admin");
        // The sale is read back after recording, so the dialog draws what the store holds,
        // including the rounded charge, and not the values typed above.
        const VentaConDetalle leida = db->obtener_venta(venta_id);
        venta = *leida.venta;
        detalle = leida.detalle;
        // Only the path is set. A test that calls guardar_en directly makes the folder first,
        // while GuardarPropondeLaCarpetaYElNombre expects the save button to manage without that.
        tickets = carpeta.filePath("tickets");
    }
    std::unique_ptr<DialogoTicket> dialogo()
    {
        auto d = std::make_unique<DialogoTicket>(nullptr, *db, venta, detalle);
        // Set after construction and before any save, so files land in the temporary folder.
        d->carpeta_tickets = tickets;
        return d;
    }
    qint64 venta_id = 0;
    Fila venta;
    Filas detalle;
    QString tickets;
};

TEST_F(PapelDeLaCaja, TicketDeUnaVentaRegistrada)
{
    auto d = dialogo();
    // The number is padded with zeros to six digits: sale 1 gives "Ticket #000001". The proposed
    // file name uses the same padding.
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Ticket #%1").arg(venta_id, 6, 10, QLatin1Char('0')));
    ASSERT_TRUE(d->imagen.has_value());
    EXPECT_EQ(d->imagen->width(), 576);
    ASSERT_FALSE(d->vista->pixmap().isNull());
    // The picture keeps its own width of 576, while the preview is fitted to the usable width of
    // the scroll area.
    EXPECT_EQ(d->vista->pixmap().width(), ticket_qt::ancho_util(d->area));

    // The text form as the customer would get it: charged 38, no "saved -0.50".
    const QString ruta = QDir(tickets).filePath("ticket.TXT");
    VigilanteDeModales modales;
    QDir().mkpath(tickets);
    // The upper-case extension of this path must still select the text form.
    ASSERT_TRUE(d->guardar_en(ruta));
    const QString texto = leer(ruta);
    // The article row keeps the exact 3 × 12.50 = 37.50 and only the total is rounded. Change is
    // taken from the rounded figure: 50 - 38 = 12. The runs of spaces are part of the check, since
    // they hold the columns in line.
    EXPECT_TRUE(texto.contains("Lápiz HB                3     12.50     37.50")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("                       TOTAL:     38.00"));
    EXPECT_TRUE(texto.contains("                    Recibido:     50.00"));
    EXPECT_TRUE(texto.contains("                      Cambio:     12.00"));
    EXPECT_TRUE(texto.contains("Atendido por: Ana Administradora"));
    EXPECT_FALSE(texto.contains("Ahorraste"));
    EXPECT_FALSE(texto.contains("Promoción"));
    QApplication::processEvents();
    ASSERT_EQ(modales.titulos(), QStringList{"Guardado"});
    EXPECT_EQ(modales.texto_de("Guardado"), QStringLiteral("El ticket se guardó en:\n") + ruta);
}

TEST_F(PapelDeLaCaja, GuardarPropondeLaCarpetaYElNombre)
{
    auto d = dialogo();
    QString propuesto, titulo, filtros;
    // Takes the place of the file dialog: it notes what was proposed and returns that path, as if
    // the user had accepted it unchanged.
    d->elegir_archivo = [&](QWidget *, const QString &t, const QString &ruta, const QString &f) {
        titulo = t;
        propuesto = ruta;
        filtros = f;
        return ruta;
    };
    VigilanteDeModales modales;
    d->boton_guardar->click();
    EXPECT_EQ(titulo, QStringLiteral("Guardar el ticket"));
    EXPECT_EQ(propuesto, QDir(tickets).filePath(QStringLiteral("ticket_%1.png").arg(venta_id, 6, 10, QLatin1Char('0'))));
    EXPECT_EQ(filtros, QStringLiteral("Imagen PNG (*.png);;Texto (*.txt)"));
    // Loading the image back from the proposed path proves that a readable picture was written
    // there at full size, not at the preview's.
    const QImage guardada(propuesto);
    EXPECT_EQ(guardada.size(), d->imagen->size());
    // Cancelling the file dialog saves nothing and says nothing.
    d->elegir_archivo = [](QWidget *, const QString &, const QString &, const QString &) { return QString(); };
    // Drops what the first save left in the watcher, so the emptiness checked below speaks of the
    // cancelled save.
    modales.vistas.clear();
    d->boton_guardar->click();
    QApplication::processEvents();
    EXPECT_TRUE(modales.vistas.isEmpty());
}

TEST_F(PapelDeLaCaja, GuardarQueFallaLoDice)
{
    auto d = dialogo();
    // One extension that is not offered, then a folder that does not exist, once for the image and
    // once for the text, since both forms must report the failure.
    const QStringList malas = {QDir(tickets).filePath("ticket.xyz"),
                               carpeta.filePath("no_existe/ticket.png"),
                               carpeta.filePath("no_existe/ticket.txt")};
    for (const QString &ruta : malas) {
        SCOPED_TRACE(ruta.toStdString());
        // A new watcher for each path, so the exact one-title list cannot pick up the notice of
        // the previous round.
        VigilanteDeModales modales;
        EXPECT_FALSE(d->guardar_en(ruta));
        QApplication::processEvents();
        ASSERT_EQ(modales.titulos(), QStringList{"No se pudo guardar"});
        const QString t = modales.texto_de("No se pudo guardar");
        EXPECT_TRUE(t.startsWith(QStringLiteral("No se pudo guardar el ticket en:\n") + ruta + "\n\n"));
        EXPECT_TRUE(t.contains("\n\nDetalle: "));
        EXPECT_FALSE(QFile::exists(ruta));
    }
}

TEST_F(PapelDeLaCaja, ImprimeEnLaPredeterminadaDelRegistro)
{
    CupsFalso cups;
    cups.guion("lp", "request id is Mostrador-3 (1 file(s))\n");
    auto d = dialogo();
    {
        VigilanteDeModales modales;
        d->boton_imprimir->click();
        QApplication::processEvents();
        EXPECT_EQ(modales.texto_de("Enviado"), QStringLiteral("El ticket se mandó a la impresora."));
        EXPECT_FALSE(cups.argumentos("lp").contains("-d")); // none marked: the system's default
    }
    // The printers are added while the dialog is already open, so the second click passes only if
    // the register is consulted at print time. Oficina comes first but is not marked as default;
    // the queue used must be Termica_80.
    db->agregar_impresora("Oficina", "HP_Oficina", false);
    db->agregar_impresora("Mostrador", "Termica_80", true);
    {
        VigilanteDeModales modales;
        d->boton_imprimir->click();
        QApplication::processEvents();
        EXPECT_EQ(cups.argumentos("lp").mid(0, 2), (QStringList{"-d", "Termica_80"}));
    }
    // Exit code 1 with text on the error output: the user must see that text first and the hint
    // about the settings after it.
    cups.guion("lp", "", "lp: Error - The printer or class does not exist.\n", 1);
    VigilanteDeModales modales;
    d->boton_imprimir->click();
    QApplication::processEvents();
    EXPECT_EQ(modales.titulos(), QStringList{"No se pudo imprimir"});
    EXPECT_EQ(modales.texto_de("No se pudo imprimir"),
              QStringLiteral("lp: Error - The printer or class does not exist.\n\nRevisa la impresora "
                             "en Configuración → Implementación → Impresoras."));
    // Checked after two accepted jobs and a failed one, so the temporary files have to go in both
    // outcomes.
    EXPECT_TRUE(cups.restos_temporales().isEmpty());
}

TEST_F(PapelDeLaCaja, VentaDanadaNoSeDibujaYNoHaceNada)
{
    // A row with a total but no id cannot become a ticket. The constructor must still finish,
    // leaving imagen empty and the reason in the preview label.
    Fila sin_id;
    sin_id.poner("total", 10.0);
    DialogoTicket d(nullptr, *db, sin_id, detalle);
    EXPECT_FALSE(d.imagen.has_value());
    EXPECT_TRUE(d.vista->text().startsWith("No se pudo generar el ticket:\n")) << d.vista->text().toStdString();
    VigilanteDeModales modales;
    // Both buttons still exist. The test holds whether they are disabled, as click() then does
    // nothing, or their handlers return early.
    d.boton_imprimir->click();
    d.boton_guardar->click();
    QApplication::processEvents();
    EXPECT_TRUE(modales.vistas.isEmpty());
}

TEST_F(PapelDeLaCaja, ComprobanteDeAbono)
{
    DialogoComprobanteAbono d(nullptr, *db, comprobante("2026-03-15 14:30:05"));
    d.carpeta_tickets = tickets;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Comprobante de abono"));
    ASSERT_TRUE(d.imagen.has_value());
    QString propuesto;
    d.elegir_archivo = [&](QWidget *, const QString &, const QString &ruta, const QString &) {
        propuesto = ruta;
        // The path returned differs from the one proposed: a .png name was offered, and the .txt
        // chosen here decides that text is written.
        return QDir(tickets).filePath("abono.txt");
    };
    VigilanteDeModales modales;
    d.boton_guardar->click();
    QApplication::processEvents();
    // The name is the receipt's date with its separators removed: 2026-03-15 14:30:05 becomes
    // 20260315143005.
    EXPECT_EQ(QFileInfo(propuesto).fileName(), QStringLiteral("abono_20260315143005.png"));
    EXPECT_EQ(leer(QDir(tickets).filePath("abono.txt")),
              generar_comprobante_abono_texto("Papelería Azul", comprobante("2026-03-15 14:30:05")));
    EXPECT_EQ(modales.texto_de("Guardado"),
              QStringLiteral("El comprobante se guardó en:\n") + QDir(tickets).filePath("abono.txt"));

    DialogoComprobanteAbono sin_fecha(nullptr, *db, comprobante(""));
    sin_fecha.elegir_archivo = [&](QWidget *, const QString &, const QString &ruta, const QString &) {
        propuesto = ruta;
        return QString();
    };
    sin_fecha.carpeta_tickets = tickets;
    sin_fecha.boton_guardar->click();
    // With a blank date the name still needs fourteen digits. Only their pattern is checked, since
    // the receipt gives no value to compare with. The empty path returned above cancels the save.
    EXPECT_TRUE(QRegularExpression("^abono_\\d{14}\\.png$").match(QFileInfo(propuesto).fileName()).hasMatch())
        << propuesto.toStdString();
}

TEST_F(PapelDeLaCaja, CabenEnElMostrador)
{
    auto d = dialogo();
    comprobar_que_cabe(d.get());
    DialogoComprobanteAbono c(nullptr, *db, comprobante("2026-03-15 14:30:05"));
    comprobar_que_cabe(&c);
}
