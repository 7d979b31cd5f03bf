/*
 * Runs the background update check and the button that announces it, mostly against servers on
 * this machine. A catalogue or a raw port plays the far end and a counter wraps the real query.
 * The searcher runs that query on another thread, and its `nueva` signal brings the news to the
 * button through the event loop. A test must therefore keep the loop turning after buscar() before
 * it reads signals or timers. A check can outlive its searcher, so what the query touches is
 * shared or declared earlier.
 */
#include "comun/comun.h"
#include "comun/servidor_prueba.h"
#include "qt_ui/shell/actualizacion_qt.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A catalogue on 127.0.0.1 publishing `version` (and `peso` when given) for this system; the
// answer of "/lento" waits `espera_ms` first.
class Catalogo
{
public:
    // The handlers capture `this` and read the fields on each request, so a test can change the
    // version or the delay after the server is up. "/roto" answers status 500, a failure that
    // comes from a server that was reached.
    Catalogo()
        : servidor_([this](httplib::Server &s) {
              s.Get("/sistemas.json", [this](const httplib::Request &, httplib::Response &r) {
                  r.set_content(documento(), "application/json");
              });
              s.Get("/lento", [this](const httplib::Request &, httplib::Response &r) {
                  // The document is built after the pause, so a slow answer carries what is
                  // published when the pause ends, not when the request came in.
                  std::this_thread::sleep_for(std::chrono::milliseconds(espera_ms.load()));
                  r.set_content(documento(), "application/json");
              });
              s.Get("/roto",
                    [](const httplib::Request &, httplib::Response &r) { r.status = 500; });
          })
    {
    }
    // Leaving out `peso` clears an earlier one: after publishing 1.0.2 with 85, publishing 1.0.3
    // alone sends no size.
    void publicar(const std::string &version, Registro peso = Registro())
    {
        std::lock_guard<std::mutex> l(cerrojo_);
        version_ = version;
        peso_ = peso;
    }
    QString url(const char *ruta = "/sistemas.json") const { return servidor_.url(ruta); }
    std::atomic<int> espera_ms{0};

private:
    std::string documento()
    {
        // Version and size are read under one lock, so an answer never mixes values from two calls
        // to publicar().
        std::lock_guard<std::mutex> l(cerrojo_);
        Registro entrada = {{"id", "velostra"}, {"descargaVersion", version_}};
        // A null size leaves the key out of the entry altogether instead of sending a null.
        if (!peso_.is_null())
            entrada["descargaTamanoMB"] = peso_;
        // Another system comes first in the list, so the query has to find its entry by id and
        // cannot just take the first.
        Registro doc = {{"sistemas", Registro::array({{{"id", "otro"}}, entrada})}};
        return doc.dump();
    }
    std::mutex cerrojo_;
    std::string version_ = "1.0.1";
    Registro peso_;
    // Declared last on purpose: the mutex and the data exist before the server can answer, and
    // they are destroyed only after it is gone.
    ServidorDePrueba servidor_;
};

// A TCP port on 127.0.0.1 that accepts and then either hangs up at once or never says a word.
class PuertoCrudo
{
public:
    explicit PuertoCrudo(bool colgar) : colgar_(colgar)
    {
        escucha_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed structure leaves the port at 0, which asks the system for any free one.
        // getsockname() below reads back which one was given, so parallel runs do not clash.
        sockaddr_in dir{};
        dir.sin_family = AF_INET;
        dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(escucha_, reinterpret_cast<sockaddr *>(&dir), sizeof dir);
        ::listen(escucha_, 8);
        socklen_t largo = sizeof dir;
        ::getsockname(escucha_, reinterpret_cast<sockaddr *>(&dir), &largo);
        puerto_ = ntohs(dir.sin_port);
        // Started last, once the socket listens and the port is known. Since this is the
        // constructor's body, the mutex and the list declared after `hilo_` exist already.
        hilo_ = std::thread([this] {
            for (;;) {
                // Blocks until a client comes. It returns a negative value once the destructor
                // shuts the listening socket down, and that ends the thread.
                const int c = ::accept(escucha_, nullptr, nullptr);
                if (c < 0)
                    return;
                if (colgar_) {
                    ::close(c);
                } else {
                    // Keeping the descriptor open is what makes the port silent: closing it would
                    // tell the client at once, while this way it waits until its own limit.
                    std::lock_guard<std::mutex> l(cerrojo_);
                    abiertas_.push_back(c);
                }
            }
        });
    }
    // The order matters: shutdown() wakes the thread blocked in accept(), where close() alone may
    // not, and without that join() would never return. After the join nobody else touches
    // `abiertas_`, so it is read without the lock.
    ~PuertoCrudo()
    {
        ::shutdown(escucha_, SHUT_RDWR);
        ::close(escucha_);
        hilo_.join();
        for (int c : abiertas_)
            ::close(c);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/sistemas.json").arg(puerto_); }

private:
    bool colgar_;
    int escucha_ = -1;
    int puerto_ = 0;
    std::thread hilo_;
    std::mutex cerrojo_;
    std::vector<int> abiertas_;
};

// The real query of `url`, counting how many checks have finished (so a test can wait for the
// threads it started).
struct Contador
{
    // Shared with the queries handed out, so a thread that ends after this object is gone still
    // has a counter to raise.
    std::shared_ptr<std::atomic<int>> terminadas = std::make_shared<std::atomic<int>>(0);

