/*
 * Checks how a published version is compared with the installed one, which addresses may be
 * opened, and how the catalogue is fetched and read. The queries run over real HTTP against a
 * local server whose routes each return one kind of answer. A result carries ok plus a JSON
 * object, holding the version data on success or a message for the user under "error".
 */
#include "comun/servidor_prueba.h"
#include "tienda/version.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using version::consultar_ultima_version;
using version::hay_version_nueva;

TEST(Version, Comparacion)
{
    // Parts compare as numbers: 1.10.0 beats 1.9.0 because 10 > 9, though as text "10" sorts
    // before "9". The first difference decides, so "2" beats "1.0.1". An extra part counts as
    // newer even when it is zero, a "-beta" suffix adds nothing, and a leading "v" does not stop
    // the reading.
    const struct { const char *instalada, *publicada; bool nueva; } casos[] = {
        {"1.0.1", "1.0.1", false}, {"1.0.1", "1.0.2", true},  {"1.0.1", "1.0.0", false},
        {"1.9.0", "1.10.0", true}, {"1.0.1", "1.0.1-beta", false}, {"1.0.1", "1.0.1.0", true},
        {"1.0.1", "", false},      {"1.0.1", "2", true},      {"1.0.1", "v1.0.3", true},
    };
    for (const auto &c : casos)
        EXPECT_EQ(hay_version_nueva(c.instalada, c.publicada), c.nueva) << c.instalada << " " << c.publicada;
}

TEST(Version, SoloHttpsVaAlNavegador)
{
    EXPECT_TRUE(version::es_direccion_segura("https://www.quorvel.com/x.exe"));
    EXPECT_FALSE(version::es_direccion_segura("http://www.quorvel.com/x.exe"));
    EXPECT_FALSE(version::es_direccion_segura("file:///etc/passwd"));
    EXPECT_FALSE(version::es_direccion_segura("javascript:alert(1)"));
}

TEST(Version, LecturaDelCatalogo)
{
    // Declared before the server because its handler writes here by reference; it is read only
    // once the answer has arrived.
    std::string agente;
    ServidorDePrueba s([&](httplib::Server &srv) {
        // The wanted entry comes last, after one with another id and a bare number, so the search
        // must step over elements that are not objects.
        srv.Get("/ok", [&](const httplib::Request &req, httplib::Response &res) {
            agente = req.get_header_value("User-Agent");
            res.set_content(R"({"sistemas": [{"id": "otro"}, 7,
                {"id": "velostra", "descargaVersion": "1.0.2", "descargaTamanoMB": 85,
                 "descargaUrl": "https://descargas.example/velostra.exe"}]})",
                            "application/json");
        });
        // Address and size are both absent: the first falls back to the downloads page, the second
        // becomes null, and the query still succeeds.
        srv.Get("/sin_url", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(R"({"sistemas": [{"id": "velostra", "descargaVersion": "1.0.1"}]})",
                            "application/json");
        });
        // Valid JSON, but the top level is an array, so looking up a key in it must be avoided.
        srv.Get("/lista", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("[1, 2]", "application/json");
        });
        srv.Get("/sin_sistemas", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(R"({"otros": []})", "application/json");
        });
        srv.Get("/basura", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<html>", "text/html");
        });
        // A lone 0xE9 byte is "é" in Latin-1 but malformed UTF-8, so the JSON parser rejects it;
        // the query must report that instead of letting an exception out.
        srv.Get("/latin1", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("{\"sistemas\": [\"\xe9\"]}", "application/json");
        });
        srv.Get("/ausente", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(R"({"sistemas": [{"id": "otro"}]})", "application/json");
        });
        srv.Get("/error", [](const httplib::Request &, httplib::Response &res) { res.status = 500; });
    });

    auto c = consultar_ultima_version(s.url("/ok"));
    // Stops the test on failure, as the fields below exist only in a good answer; the dump shows
    // the error message.
    ASSERT_TRUE(c.ok) << c.datos.dump();
    EXPECT_EQ(agente, "Quorvel");
    EXPECT_EQ(c.datos["version"], "1.0.2");
    EXPECT_EQ(c.datos["peso_mb"], 85);
    EXPECT_EQ(c.datos["url"], "https://descargas.example/velostra.exe");

    c = consultar_ultima_version(s.url("/sin_url"));
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.datos["url"], version::PAGINA_DESCARGAS);
    EXPECT_TRUE(c.datos["peso_mb"].is_null());

    // Six failures share four messages. A 500 status reads the same as no connection, while a
    // readable catalogue without the entry has a message of its own.
    const struct { const char *ruta, *error; } fallos[] = {
        {"/lista", "El catálogo del sitio no tiene el formato esperado."},
        {"/sin_sistemas", "El catálogo del sitio no tiene el formato esperado."},
        {"/basura", "La página contestó algo que no se entiende."},
        {"/latin1", "La página contestó algo que no se entiende."},
        {"/ausente", "El sitio todavía no publica este sistema."},
        {"/error", "No se pudo conectar. Revisa tu conexión a internet."},
    };
    for (const auto &f : fallos) {
        c = consultar_ultima_version(s.url(f.ruta));
        EXPECT_FALSE(c.ok) << f.ruta;
        EXPECT_EQ(c.datos["error"], f.error) << f.ruta;
    }
}

TEST(Version, SinConexionOSilencioNoCuelga)
{
    // A server is started and destroyed just to learn a port number on which nothing listens any
    // more.
    int puerto_cerrado = 0;
    {
        ServidorDePrueba s([](httplib::Server &) {});
        puerto_cerrado = s.puerto();
    }
    auto c = consultar_ultima_version(QStringLiteral("http://127.0.0.1:%1/x").arg(puerto_cerrado));
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.datos["error"], "No se pudo conectar. Revisa tu conexión a internet.");

    // A catalogue that says nothing for half a minute (until the test is over): the query gives
    // up at its own time-out, one second, long before.
    std::atomic<bool> fin{false};
    ServidorDePrueba lento([&fin](httplib::Server &srv) {
        srv.Get("/lento", [&fin](const httplib::Request &, httplib::Response &res) {
            // 3000 waits of 10 ms cap the handler at about 30 seconds; checking the flag each time
            // lets it end soon after the query gives up.
            for (int i = 0; i < 3000 && !fin; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("{}", "application/json");
        });
    });
    const auto inicio = std::chrono::steady_clock::now();
    c = consultar_ultima_version(lento.url("/lento"), "velostra", 1);
    const auto tardo = std::chrono::steady_clock::now() - inicio;
    // Set after the time is taken and before the checks, so the handler is released however they
    // turn out.
    fin = true;
    EXPECT_FALSE(c.ok);
    // Well above the one-second limit, to allow for a slow machine, yet below the handler's 30
    // seconds, so a query that waited for the answer would fail here.
    EXPECT_LT(tardo, std::chrono::seconds(20));
}
