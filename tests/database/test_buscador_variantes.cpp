// The search copy shared by the connections of this process: it answers as the statement does
// after edits made by this connection, by another thread's Database and by another process, and
// it can be searched from several threads while one of them writes.
#include "comun/comun_catalogo.h"
#include "database/buscador_variantes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QRandomGenerator>
#include <atomic>
#include <cstdio>
#include <thread>

class CopiaCompartida : public ConCatalogo
{
protected:
    BuscadorDeVariantes &copia()
    {
        db->preparar_busqueda();
        return *db->_buscador_variantes;
    }

    // What the statement answers, as inside an open transaction.
    Filas por_sentencia(const QString &texto, bool solo_activos, const QString &campo)
    {
        db->conn->ejecutar_script("BEGIN");
        Filas r = db->buscar_variantes(texto, solo_activos, std::nullopt, campo);
        db->conn->rollback();
        return r;
    }

    // The copy itself answers (not the statement in its place), with the statement's rows.
    void igual_que_la_sentencia(const QString &texto, bool solo_activos, const QString &campo,
                                const std::string &paso)
    {
        const std::optional<Filas> rapida = copia().buscar(*db->conn, texto, solo_activos,
                                                           std::nullopt, campo == "nombre");
        ASSERT_TRUE(rapida.has_value()) << paso;
        const Filas sentencia = por_sentencia(texto, solo_activos, campo);
        ASSERT_EQ(ids_de(*rapida), ids_de(sentencia))
            << paso << " «" << texto.toStdString() << "» " << campo.toStdString();
        for (qsizetype i = 0; i < rapida->size(); ++i)
            ASSERT_EQ((*rapida)[i].a_mapa(), sentencia[i].a_mapa()) << paso;
    }

