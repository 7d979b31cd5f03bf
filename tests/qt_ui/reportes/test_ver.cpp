// The contact and version windows: the version check against a stand-in catalogue on 127.0.0.1
// through the real query, the download address rule, a window closed while its check runs, and
// the contact window without its picture files.
#include "qt_ui/reportes/ver_qt.h"

#include "comun/comun.h"
#include "comun/servidor_prueba.h"
#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/comun/comprobar_que_cabe.h"
#include "qt_ui/reportes/reporte_salida_qt.h"
#include "reportes/reporte_tarjetas.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace ver_qt;

// Swaps two process-wide hooks, the link opener and the version query, so a test can read which
// addresses were opened and decide what a check answers. Both are reached through functions that
// hand back a reference, so a replacement would outlive its test if TearDown did not put the old
// one back.
class Ver : public ConBaseDatos
{
protected:
    void SetUp() override
    {
        ConBaseDatos::SetUp();
        abridor_anterior = abridor_de_enlaces();
        // The recorder captures `this`, so it must not stay installed once the fixture is gone.
        // Returning true tells the caller that the link did open.
        abridor_de_enlaces() = [this](const QUrl &u) {
            abiertos << u.toString();
            return true;
        };
        consulta_anterior = consulta_de_version();
    }
    // The query a test installs may hold references to locals of that test, such as `termino`, so
    // it has to be replaced before another test can run.
    void TearDown() override
    {
        abridor_de_enlaces() = abridor_anterior;
        consulta_de_version() = consulta_anterior;
        ConBaseDatos::TearDown();
    }
    // The catalogue answers `entrada` as this system's entry.
    void catalogo(const std::string &entrada)
    {
        // `entrada` is spliced raw into the JSON, so it must be complete key and value pairs
        // without outer braces. It is captured by value because the handler runs after this method
        // has returned. Assigning the new server destroys the previous one, which lets a table of
        // cases call this once per row.
        servidor = std::make_unique<ServidorDePrueba>([entrada](httplib::Server &s) {
            s.Get("/sistemas.json", [entrada](const httplib::Request &, httplib::Response &r) {
                r.set_content(R"({"sistemas": [{"id": "velostra", )" + entrada + "}]}",
                              "application/json");
            });
        });
        const QString url = servidor->url("/sistemas.json");
        consulta_de_version() = [url] { return version::consultar_ultima_version(url); };
    }
    // The search button comes back when a check ends, with or without success, so it marks the end
    // of both. isVisibleTo() tells whether it would be seen if the dialog were shown, which works
    // for a dialog never put on screen. A failed ASSERT leaves only this helper, not the calling
    // test.
    static void esperar(DialogoVersion &d)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.boton_buscar->isVisibleTo(&d); }, 5000));
    }

    std::function<bool(const QUrl &)> abridor_anterior;
    std::function<version::Consulta()> consulta_anterior;
    std::unique_ptr<ServidorDePrueba> servidor;
    QStringList abiertos;
};

TEST_F(Ver, VersionNuevaConPesoYDescargaSoloPorHttps)
{
    // The installed version is 1.0.1: publishing that same number gives "actualizado", while 1.0.2
    // and 1.0.10 are announced. In the second row the address is plain http, so the button still
    // shows but opens the downloads page instead of the file.
    const struct
    {
        std::string entrada;
        const char *estado;
        bool descarga;
        // Null when no download is offered, which skips the click below.
        const char *abre;
    } casos[] = {
        {R"("descargaVersion": "1.0.10", "descargaTamanoMB": 85, "descargaUrl": "https://d.example/v.exe")",
         "Hay una versión nueva en la página: 1.0.10  (85 MB)", true, "https://d.example/v.exe"},
        {R"("descargaVersion": "1.0.2", "descargaUrl": "http://d.example/v.exe")",
         "Hay una versión nueva en la página: 1.0.2", true, version::PAGINA_DESCARGAS},
        {R"("descargaVersion": "1.0.1")", "Tu sistema está actualizado.", false, nullptr},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.entrada);
        catalogo(c.entrada);
        abiertos.clear();
        // The constructor starts the check, so the catalogue must be in place first. The event
        // loop has not turned yet when the next two checks run, so the dialog still has to show
        // the search in progress.
        DialogoVersion d;
        EXPECT_EQ(d.estado->text(), "Buscando actualizaciones…");
        EXPECT_FALSE(d.boton_buscar->isVisibleTo(&d));
        esperar(d);
        EXPECT_EQ(d.estado->text(), QString::fromUtf8(c.estado));
        EXPECT_EQ(d.boton_descargar->isVisibleTo(&d), c.descarga);
        if (c.abre) {
            d._descargar();
            EXPECT_EQ(abiertos, QStringList{QString::fromUtf8(c.abre)});
        }
    }
}