    ConsultaDeVersion de(const QString &url, int espera_segundos = version::ESPERA_MAXIMA) const
    {
        // Copies the pointer instead of capturing `this`, so the query does not depend on the life
        // of the Contador.
        return [url, espera_segundos, terminadas = terminadas] {
            version::Consulta c = version::consultar_ultima_version(
                url, QString::fromLatin1(version::ID_SISTEMA), espera_segundos);
            // Counted before the searcher gets the result, so reaching `n` does not yet mean that
            // its signal has arrived.
            ++*terminadas;
            return c;
        };
    }
    // Waits for `n` finished checks and lets their queued results arrive.
    bool esperar(int n, int ms = 15000) const
    {
        const bool ok = QTest::qWaitFor([&] { return terminadas->load() >= n; }, ms);
        // Turns the event loop a little longer, since the last result may still be on its way from
        // the worker to this thread.
        QTest::qWait(30);
        return ok;
    }
};

} // namespace

TEST(BuscadorDeActualizaciones, OfreceSoloUnaVersionMasNueva)
{
    struct Caso
    {
        const char *publicada;
        bool avisa;
    };
    const Caso casos[] = {
        {"1.0.2", true},   {"1.0.1", false}, {"1.0.0", false}, {"0.9.9", false},
        {"1.0.1.0", true}, {"1.10.0", true}, {"", false},
    };
    Catalogo catalogo;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.publicada);
        catalogo.publicar(c.publicada);
        Contador contador;
        BuscadorDeActualizaciones buscador(nullptr, contador.de(catalogo.url()));
        BotonActualizacion boton;
        QObject::connect(&buscador, &BuscadorDeActualizaciones::nueva, &boton,
                         &BotonActualizacion::mostrar);
        QSignalSpy nuevas(&buscador, &BuscadorDeActualizaciones::nueva);
        buscador.buscar();
        ASSERT_TRUE(contador.esperar(1));
        EXPECT_EQ(nuevas.count(), c.avisa ? 1 : 0);
        EXPECT_EQ(!boton.isHidden(), c.avisa);
        // An answer with nothing newer is still a good answer, so it must not arm the retry.
        EXPECT_FALSE(buscador.temporizador_reintento()->isActive());
        EXPECT_EQ(buscador.avisada().has_value(), c.avisa);
    }
}

TEST(BuscadorDeActualizaciones, CadaVersionSeAnunciaUnaVez)
{
    Catalogo catalogo;
    catalogo.publicar("1.0.2", 85);
    Contador contador;
    BuscadorDeActualizaciones buscador(nullptr, contador.de(catalogo.url()));
    BotonActualizacion boton;
    QObject::connect(&buscador, &BuscadorDeActualizaciones::nueva, &boton,
                     &BotonActualizacion::mostrar);
    QSignalSpy nuevas(&buscador, &BuscadorDeActualizaciones::nueva);

    buscador.buscar();
    ASSERT_TRUE(contador.esperar(1));
    ASSERT_EQ(nuevas.count(), 1);
    EXPECT_FALSE(boton.isHidden());
    EXPECT_EQ(boton.publicada, QStringLiteral("1.0.2"));
    EXPECT_EQ(boton.toolTip(),
              QStringLiteral("Ya salió la versión 1.0.2 (85 MB). Tienes la 1.0.1.\n"
                             "Clic para ir a la página del sistema y ver lo que trae."));
    // The first at(0) picks the emission, the second its first argument.
    const Registro datos = nuevas.at(0).at(0).value<Registro>();
    // The catalogue entry gave no download address, so the downloads page takes its place.
    EXPECT_EQ(texto_de(datos, "url"), QString::fromLatin1(version::PAGINA_DESCARGAS));

    // The next periodic check with the same version changes nothing.
    buscador.buscar();
    ASSERT_TRUE(contador.esperar(2));
    EXPECT_EQ(nuevas.count(), 1);

    // A later one is announced and updates the tooltip.
    catalogo.publicar("1.0.3");
    buscador.buscar();
    ASSERT_TRUE(contador.esperar(3));
    ASSERT_EQ(nuevas.count(), 2);
    EXPECT_EQ(*buscador.avisada(), QStringLiteral("1.0.3"));
    EXPECT_TRUE(boton.toolTip().startsWith(QStringLiteral("Ya salió la versión 1.0.3. Tienes")));
}