    // Another process writes the file, with SQLite's own shell.
    void en_otro_proceso(const QString &sql)
    {
        QProcess p;
        p.start(QStringLiteral("sqlite3"),
                {QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"), ruta, sql});
        ASSERT_TRUE(p.waitForFinished(20000)) << "sqlite3 no respondió";
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
};

TEST_F(CopiaCompartida, UnaCopiaPorArchivoParaTodasLasConexiones)
{
    articulo("Cuaderno");
    Database otra(ruta);
    db->preparar_busqueda();
    otra.preparar_busqueda();
    EXPECT_EQ(db->_buscador_variantes, otra._buscador_variantes);
    // Reached by another spelling of the same path too.
    Database por_otro_camino(carpeta.path() + QStringLiteral("/./prueba.db"));
    por_otro_camino.preparar_busqueda();
    EXPECT_EQ(db->_buscador_variantes, por_otro_camino._buscador_variantes);
    ASSERT_TRUE(copia().esperar_al_dia(*db->conn, 5000));
    EXPECT_EQ(copia().tamano(), 1);
}

TEST_F(CopiaCompartida, SigueCambiosAlAzarDeEstaConexionDeOtroHiloYDeOtroProceso)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_FAIL() << "Falta el programa sqlite3 (herramientas/preparar.sh lo instala).";
    const QStringList nombres = {"Cuaderno", "cuaderno rayado", "Lápiz", "LAPIZ", "Árbol",
                                 "Goma",     "50% menos",       "a_b",   "Mochila 🎒"};
    const QStringList colores = {"Azul", "azul", "Rojo", "", "Ámbar"};
    QList<qint64> variantes;
    for (int i = 0; i < 40; ++i) {
        Registro v = Registro::object();
        v["color"] = colores[i % colores.size()].toStdString();
        v["codigo"] = QStringLiteral("C%1").arg(i).toStdString();
        variantes << articulo(QStringLiteral("%1 %2").arg(nombres[i % nombres.size()]).arg(i), v);
    }
    ASSERT_TRUE(copia().esperar_al_dia(*db->conn, 5000));

    QRandomGenerator azar(20261226);
    const auto una = [&azar](const QList<qint64> &lista) {
        return lista[azar.bounded(int(lista.size()))];
    };
    // Each edit as SQL, so the same one can be run from any of the three places.
    const auto edicion = [&]() -> QString {
        const qint64 v = una(variantes);
        switch (azar.bounded(8)) {
        case 0:
            return QStringLiteral("UPDATE productos SET nombre = '%1 %2' WHERE id = (SELECT "
                                  "producto_id FROM variantes WHERE id = %3)")
                .arg(nombres[azar.bounded(int(nombres.size()))])
                .arg(azar.bounded(1000))
                .arg(v);
        case 1:
            return QStringLiteral("UPDATE variantes SET stock = stock - 1 WHERE id = %1").arg(v);
        case 2:
            return QStringLiteral("UPDATE variantes SET color = '%1', talla = %2 WHERE id = %3")
                .arg(colores[azar.bounded(int(colores.size()))],
                     azar.bounded(2) ? QStringLiteral("'Carta'") : QStringLiteral("NULL"))
                .arg(v);
        case 3:
            return QStringLiteral("UPDATE variantes SET activo = 1 - activo WHERE id = %1").arg(v);
        case 4:
            return QStringLiteral("UPDATE productos SET activo = 1 - activo, categoria = "
                                  "'Arte' WHERE id = (SELECT producto_id FROM variantes WHERE "
                                  "id = %1)")
                .arg(v);
        case 5:
            return QStringLiteral("INSERT INTO variantes (producto_id, talla, codigo, stock)"
                                  " SELECT producto_id, 'T%1', 'N%1', 3 FROM variantes"
                                  " WHERE id = %2")
                .arg(azar.bounded(1000000))
                .arg(v);
        case 6:
            return QStringLiteral("DELETE FROM variantes WHERE id = (SELECT MAX(id) FROM "
                                  "variantes) AND id > %1")
                .arg(variantes.last());
        default:
            // A change elsewhere in the file (a setting): the catalogue stays as it was.
            return QStringLiteral("INSERT OR REPLACE INTO config (clave, valor) VALUES "
                                  "('prueba', '%1')")
                .arg(azar.bounded(1000));
        }
    };

    for (int ronda = 0; ronda < 60; ++ronda) {
        const QString sql = edicion();
        const int donde = ronda % 3;
        const std::string paso =
            std::to_string(ronda) + " (" + std::to_string(donde) + "): " + sql.toStdString();
        if (donde == 0) {
            db->conn->ejecutar(sql);
            db->conn->commit();
        } else if (donde == 1) {
            std::thread otro([&] {
                Database tablet(ruta);
                tablet.conn->ejecutar(sql);
                tablet.conn->commit();
            });
            otro.join();
        } else {
            en_otro_proceso(sql);
        }
        if (donde != 2) {
            // A commit of this process is followed at once, without the background reading.
            EXPECT_TRUE(copia().esperar_al_dia(*db->conn, 0)) << paso;
        } else {
            ASSERT_TRUE(copia().esperar_al_dia(*db->conn, 10000)) << paso;
        }
        for (const char *texto : {"", "cuad", "LÁP", "árbol", "azul", "%", "a_b", "c1", "t"})
            for (bool activos : {true, false})
                igual_que_la_sentencia(QString::fromUtf8(texto), activos,
                                       azar.bounded(2) ? "nombre" : "todo", paso);
    }
}

// A catalogue of several thousand variants is compared by ranges of ids read side by side on a
// few connections: changes of another process in different ranges, a block emptied and a new
// highest id are all found.
TEST_F(CopiaCompartida, UnCatalogoGrandeSeRepasaPorPartesDesdeOtroProceso)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_FAIL() << "Falta el programa sqlite3 (herramientas/preparar.sh lo instala).";
    Conexion &c = *db->conn;
    for (int i = 0; i < 6000; ++i) {
        c.ejecutar("INSERT INTO productos (nombre, categoria, precio_venta, unidad_venta)"
                   " VALUES (?, 'Papelería', ?, 'pieza')",
                   {QStringLiteral("Artículo %1").arg(i), 10.0 + i % 7});
        c.ejecutar("INSERT INTO variantes (producto_id, codigo, stock) VALUES (?, ?, ?)",
                   {c.ultimo_id(), QStringLiteral("A%1").arg(i), i % 9});
    }
    c.commit();
    ASSERT_TRUE(copia().esperar_al_dia(c, 20000));
    const qint64 alto = c.escalar("SELECT MAX(id) FROM variantes").toLongLong();

    const QStringList rondas = {
        // One product renamed in each of several ranges, and a stock far from them.
        QStringLiteral("UPDATE productos SET nombre = 'Renombrado ' || id WHERE id IN "
                       "(SELECT producto_id FROM variantes WHERE id IN (7, 1500, 3100, 5990));"
                       "UPDATE variantes SET stock = 77 WHERE id = 4444;"),
        // A whole block of ids gone, and one new variant above the highest id.
        QStringLiteral("DELETE FROM variantes WHERE id BETWEEN 2048 AND 2111;"
                       "INSERT INTO variantes (producto_id, codigo, stock) VALUES (1, 'NUEVO', 5);"),
        // A value changed and changed back in one block, another one changed for good.
        QStringLiteral("UPDATE variantes SET color = 'Azul' WHERE id = %1;"
                       "UPDATE variantes SET activo = 0 WHERE id = 100;")
            .arg(alto)};
    for (const QString &sql : rondas) {
        en_otro_proceso(sql);
        ASSERT_TRUE(copia().esperar_al_dia(c, 10000)) << sql.toStdString();
        for (const char *texto : {"", "renombrado", "artículo 20", "a44", "nuevo", "azul"})
            for (bool activos : {true, false})
                igual_que_la_sentencia(QString::fromUtf8(texto), activos, "todo",
                                       sql.toStdString());
    }
    EXPECT_EQ(copia().buscar(c, "renombrado", false, std::nullopt, true)->size(), 4);
    EXPECT_EQ(copia().buscar(c, "nuevo", false, std::nullopt, false)->size(), 1);
}

// The copy keeps, block by block, what its rows add up to as they change here: another process
// that puts back the value a row had before our change is not taken for "nothing changed".
TEST_F(CopiaCompartida, OtroProcesoDevuelveElValorDeAntesDeNuestroCambio)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_FAIL() << "Falta el programa sqlite3 (herramientas/preparar.sh lo instala).";
    Registro datos = Registro::object();
    datos["stock"] = 10;
    const qint64 v = articulo("Cuaderno", datos);
    articulo("Lápiz");
    ASSERT_TRUE(copia().esperar_al_dia(*db->conn, 5000));
    // A sale here: the row is replaced where it stands.
    db->conn->ejecutar("UPDATE variantes SET stock = 9 WHERE id = ?", {v});
    db->conn->commit();
    ASSERT_TRUE(copia().esperar_al_dia(*db->conn, 0));
    en_otro_proceso(QStringLiteral("UPDATE variantes SET stock = 10 WHERE id = %1").arg(v));
    ASSERT_TRUE(copia().esperar_al_dia(*db->conn, 10000));
    igual_que_la_sentencia("cuaderno", true, "todo", "tras el otro proceso");
    EXPECT_EQ(copia().buscar(*db->conn, "cuaderno", true, std::nullopt, false)->value(0).numero("stock"), 10);
}