TEST_F(Ver, SinConexionElMensajeYOtraVezBuscar)
{
    // Port 1 on this machine stands for a catalogue that cannot be reached. The 2-second limit
    // stays under the 5 seconds that esperar() allows, so a slow failure still ends in time.
    consulta_de_version() = [] {
        return version::consultar_ultima_version(QStringLiteral("http://127.0.0.1:1/x.json"), "velostra", 2);
    };
    DialogoVersion d;
    esperar(d);
    EXPECT_EQ(d.estado->text(), "No se pudo conectar. Revisa tu conexión a internet.");
    EXPECT_FALSE(d.boton_descargar->isVisibleTo(&d));
    // Without the maker's logo file its name stands in.
    EXPECT_EQ(d.logo->text(), "Quorvel");
    EXPECT_TRUE(cabe_en_pantalla(&d, NETBOOK));
}

TEST_F(Ver, CerrarMientrasBuscaEsperaAlHilo)
{
    // Atomic because the worker writes it while the test's own thread reads it.
    std::atomic<bool> termino{false};
    // The 300 ms pause keeps the query running past the end of the block below. The answer is a
    // good one with a newer version, so a late delivery would have something to show.
    consulta_de_version() = [&termino] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        termino = true;
        version::Consulta c;
        c.ok = true;
        c.datos["version"] = "9.0";
        return c;
    };
    {
        // The inner block makes the destructor run before `termino` is read. If it did not wait,
        // the worker would later write to a local of a test that had ended.
        DialogoVersion d;
        EXPECT_TRUE(d.hilo->isRunning());
    }
    // The window waited for its worker: nothing runs on after it.
    EXPECT_TRUE(termino.load());
    // Delivers whatever the worker left queued, which must not reach the destroyed window.
    QCoreApplication::processEvents();
}

TEST_F(Ver, ContactoSinArchivosCopiaElCorreo)
{
    DialogoContacto d(nullptr, *db);
    EXPECT_EQ(d.video, nullptr);
    EXPECT_EQ(d.windowTitle(), "Contacto");
    EXPECT_TRUE(d.copiado->text().isEmpty());
    // One call does two things: it puts the address on the clipboard and opens a mailto link. The
    // recorded list is compared whole, so a second link would show up.
    d.copiar_correo();
    EXPECT_EQ(d.copiado->text(), "Dirección copiada al portapapeles");
    EXPECT_EQ(QApplication::clipboard()->text(), QString(CORREO));
    EXPECT_EQ(abiertos, QStringList{QStringLiteral("mailto:") + QString(CORREO)});
    d.boton_facebook->click();
    EXPECT_EQ(abiertos.last(), QString(FACEBOOK));
    EXPECT_TRUE(cabe_en_pantalla(&d, NETBOOK));
}

TEST_F(Ver, CompatibilidadEnLaVistaPreviaSinAcciones)
{
    db->set_config("nombre_quelmora", "Papelería Azul");
    // The returned dialog belongs to the caller, hence the unique_ptr.
    std::unique_ptr<DialogoReporte> d(abrir_compatibilidad(nullptr, *db));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->hoja().ancho(), 900);
    QStringList botones;
    // Hidden buttons are still children of the dialog, so they are filtered out and only what the
    // user would see is listed.
    for (QPushButton *b : d->findChildren<QPushButton *>())
        if (b->isVisibleTo(d.get()))
            botones << b->text();
    EXPECT_EQ(botones, QStringList{"Cerrar"});
    comprobar_que_cabe(d.get());
    // On this computer the system row names the running system and memory is measured.
    const compatibilidad::Diagnostico diag = diagnostico_equipo(1366, 768, 100);
    EXPECT_NE(diag.partes[0].detectado, "No se pudo detectar");
    EXPECT_TRUE(diag.partes[1].detectado.endsWith(" GB"));
    EXPECT_EQ(diag.partes[3].puntos, 17);
}