TEST(BuscadorDeActualizaciones, UnFalloProgramaOtroIntentoYUnExitoLoQuita)
{
    Catalogo catalogo;
    PuertoCrudo cuelga(true);
    const std::pair<const char *, QString> fallas[] = {
        {"conexión cortada", cuelga.url()},
        {"error del servidor", catalogo.url("/roto")},
    };
    // One failure comes from the connection and the other from the server's status. Both must arm
    // the same one-shot retry and announce nothing.
    for (const auto &[que, url] : fallas) {
        SCOPED_TRACE(que);
        Contador contador;
        BuscadorDeActualizaciones buscador(nullptr, contador.de(url));
        QSignalSpy nuevas(&buscador, &BuscadorDeActualizaciones::nueva);
        buscador.buscar();
        ASSERT_TRUE(contador.esperar(1));
        EXPECT_EQ(nuevas.count(), 0);
        EXPECT_TRUE(buscador.temporizador_reintento()->isActive());
        EXPECT_TRUE(buscador.temporizador_reintento()->isSingleShot());
        EXPECT_EQ(buscador.temporizador_reintento()->interval(), actualizacion::REINTENTO_MS);
    }

    // The retry runs a check; its success stops the retry.
    catalogo.publicar("1.0.1");
    Contador contador;
    BuscadorDeActualizaciones buscador(nullptr, contador.de(catalogo.url()));
    // Armed by hand with 10 ms in place of REINTENTO_MS, so the test does not wait for the real
    // interval.
    buscador.temporizador_reintento()->start(10);
    ASSERT_TRUE(contador.esperar(1));
    // A failed check would have armed it again, so finding it idle shows that the retry succeeded.
    EXPECT_FALSE(buscador.temporizador_reintento()->isActive());
}

TEST(BuscadorDeActualizaciones, UnaConsultaQueFallaConExcepcionCuentaComoFallo)
{
    std::atomic<bool> paso{false};
    // Thrown on the worker thread, where an exception that escaped would end the whole program.
    // Contador is not used here because a throw would skip its count, so the test waits for the
    // retry timer instead. `paso` shows that the query really ran.
    BuscadorDeActualizaciones buscador(nullptr, [&paso]() -> version::Consulta {
        paso = true;
        throw std::runtime_error("sin red");
    });
    buscador.buscar();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return buscador.temporizador_reintento()->isActive(); }, 5000));
    EXPECT_TRUE(paso.load());
}

TEST(BuscadorDeActualizaciones, LaVentanaSigueViva)
{
    // A 5-second silence before the catalogue answers, then a port that never answers at all:
    // the interface keeps turning the whole time.
    Catalogo catalogo;
    catalogo.publicar("1.0.2");
    catalogo.espera_ms = 5000;
    PuertoCrudo mudo(false);
    // The columns are a label, the address, the limit in seconds and whether news is expected. The
    // first case succeeds only while ESPERA_MAXIMA is above the 5 seconds of silence. The second
    // gives up after 2, so the test stays short.
    const std::tuple<const char *, QString, int, bool> casos[] = {
        {"cinco segundos callado", catalogo.url("/lento"), version::ESPERA_MAXIMA, true},
        {"nunca contesta", mudo.url(), 2, false},
    };
    for (const auto &[que, url, espera, avisa] : casos) {
        SCOPED_TRACE(que);
        Contador contador;
        BuscadorDeActualizaciones buscador(nullptr, contador.de(url, espera));
        QSignalSpy nuevas(&buscador, &BuscadorDeActualizaciones::nueva);
        int latidos = 0;
        QTimer reloj;
        // This timer lives on the test's thread, the one a blocked interface would stop. `latidos`
        // is declared before it and so outlives it.
        QObject::connect(&reloj, &QTimer::timeout, [&latidos] { ++latidos; });
        reloj.start(20);
        QElapsedTimer cronometro;
        cronometro.start();
        buscador.buscar();
        // buscar() returns at once.
        EXPECT_LT(cronometro.elapsed(), 200);
        ASSERT_TRUE(contador.esperar(1, 20000));
        const qint64 transcurrido = cronometro.elapsed();
        // The shorter case lasts about 2 seconds, and 100 ms are left for timer rounding. A check
        // that ended sooner would not have tested the wait.
        EXPECT_GE(transcurrido, 1900);
        // A frozen loop would tick once or twice; a busy machine still gives half of them.
        EXPECT_GE(latidos, int(transcurrido / 40)) << latidos << " en " << transcurrido;
        EXPECT_EQ(nuevas.count(), avisa ? 1 : 0);
        // Running out of time counts as a failure, so only the silent port leaves a retry armed.
        EXPECT_EQ(buscador.temporizador_reintento()->isActive(), !avisa);
    }
}

