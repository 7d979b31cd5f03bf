/*
 * Runs the export, the import and the removal of example data through their modal dialogs, and
 * checks both what the user reads and what happens to the database. A modal dialog blocks its
 * caller, so each test queues the answers in a GuionDeModales before the call, one step per
 * expected dialog, and afterwards reads from vistos() what appeared. Whether data changed is
 * judged by comparing text dumps of the whole database taken before and after, or by counting
 * rows.
 */
#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/comun/guion_de_modales.h"
#include "qt_ui/comun/tienda_ui.h"

#include "tienda/mantenimiento_bd.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/shell/mantenimiento_qt.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// Turns the content of the database into one line per row, such as "table: column=value,
// column=value", so that two states can be compared with ==. Tables go by name and rows by rowid,
// which makes the order repeatable. An empty table adds no line, so its presence or absence goes
// unnoticed.
QStringList volcado(Database &db)
{
    QStringList lineas;
    for (const Fila &t :
         db.conn->consultar("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        const QString nombre = t.texto("name");
        for (const Fila &f :
             db.conn->consultar("SELECT * FROM \"" + nombre + "\" ORDER BY rowid")) {
            QStringList valores;
            for (const QString &c : f.columnas())
                valores << c + "=" + f[c].toString();
            lineas << nombre + ": " + valores.join(", ");
        }
    }
    return lineas;
}

// Lists the dialogs in the order they appeared. File dialogs are reduced to a fixed mark, so the
// tests don't depend on their titles.
QStringList titulos(const GuionDeModales &g)
{
    QStringList r;
    for (const ModalVisto &v : g.vistos())
        r << (v.clase == "QFileDialog" ? QStringLiteral("[archivo]") : v.titulo);
    return r;
}

} // namespace

TEST_F(ConTiendaUi, ExportarEImportarPorLosDialogos)
{
    con_tienda();
    const QStringList original = volcado(*db);
    const QString copia = sub("copia.db");

    GuionDeModales exportar({GuionDeModales::elegir_archivo(copia), GuionDeModales::aceptar()});
    ASSERT_TRUE(exportar_bd(nullptr, *db));
    EXPECT_EQ(titulos(exportar), QStringList({"[archivo]", "Exportación completa"}));
    EXPECT_EQ(exportar.vistos().last().texto.toStdString(),
              ("Base de datos exportada a:\n" + copia).toStdString());

    db->eliminar_bd_ejemplo("admin");
    db->set_config("nombre_quelmora", "Cambiada");
    // Without a real difference here, an import that did nothing would pass the comparison with
    // the original further down.
    ASSERT_NE(volcado(*db), original);

    bool detenido = false;
    QString visto_al_detener;
    GuionDeModales importar(
        {GuionDeModales::elegir_archivo(copia), GuionDeModales::si(), GuionDeModales::aceptar()});
    // The callback reads the setting at the moment it is called: "Cambiada" shows that the
    // replacement had not happened yet, since the copy holds the earlier value.
    ASSERT_TRUE(importar_bd(nullptr, *db, [&] {
        detenido = true;
        visto_al_detener = db->get_config("nombre_quelmora");
    }));
    EXPECT_EQ(titulos(importar),
              QStringList({"[archivo]", "Confirmar importación", "Importación completa"}));
    EXPECT_EQ(importar.vistos()[1].texto,
              "Se va a reemplazar TODA la información del sistema por la del archivo "
              "elegido.\n\nLo que haya ahora se pierde. ¿Continuar?");
    // The users of the file were stopped while the old data was still in place.
    EXPECT_TRUE(detenido);
    EXPECT_EQ(visto_al_detener, "Cambiada");
    EXPECT_EQ(volcado(*db), original);
    EXPECT_FALSE(QFileInfo::exists(ruta + ".importando"));
    // The import must copy the chosen file, not move it: the user's backup has to survive.
    EXPECT_TRUE(QFileInfo::exists(copia));
}