// ---- Cards ------------------------------------------------------------------------------------

namespace {

// The card the dialog must show at `indice`, counter included.
QImage tarjeta_esperada(Database &db, const std::vector<contenido_ver::Tarjeta> &tarjetas,
                        int indice, const QString &categoria, const QString &etiqueta)
{
    // There is no bounds check: `indice` must lie between 0 and size() - 1. It counts from zero
    // and the printed counter from one, so index 43 of 44 is drawn as card 44.
    const contenido_ver::Tarjeta &t = tarjetas[size_t(indice)];
    return reporte::generar_consejo_imagen(nombre_negocio(db), indice + 1, int(tarjetas.size()),
                                           t.titulo, t.texto, t.icono, 640, categoria, etiqueta)
        .imagen_completa();
}

} // namespace

TEST_F(Ver, LosConsejosDanLaVueltaEnAmbosSentidos)
{
    db->set_config("nombre_quelmora", "Papelería Azul");
    std::unique_ptr<DialogoPaginado> d(abrir_consejos(nullptr, *db));
    const auto &consejos = contenido_ver::CONSEJOS_SISTEMA();
    // The wrap below relies on this size: going back from 0 must land on 43, and forward from 43
    // on 0.
    ASSERT_EQ(consejos.size(), 44u);
    EXPECT_EQ(d->windowTitle(), "Consejos del sistema");
    EXPECT_EQ(d->boton_siguiente->text(), "Siguiente consejo ▶");
    EXPECT_EQ(d->indice(), 0);
    d->boton_anterior->click();
    EXPECT_EQ(d->indice(), 43);
    // Whole rendered images are compared, so a wrong title, text, icon or counter would be noticed
    // at once.
    EXPECT_EQ(d->imagen(), tarjeta_esperada(*db, consejos, 43, "Consejos del sistema", "Consejo"));
    d->boton_siguiente->click();
    EXPECT_EQ(d->indice(), 0);
    EXPECT_EQ(d->imagen(), tarjeta_esperada(*db, consejos, 0, "Consejos del sistema", "Consejo"));
    d->siguiente();
    EXPECT_EQ(d->indice(), 1);
    comprobar_que_cabe(d.get());
}

TEST_F(Ver, LosLineamientosAbrenEnElPrimero)
{
    std::unique_ptr<DialogoPaginado> d(abrir_lineamientos(nullptr, *db));
    const auto &lineamientos = contenido_ver::LINEAMIENTOS_SISTEMA();
    ASSERT_EQ(lineamientos.size(), 6u);
    EXPECT_EQ(d->indice(), 0);
    EXPECT_EQ(d->imagen(), tarjeta_esperada(*db, lineamientos, 0, "Lineamientos", "Lineamiento"));
    // Six steps over six cards visit 1, 2, 3, 4, 5 and then 0 again.
    for (int i = 0; i < 6; ++i)
        d->siguiente();
    EXPECT_EQ(d->indice(), 0);
    d->boton_cerrar->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    comprobar_que_cabe(d.get());
}

TEST_F(Ver, NosotrosEnLaVistaPreviaSinAcciones)
{
    db->set_config("nombre_quelmora", "Papelería Azul");
    std::unique_ptr<DialogoReporte> d(abrir_nosotros(nullptr, *db));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->hoja().ancho(), 900);
    QStringList botones;
    for (QPushButton *b : d->findChildren<QPushButton *>())
        if (b->isVisibleTo(d.get()))
            botones << b->text();
    EXPECT_EQ(botones, QStringList{"Cerrar"});
    comprobar_que_cabe(d.get());
}