TEST(BuscadorDeActualizaciones, UnResultadoViejoSeDescarta)
{
    Catalogo catalogo;
    catalogo.publicar("1.0.2");
    catalogo.espera_ms = 600;

    // Stopped while a check runs (a user switch): its result is dropped.
    {
        Contador contador;
        BuscadorDeActualizaciones buscador(nullptr, contador.de(catalogo.url("/lento")));
        QSignalSpy nuevas(&buscador, &BuscadorDeActualizaciones::nueva);
        // iniciar() arms the first and the periodic timer, so there is something for detener() to
        // stop besides the running check.
        buscador.iniciar();
        buscador.buscar();
        buscador.detener();
        buscador.detener(); // harmless when repeated
        EXPECT_FALSE(buscador.temporizador_primera()->isActive());
        EXPECT_FALSE(buscador.temporizador_periodico()->isActive());
        // detener() does not cut the query short: the thread still runs to its end, and the test
        // waits for it to see that its result is ignored.
        ASSERT_TRUE(contador.esperar(1));
        EXPECT_EQ(nuevas.count(), 0);
        EXPECT_FALSE(buscador.avisada().has_value());
    }

    // A newer check makes the earlier one stale: the first check reads a slow catalogue that
    // publishes 1.0.3, the second a quick one with 1.0.2; the late 1.0.3 never counts.
    {
        Catalogo rapido;
        rapido.publicar("1.0.2");
        catalogo.publicar("1.0.3");
        Contador contador;
        const ConsultaDeVersion lenta = contador.de(catalogo.url("/lento"));
        const ConsultaDeVersion pronta = contador.de(rapido.url());
        // Both threads raise this number, hence atomic, and the query keeps its own share of it.
        // The order in which threads reach the query, not the order of the buscar() calls, decides
        // who gets the slow catalogue.
        auto llamadas = std::make_shared<std::atomic<int>>(0);
        BuscadorDeActualizaciones buscador(nullptr,
                                           [=] { return ++*llamadas == 1 ? lenta() : pronta(); });
        QSignalSpy nuevas(&buscador, &BuscadorDeActualizaciones::nueva);
        buscador.buscar();
        // The second check starts only once the first one is on the slow catalogue, so which
        // thread asks which catalogue does not depend on the scheduler.
        for (int i = 0; i < 500 && llamadas->load() < 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(llamadas->load(), 1);
        // Each buscar() raises the generation by one, which is how an older result is told apart
        // from the current one.
        const quint64 antes = buscador.generacion();
        buscador.buscar();
        EXPECT_EQ(buscador.generacion(), antes + 1);
        // Waits for both: the quick 1.0.2 arrives first and the 1.0.3 after its 600 ms. Stopping
        // at one would end the test before the stale result had its chance.
        ASSERT_TRUE(contador.esperar(2));
        ASSERT_EQ(nuevas.count(), 1);
        EXPECT_EQ(texto_de(nuevas.at(0).at(0).value<Registro>(), "version"),
                  QStringLiteral("1.0.2"));
        EXPECT_EQ(*buscador.avisada(), QStringLiteral("1.0.2"));
    }
}

TEST(BuscadorDeActualizaciones, DestruidoConUnaConsultaEnCamino)
{
    Catalogo catalogo;
    catalogo.publicar("1.0.2");
    catalogo.espera_ms = 400;
    Contador contador;
    // Made with new so the test chooses the moment of destruction, while two checks are still
    // inside the 400 ms pause.
    auto *buscador = new BuscadorDeActualizaciones(nullptr, contador.de(catalogo.url("/lento")));
    int nuevas = 0;
    QObject::connect(buscador, &BuscadorDeActualizaciones::nueva, [&nuevas] { ++nuevas; });
    buscador->buscar();
    buscador->buscar();
    delete buscador;
    // Both threads finish without their searcher, and the extra wait lets a stray queued result
    // show itself.
    ASSERT_TRUE(contador.esperar(2));
    QTest::qWait(100);
    EXPECT_EQ(nuevas, 0);
}

TEST(BuscadorDeActualizaciones, TemporizadoresDeIniciar)
{
    Catalogo catalogo;
    catalogo.publicar("1.0.2");
    Contador contador;
    BuscadorDeActualizaciones buscador(nullptr, contador.de(catalogo.url()));
    buscador.iniciar();
    EXPECT_TRUE(buscador.temporizador_primera()->isActive());
    EXPECT_TRUE(buscador.temporizador_primera()->isSingleShot());
    // Milliseconds: the first check comes 5 seconds after the start. The periodic one below is 6 x
    // 60 x 60 x 1000 = 21600000, every 6 hours.
    EXPECT_EQ(buscador.temporizador_primera()->interval(), 5000);
    EXPECT_TRUE(buscador.temporizador_periodico()->isActive());
    EXPECT_FALSE(buscador.temporizador_periodico()->isSingleShot());
    EXPECT_EQ(buscador.temporizador_periodico()->interval(), 21600000);
    EXPECT_FALSE(buscador.temporizador_reintento()->isActive());
    buscador.detener();

    // Every timeout starts one check.
    QSignalSpy nuevas(&buscador, &BuscadorDeActualizaciones::nueva);
    // Starting again after detener() must work. With 10 ms and then every 60, checks fall near 10,
    // 60 and 120 ms, which makes the three awaited here. They find the same version, so it is
    // announced once.
    buscador.iniciar(10, 60);
    ASSERT_TRUE(contador.esperar(3));
    buscador.detener();
    EXPECT_EQ(nuevas.count(), 1);
}

TEST(BuscadorDeActualizaciones, DireccionDelCatalogo)
{
    QTemporaryDir carpeta;
    // Declared after the folder, so the database is closed before the folder is removed.
    Database db(carpeta.filePath(QStringLiteral("t.db")));
    EXPECT_EQ(direccion_del_catalogo(db), QString::fromLatin1(version::URL_CATALOGO));
    // The blanks around the address must be trimmed when it is read back.
    db.set_config(QString::fromLatin1(version::CLAVE_URL_CATALOGO),
                  QStringLiteral(" http://127.0.0.1:9/x.json "));
    EXPECT_EQ(direccion_del_catalogo(db), QStringLiteral("http://127.0.0.1:9/x.json"));
}

TEST(BotonActualizacion, EscondidoHastaQueHayVersion)
{
    QStringList abiertas;
    // The opener is passed in, so a click is recorded here and no browser starts.
    BotonActualizacion boton(nullptr, [&](const QString &url) { abiertas.append(url); });
    EXPECT_TRUE(boton.isHidden());
    EXPECT_EQ(boton.text(), QStringLiteral("Nueva Actualización Disponible"));
    EXPECT_EQ(boton.objectName(), QStringLiteral("actualizacion"));
    EXPECT_EQ(boton.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(boton.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(boton.styleSheet().contains(QStringLiteral("#1ccfd4")));

    struct Caso
    {
        // A Registro rather than a number, because the size may come as an integer, a decimal,
        // text or null. Zero and null add nothing to the tooltip, and the text "120.5" reads like
        // the number.
        Registro peso;
        const char *parte;
    };
    const Caso casos[] = {
        {85, " (85 MB)"}, {Registro(), ""},         {0, ""},
        {"", ""},         {"120.5", " (120.5 MB)"}, {12.5, " (12.5 MB)"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.peso.dump());
        boton.mostrar({{"version", "1.2.0"}, {"url", "https://x"}, {"peso_mb", c.peso}});
        EXPECT_EQ(boton.toolTip(),
                  QStringLiteral("Ya salió la versión 1.2.0%1. Tienes la 1.0.1.\nClic para ir a "
                                 "la página del sistema y ver lo que trae.")
                      .arg(QString::fromUtf8(c.parte)));
        EXPECT_FALSE(boton.isHidden());
    }

    // A click opens the product page, never the download.
    boton.click();
    EXPECT_EQ(abiertas, QStringList{QString::fromLatin1(version::PAGINA_DEL_SISTEMA)});

    // Only a secure address reaches the browser.
    boton.pagina = QStringLiteral("http://pagina.insegura/velostra");
    // The list keeps its one entry from the earlier click, so the http address was not passed on.
    boton.click();
    EXPECT_EQ(abiertas.size(), 1);
}