TEST_F(ConTiendaUi, ImportacionesQueNoSeHacen)
{
    con_tienda();
    const QString texto = sub("notas.db");
    {
        QFile f(texto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 50 lines of 25 bytes make 1250, well beyond the 100-byte header of a SQLite file, so the
        // refusal is due to the content and not to a file too short.
        f.write(QByteArray("no soy una base de datos\n").repeated(50));
    }
    const QString ajena = sub("ajena.db");
    {
        Conexion c(ajena);
        // A valid SQLite file with two table names a shop would have, but only an id column in
        // each: matching names alone must not be enough to be accepted.
        c.ejecutar_script("CREATE TABLE ventas (id INTEGER); CREATE TABLE productos (id INTEGER)");
    }
    const QString buena = sub("buena.db");
    // The good copy is taken before the setting changes, so importing it by mistake would alter
    // the dump and be noticed.
    db->respaldar_a(buena);
    db->set_config("nombre_quelmora", "La de hoy");
    const QStringList antes = volcado(*db);

    // One refused import: the answers to give, the dialogs expected in order, and how the text of
    // the last one begins. An empty beginning skips the text check.
    struct Caso
    {
        const char *nombre;
        QList<GuionDeModales::Paso> pasos;
        QStringList titulos;
        QString empieza;
    };
    const Caso casos[] = {
        {"cancelada", {GuionDeModales::cancelar()}, {"[archivo]"}, QString()},
        {"no es base de datos",
         {GuionDeModales::elegir_archivo(texto), GuionDeModales::aceptar()},
         {"[archivo]", "Error"},
         "El archivo seleccionado no es una base de datos válida:\nEl archivo no es una base de "
         "datos (o está cifrado).\n\nDetalle: file is not a database"},
        {"de otro sistema",
         {GuionDeModales::elegir_archivo(ajena), GuionDeModales::aceptar()},
         {"[archivo]", "Error"},
         "El archivo seleccionado no parece ser una base de datos de este sistema."},
        {"no confirmada",
         {GuionDeModales::elegir_archivo(buena), GuionDeModales::no()},
         {"[archivo]", "Confirmar importación"},
         "Se va a reemplazar TODA"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        bool detenido = false;
        GuionDeModales guion(c.pasos);
        EXPECT_FALSE(importar_bd(nullptr, *db, [&] { detenido = true; }));
        EXPECT_EQ(titulos(guion), c.titulos);
        if (!c.empieza.isEmpty()) {
            EXPECT_TRUE(guion.vistos().last().texto.startsWith(c.empieza))
                << guion.vistos().last().texto.toStdString();
        }
        // A refused import must not even call the callback, or the users of the database would be
        // stopped for nothing.
        EXPECT_FALSE(detenido);
        EXPECT_EQ(volcado(*db), antes);
        EXPECT_FALSE(QFileInfo::exists(ruta + ".importando"));
    }
}

TEST_F(ConTiendaUi, LaPreguntaDeImportarPintaDeRojoElSi)
{
    con_tienda();
    const QString buena = sub("buena.db");
    db->respaldar_a(buena);
    QString estilo_si, estilo_no;
    // The second step is written by hand because the button styles have to be read while the box
    // still exists. It must also answer the box itself, with the click on No, or the import would
    // stay blocked.
    GuionDeModales guion({GuionDeModales::elegir_archivo(buena), [&](QWidget *w) {
                              auto *caja = qobject_cast<QMessageBox *>(w);
                              ASSERT_TRUE(caja);
                              estilo_si = caja->button(QMessageBox::Yes)->styleSheet();
                              estilo_no = caja->button(QMessageBox::No)->styleSheet();
                              caja->button(QMessageBox::No)->click();
                          }});
    EXPECT_FALSE(importar_bd(nullptr, *db));
    EXPECT_TRUE(estilo_si.contains(PELIGRO)) << estilo_si.toStdString();
    EXPECT_TRUE(estilo_no.contains(EXITO)) << estilo_no.toStdString();
}

TEST_F(ConTiendaUi, ExportarSinExtensionGuardaUnPuntoDb)
{
    con_tienda();
    ConPantalla mostrador(MOSTRADOR);
    int ancho = 0;
    // The width is taken before handing the dialog to the ready-made step, which answers it.
    GuionDeModales guion({[&](QWidget *w) {
                              ancho = w->width();
                              GuionDeModales::elegir_archivo(sub("respaldo"))(w);
                          },
                          GuionDeModales::aceptar()});
    ASSERT_TRUE(exportar_bd(nullptr, *db));
    EXPECT_TRUE(QFileInfo::exists(sub("respaldo.db")));
    // Checking that the bare name is absent proves that the extension was added to the file
    // itself, and not to a second copy.
    EXPECT_FALSE(QFileInfo::exists(sub("respaldo")));
    EXPECT_EQ(guion.vistos().last().texto, "Base de datos exportada a:\n" + sub("respaldo.db"));
    // Wide enough for the name, size, type and date columns.
    EXPECT_GE(ancho, 900);

    // A name with its own extension keeps it.
    GuionDeModales otro({GuionDeModales::elegir_archivo(sub("copia.sqlite")),
                         GuionDeModales::aceptar()});
    ASSERT_TRUE(exportar_bd(nullptr, *db));
    EXPECT_TRUE(QFileInfo::exists(sub("copia.sqlite")));
}

TEST_F(ConTiendaUi, ExportarSobreLaBaseAbiertaSeRehusa)
{
    con_tienda();
    GuionDeModales guion({GuionDeModales::cancelar()});
    EXPECT_FALSE(exportar_bd(nullptr, *db));

    // The save dialog asks before replacing an existing file; then the copy is refused.
    GuionDeModales sobre(
        {GuionDeModales::elegir_archivo(ruta), GuionDeModales::si(), GuionDeModales::aceptar()});
    EXPECT_FALSE(exportar_bd(nullptr, *db));
    // The three are the file dialog, the question about replacing, and the error.
    ASSERT_EQ(sobre.vistos().size(), 3);
    EXPECT_EQ(sobre.vistos().last().titulo, "Error al exportar");
    EXPECT_TRUE(sobre.vistos().last().texto.startsWith("No se pudo exportar la base de datos:\n"));
    // What is written now still reaches the file.
    db->set_config("nombre_quelmora", "Sigue");
    // A second connection opens the path anew, so the value has to be in the file and not just
    // visible to db.
    Database otra(ruta);
    EXPECT_EQ(otra.get_config("nombre_quelmora"), "Sigue");
}

TEST_F(ConTiendaUi, EliminarDatosDeEjemplo)
{
    con_tienda();
    QStringList lineas;
    // Builds the expected lines from the counts themselves, with the first letter raised: a table
    // "clientes" with 3 rows would give "· Clientes: 3". They are taken before anything is
    // removed, as the question shows those counts.
    for (const auto &t : mantenimiento::contar_datos_de_ejemplo(*db))
        lineas << QString("· %1: %2").arg(t.tabla.left(1).toUpper() + t.tabla.mid(1)).arg(t.filas);
    ASSERT_EQ(lineas.size(), 6);
    EXPECT_TRUE(lineas[0].startsWith("· Clientes: "));
    const qint64 empleados = contar("empleados");

    GuionDeModales no({GuionDeModales::no()});
    EXPECT_FALSE(eliminar_bd_ejemplo(nullptr, *db, [] { return QStringLiteral("admin"); }));
    EXPECT_EQ(no.vistos().first().texto,
              "Se van a quitar los datos que vinieron de fábrica:\n\n" + lineas.join("\n") +
                  "\n\nLo que hayas agregado o editado tú NO se toca. ¿Continuar?");

    // The argument carries its own WHERE. This count of the shop's own products must be the same
    // after the removal.
    const qint64 propios_antes = contar("productos WHERE es_ejemplo = 0");
    GuionDeModales si({GuionDeModales::si(), GuionDeModales::aceptar()});
    EXPECT_TRUE(eliminar_bd_ejemplo(nullptr, *db, [] { return QStringLiteral("admin"); }));
    EXPECT_EQ(si.vistos().last().titulo, "Listo");
    EXPECT_EQ(si.vistos().last().texto, "Se quitaron los datos de ejemplo.");
    for (const auto &t : mantenimiento::contar_datos_de_ejemplo(*db))
        EXPECT_EQ(t.filas, 0) << t.tabla.toStdString();
    EXPECT_EQ(contar("productos WHERE es_ejemplo = 0"), propios_antes);
    EXPECT_EQ(contar("empleados"), empleados);
    EXPECT_GT(contar("auditoria WHERE empleado_usuario = 'admin'"), 0);

    // With the counts now at zero there is nothing to confirm: a single notice appears and the
    // result is false.
    GuionDeModales nada({GuionDeModales::aceptar()});
    EXPECT_FALSE(eliminar_bd_ejemplo(nullptr, *db));
    EXPECT_EQ(nada.vistos().first().titulo, "Nada que eliminar");
    EXPECT_EQ(nada.vistos().first().texto, "No quedan datos de ejemplo en el sistema.");
}