TEST_F(CopiaCompartida, UnCambioQueLaConexionNoPudoSeguirSeRepasaEnSegundoPlano)
{
    const qint64 v = articulo("Cuaderno");
    ASSERT_TRUE(copia().esperar_al_dia(*db->conn, 5000));
    // A statement committed on its own (no transaction opened by our layer) is not counted
    // by the hooks in time: the copy takes it for an unknown change and compares every row.
    db->conn->ejecutar_script(
        QStringLiteral("UPDATE productos SET nombre = 'Libreta' WHERE id = %1").arg(producto_de(v)));
    EXPECT_FALSE(copia().esperar_al_dia(*db->conn, 0));
    ASSERT_TRUE(copia().esperar_al_dia(*db->conn, 5000));
    igual_que_la_sentencia("libreta", true, "todo", "tras el repaso");
    EXPECT_EQ(copia().buscar(*db->conn, "libreta", true, std::nullopt, false)->size(), 1);
}

TEST_F(CopiaCompartida, VariosHilosBuscanMientrasOtroEscribe)
{
    // Many notebooks (so that each answer reads the copy a while); a writer renames one of them
    // back and forth and changes stocks while three threads with their own Database search:
    // every answer holds all the notebooks or all but one, never a row half changed.
    constexpr int CUADERNOS = 400;
    QList<qint64> cuadernos;
    for (int i = 0; i < CUADERNOS; ++i)
        cuadernos << articulo(QStringLiteral("Cuaderno %1").arg(i));
    for (int i = 0; i < 20; ++i)
        articulo(QStringLiteral("Lápiz %1").arg(i));
    ASSERT_TRUE(copia().esperar_al_dia(*db->conn, 5000));
    const qint64 cambiante = producto_de(cuadernos[7]);

    std::atomic<bool> listo{false};
    std::atomic<int> malas{0}, respuestas{0};
    std::vector<std::thread> lectores;
    for (int t = 0; t < 3; ++t)
        lectores.emplace_back([&] {
            Database propia(ruta);
            propia.preparar_busqueda();
            while (!listo) {
                const std::optional<Filas> r = propia._buscador_variantes->buscar(
                    *propia.conn, QStringLiteral("cuaderno"), true, std::nullopt, false);
                if (!r)
                    continue;
                ++respuestas;
                bool bien = r->size() == CUADERNOS - 1 || r->size() == CUADERNOS;
                for (const Fila &f : *r)
                    bien = bien && f.texto("nombre_producto").startsWith("Cuaderno");
                if (!bien)
                    ++malas;
            }
        });
    // The readers and the writer take turns by what they have done, never by the clock: the
    // writer starts once every reader has had an answer, and after each of its 60 changes waits
    // for ten more answers, so every change meets searches however busy the machine is. The
    // minute is only there to say what never came.
    const auto esperar_respuestas = [&](int cuantas, const char *cuando) {
        QElapsedTimer reloj;
        reloj.start();
        while (respuestas < cuantas && reloj.elapsed() < 60000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GE(respuestas, cuantas) << "los lectores no contestaron " << cuando << " en un minuto";
        return respuestas >= cuantas;
    };
    if (esperar_respuestas(3, "antes de los cambios")) {
        Database escritor(ruta);
        for (int i = 0; i < 60; ++i) {
            escritor.conn->ejecutar("UPDATE productos SET nombre = ? WHERE id = ?",
                                    {i % 2 ? "Cuaderno 7" : "Libreta 7", cambiante});
            escritor.conn->ejecutar("UPDATE variantes SET stock = stock + 1 WHERE id = ?",
                                    {cuadernos[i % CUADERNOS]});
            escritor.conn->commit();
            // The writer's own searches keep the copy moving too.
            escritor.buscar_variantes(QStringLiteral("cuad"));
            if (!esperar_respuestas(respuestas + 10, "tras un cambio"))
                break;
        }
    }
    listo = true;
    for (auto &t : lectores)
        t.join();
    EXPECT_EQ(malas, 0);
    ASSERT_TRUE(copia().esperar_al_dia(*db->conn, 5000));
    igual_que_la_sentencia("cuaderno", true, "todo", "al final");
}

TEST_F(CopiaCompartida, OtroArchivoBajoElMismoNombreSeLeeDeNuevo)
{
    articulo("Cuaderno");
    ASSERT_TRUE(copia().esperar_al_dia(*db->conn, 5000));
    // Another shop file put in place of this one, as an import does it.
    const QString otro = carpeta.filePath(QStringLiteral("otro.db"));
    {
        Database importada(otro);
        importada.agregar_producto_con_variantes("Tijeras", QString(), "Escritura", 5, 10,
                                                 QString(), {Registro::object()});
    }
    ASSERT_EQ(std::rename(QFile::encodeName(otro).constData(),
                          QFile::encodeName(ruta).constData()),
              0);
    db->reabrir();
    ASSERT_TRUE(copia().esperar_al_dia(*db->conn, 5000));
    igual_que_la_sentencia("", false, "todo", "tras la importación");
    EXPECT_EQ(copia().buscar(*db->conn, "tijeras", true, std::nullopt, false)->size(), 1);
    EXPECT_TRUE(copia().buscar(*db->conn, "cuaderno", true, std::nullopt, false)->isEmpty());
}
