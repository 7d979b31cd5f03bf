/*
 * Checks maintenance work on whole database files: finding and naming them, examining a chosen
 * one, swapping it in for the shop's, counting sample rows and invoices, and emptying folders. A
 * swap takes two steps: the source is copied to the name ruta_de_importacion gives, then
 * reemplazar_bd takes that copy and the same Database object goes on with the new content. volcado
 * and huella_de give before and after pictures, one of rows and one of bytes, so a refused swap
 * can be shown to leave the data as it was.
 */
#include "comun/comun.h"

#include "tienda/mantenimiento_bd.h"
#include "tienda/respaldos.h"
#include "nucleo/rutas.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Gives the SHA-256 of the whole file, or an empty array when it cannot be opened. Two readings of
// a missing file therefore compare equal, which lets the no_existe.db case go through the same
// before and after check as the others.
QByteArray huella_de(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The QFile closes on leaving the function, so the next reader of the path finds the full content.
// A failed ASSERT_TRUE returns from this helper alone: the calling test is marked as failed but
// carries on.
void escribir(const QString &ruta, const QByteArray &contenido)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contenido);
}

// Every row of every table of the file, as text, table by table in name order.
QStringList volcado(Database &db)
{
    QStringList lineas;
    const Filas tablas =
        db.conn->consultar("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    for (const Fila &t : tablas) {
        const QString nombre = t.texto("name");
        // Without a fixed row order, two dumps of equal tables could differ as lists.
        for (const Fila &f :
             db.conn->consultar("SELECT * FROM \"" + nombre + "\" ORDER BY rowid")) {
            QStringList valores;
            // The type id goes beside the text because toString loses it: the integer 1 and the
            // text "1" both print as 1. A swap that changed only the type of a value would
            // otherwise pass as equal.
            for (const QString &c : f.columnas())
                valores << c + "=" + f[c].toString() + "/" + QString::number(f[c].typeId());
            lineas << nombre + ": " + valores.join(", ");
        }
    }
    return lineas;
}

// A shop with a catalogue, people and some history.
class ConTienda : public ConBaseDatos
{
protected:
    // The base SetUp comes first because everything after it writes through db. The cash movement
    // falls between opening and closing the shift, and 300 at the start plus 50 brought in gives
    // the 350 passed to cerrar_turno.
    void SetUp() override
    {
        ConBaseDatos::SetUp();
        db->cargar_bd_ejemplo();
        db->crear_empleado("admin", "secreta1", "Administradora", true);
        db->abrir_turno("admin", 300.0);
        db->registrar_movimiento_caja("ENTRADA", 50.0, "Cambio", "admin");
        const qint64 turno = db->turno_abierto()->entero("id");
        db->cerrar_turno(turno, 350.0);
        db->set_config("nombre_quelmora", "Papelería Azul");
    }
};

} // namespace

TEST_F(ConBaseDatos, RutaDeLaBaseAbierta)
{
    EXPECT_EQ(QFileInfo(mantenimiento::ruta_de(*db)).canonicalFilePath(),
              QFileInfo(ruta).canonicalFilePath());
    // A closed connection cannot be asked: the default file.
    db->close();
    EXPECT_EQ(mantenimiento::ruta_de(*db), rutas::DB_PATH());
}

TEST_F(ConBaseDatos, NombresDeLosArchivos)
{
    // One-digit month, day, hour, minute and second show the zero padding: 7 March 2026 at 9:05:02
    // must become 20260307_090502.
    const QDateTime t(QDate(2026, 3, 7), QTime(9, 5, 2));
    EXPECT_EQ(mantenimiento::nombre_de_exportacion(t), "velostra_backup_20260307_090502.db");
    EXPECT_EQ(mantenimiento::nombre_antes_de_borrar(t),
              "antes_de_borrar_historial_20260307_090502.db");
    EXPECT_EQ(mantenimiento::ruta_de_importacion("/x/velostra.db"), "/x/velostra.db.importando");

    // The copy before an erase survives the rotation of the automatic backups.
    const QString dir = carpeta.filePath("respaldos");
    QDir().mkpath(dir);
    const QString previo = QDir(dir).filePath(mantenimiento::nombre_antes_de_borrar(t));
    db->respaldar_a(previo);
    // With a limit of one, the two calls must leave a single automatic backup. The earlier copy
    // has another prefix, so it neither counts towards the limit nor is deleted.
    respaldos::crear_respaldo(*db, 1, dir);
    respaldos::crear_respaldo(*db, 1, dir);
    EXPECT_TRUE(QFileInfo::exists(previo));
    EXPECT_EQ(respaldos::respaldos_ordenados(dir).size(), 1);
}

TEST_F(ConBaseDatos, RevisionDelArchivoElegido)
{
    const QString propia = carpeta.filePath("propia.db");
    db->respaldar_a(propia);
    const QString texto = carpeta.filePath("notas.db");
    escribir(texto, QByteArray("esto no es una base de datos, solo unas notas\n").repeated(40));
    const QString vacio = carpeta.filePath("vacio.db");
    // SQLite takes a zero-byte file for a valid database with no tables, so this case must open
    // without an error and be turned down only by es_de_este_sistema.
    escribir(vacio, QByteArray());
    const QString ajena = carpeta.filePath("ajena.db");
    {
        // These two table names alone must not make a file recognised as the shop's. The inner
        // block closes the connection before the file is hashed.
        Conexion c(ajena);
        c.ejecutar_script("CREATE TABLE ventas (id INTEGER); CREATE TABLE clientes (id INTEGER)");
    }

    struct Caso
    {
        QString ruta;
        bool falla;
        bool de_este_sistema;
        QString motivo = QString(); // SQLite's own reason when it fails
    };
    const Caso casos[] = {
        {propia, false, true},
        {texto, true, false, "file is not a database"},
        {vacio, false, false},
        {ajena, false, false},
        {carpeta.filePath("no_existe.db"), true, false, "unable to open database file"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.ruta.toStdString());
        const QByteArray antes = huella_de(c.ruta);
        // When tablas_del_archivo throws, this list stays empty, so the later check also shows
        // that es_de_este_sistema answers false for no tables at all.
        QStringList tablas;
        bool fallo = false;
        try {
            tablas = mantenimiento::tablas_del_archivo(c.ruta);
        } catch (const ErrorBaseDatos &e) {
            fallo = true;
            EXPECT_EQ(e.mensaje(), c.motivo);
        }
        EXPECT_EQ(fallo, c.falla);
        EXPECT_EQ(mantenimiento::es_de_este_sistema(tablas), c.de_este_sistema);
        // Looked at only: the file is as it was and nothing was created beside it.
        EXPECT_EQ(huella_de(c.ruta), antes);
        EXPECT_FALSE(QFileInfo::exists(c.ruta + "-journal"));
    }
    EXPECT_FALSE(QFileInfo::exists(carpeta.filePath("no_existe.db")));
}

TEST_F(ConTienda, ExportarEImportarDevuelveCadaFila)
{
    const QStringList original = volcado(*db);
    ASSERT_GT(original.size(), 50);
    const QString exportada = carpeta.filePath("velostra_backup.db");
    db->respaldar_a(exportada);

    // Work goes on after the export…
    db->eliminar_bd_ejemplo("admin");
    db->set_config("nombre_quelmora", "Otro nombre");
    db->crear_empleado("beto", "secreta2", "Beto Cajero");
    // If the edits had left the dump unchanged, finding it equal to the original after the import
    // would prove nothing.
    ASSERT_NE(volcado(*db), original);

    // …and importing the export gives back exactly what it held, on the same object.
    const QByteArray huella_exportada = huella_de(exportada);
    const QString temporal = mantenimiento::ruta_de_importacion(ruta);
    // The import works on a copy because reemplazar_bd uses up the file it is given: temporal is
    // gone afterwards, while the export must keep its bytes.
    mantenimiento::copiar_archivo(exportada, temporal);
    EXPECT_EQ(huella_de(temporal), huella_exportada);
    mantenimiento::reemplazar_bd(*db, temporal, ruta);

    EXPECT_FALSE(QFileInfo::exists(temporal));
    EXPECT_EQ(huella_de(exportada), huella_exportada);
    EXPECT_EQ(volcado(*db), original);
    EXPECT_EQ(db->get_config("nombre_quelmora"), "Papelería Azul");
    // The object keeps writing to the imported file.
    db->set_config("nombre_quelmora", "Después");
    // A second object opens the path afresh, so the value must have reached the file now at ruta.
    // Had db gone on writing to the replaced file, this reading would still show the imported
    // name.
    Database otra(ruta);
    EXPECT_EQ(otra.get_config("nombre_quelmora"), "Después");
}

TEST_F(ConTienda, UnCambioQueNoSePuedeHacerDejaLaBaseComoEstaba)
{
    const QStringList antes = volcado(*db);
    const QString otra = carpeta.filePath("otra.db");
    {
        Database d(otra);
        d.set_config("nombre_quelmora", "Importada");
    }

    // A temporary file that is not there: the rename fails.
    EXPECT_THROW(mantenimiento::reemplazar_bd(*db, carpeta.filePath("falta.importando"), ruta),
                 std::runtime_error);
    EXPECT_EQ(volcado(*db), antes);

    // Another connection in the middle of a write: its journal beside the file.
    const QString temporal = mantenimiento::ruta_de_importacion(ruta);
    mantenimiento::copiar_archivo(otra, temporal);
    // An empty file with the journal's name is enough to bring about the refusal, so no second
    // connection or timing is needed.
    escribir(ruta + "-journal", QByteArray());
    try {
        mantenimiento::reemplazar_bd(*db, temporal, ruta);
        ADD_FAILURE() << "the swap should have been refused";
    } catch (const std::runtime_error &e) {
        // The failed rename above is a runtime_error too; this word tells the two refusals apart.
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf("escribiendo"), -1);
    }
    QFile::remove(ruta + "-journal");
    EXPECT_FALSE(QFileInfo::exists(temporal));
    EXPECT_EQ(volcado(*db), antes);
    EXPECT_EQ(db->get_config("nombre_quelmora"), "Papelería Azul");
}

TEST_F(ConBaseDatos, ReabrirMigraElArchivoNuevo)
{
    // A file of an older shape (no config table, fewer columns) taken in by a swap.
    const QString vieja = carpeta.filePath("vieja.db");
    {
        Conexion c(vieja);
        c.ejecutar_script("CREATE TABLE productos (id INTEGER PRIMARY KEY, nombre TEXT);"
                          "INSERT INTO productos (nombre) VALUES ('Lápiz')");
    }
    const QString temporal = mantenimiento::ruta_de_importacion(ruta);
    mantenimiento::copiar_archivo(vieja, temporal);
    mantenimiento::reemplazar_bd(*db, temporal, ruta);
    ASSERT_TRUE(db->conn->abierta());
    EXPECT_EQ(db->conn->escalar("SELECT nombre FROM productos").toString(), "Lápiz");
    // Tables and columns of today are there: settings and an employee can be written.
    db->set_config("nombre_quelmora", "Tienda");
    EXPECT_NO_THROW(db->crear_empleado("ana", "secreta1", "Ana", true));
    // The old productos table had just id and nombre. Naming the column in a query throws if the
    // migration did not add it, whatever value the row holds.
    EXPECT_NO_THROW(db->conn->escalar("SELECT es_ejemplo FROM productos"));
}

TEST_F(ConBaseDatos, DatosDeEjemploPorTabla)
{
    auto conteo = [&] {
        QStringList r;
        for (const auto &t : mantenimiento::contar_datos_de_ejemplo(*db))
            r << t.tabla + "=" + QString::number(t.filas);
        return r;
    };
    // Every known table is there with both columns, in order of name.
    EXPECT_EQ(conteo(), QStringList({"clientes=0", "paquetes=0", "productos=0", "proveedores=0",
                                     "servicios=0", "variantes=0"}));
    db->cargar_bd_ejemplo();
    for (const auto &t : mantenimiento::contar_datos_de_ejemplo(*db))
        EXPECT_GT(t.filas, 0) << t.tabla.toStdString();
    // A row of the shop's own is never counted.
    const qint64 productos_ejemplo = mantenimiento::contar_datos_de_ejemplo(*db)[2].filas;
    db->conn->ejecutar("INSERT INTO productos (nombre) VALUES ('Propio')");
    db->conn->commit();
    EXPECT_EQ(mantenimiento::contar_datos_de_ejemplo(*db)[2].filas, productos_ejemplo);

    db->eliminar_bd_ejemplo();
    for (const auto &t : mantenimiento::contar_datos_de_ejemplo(*db))
        EXPECT_EQ(t.filas, 0) << t.tabla.toStdString();
}

TEST_F(ConBaseDatos, FacturasTimbradas)
{
    db->conn->ejecutar("INSERT INTO ventas (fecha, total, costo_total, metodo_pago) "
                       "VALUES ('2026-01-01 10:00:00', 10, 5, 'Efectivo')");
    const qint64 venta = db->conn->ultimo_id();
    db->conn->commit();
    db->registrar_cfdi(venta, "timbrada", "XAXX010101000", "Público", 10);
    db->registrar_cfdi(venta, "error", "XAXX010101000", "Público", 10);
    db->registrar_cfdi(venta, "timbrada", "XAXX010101000", "Público", 10);
    // The three records belong to one sale: two timbrada and one error. The answer 2 shows that
    // records are counted, not sales, and that failed ones are left out.
    EXPECT_EQ(mantenimiento::facturas_timbradas(*db), 2);
}

TEST_F(ConBaseDatos, VaciarCarpetas)
{
    const QString respaldos = carpeta.filePath("respaldos");
    const QString tickets = carpeta.filePath("tickets");
    const QString reportes = carpeta.filePath("reportes"); // never created
    QDir().mkpath(respaldos + "/dentro");
    QDir().mkpath(tickets);
    for (int i = 0; i < 33; ++i)
        escribir(QDir(tickets).filePath(QString("ticket_%1.png").arg(i, 2, 10, QChar('0'))),
                 QByteArray(100, 'x'));
    escribir(QDir(respaldos).filePath("antes_de_borrar_historial_20260101_000000.db"),
             QByteArray(2048, 'y'));
    escribir(QDir(respaldos).filePath("dentro/guardado.db"), QByteArray(10, 'z'));
    // The link points to a regular file in the same folder. If links were followed, it would count
    // as a second file and double the 2048 bytes.
    QFile::link(QDir(respaldos).filePath("antes_de_borrar_historial_20260101_000000.db"),
                QDir(respaldos).filePath("enlace.db"));

    const auto r = mantenimiento::archivos_de(respaldos);
    EXPECT_EQ(r.nombre, "respaldos");
    EXPECT_EQ(r.archivos.size(), 1); // neither the subfolder nor the link
    EXPECT_EQ(r.bytes, 2048);
    const auto t = mantenimiento::archivos_de(tickets);
    EXPECT_EQ(t.archivos.size(), 33);
    EXPECT_EQ(t.bytes, 3300);
    const auto falta = mantenimiento::archivos_de(reportes);
    EXPECT_EQ(falta.nombre, "reportes");
    EXPECT_TRUE(falta.archivos.isEmpty());

    const qint64 auditoria_antes = db->contar_auditoria();
    // One file from respaldos, 33 from tickets and none from the folder that does not exist give
    // 34.
    EXPECT_EQ(mantenimiento::vaciar_carpetas(*db, {respaldos, tickets, reportes}, "admin"), 34);
    EXPECT_TRUE(mantenimiento::archivos_de(respaldos).archivos.isEmpty());
    EXPECT_TRUE(mantenimiento::archivos_de(tickets).archivos.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(QDir(respaldos).filePath("dentro/guardado.db")));

    ASSERT_EQ(db->contar_auditoria(), auditoria_antes + 1);
    const Fila fila = db->listar_auditoria().first();
    EXPECT_EQ(fila.texto("accion"), "DEPURAR_ARCHIVOS");
    EXPECT_EQ(fila.texto("entidad"), "respaldo");
    EXPECT_TRUE(fila.es_nulo("entidad_id"));
    EXPECT_EQ(fila.texto("empleado_usuario"), "admin");
    const QString detalle = fila.texto("detalle");
    EXPECT_TRUE(detalle.startsWith("Se eliminaron 34 archivo(s): "
                                   "antes_de_borrar_historial_20260101_000000.db, ticket_00.png"))
        << detalle.toStdString();
    // The first 30 names only.
    EXPECT_EQ(detalle.mid(detalle.indexOf(": ") + 2).split(", ").size(), 30);
    // Names follow the order of the folders passed in: the one backup takes the first of the 30
    // places, leaving 29 for ticket_00 to ticket_28.
    EXPECT_TRUE(detalle.endsWith("ticket_28.png"));

    // Nothing left: nothing deleted and no audit row.
    EXPECT_EQ(mantenimiento::vaciar_carpetas(*db, {respaldos, tickets, reportes}, "admin"), 0);
    EXPECT_EQ(db->contar_auditoria(), auditoria_antes + 1);
}

// A file cut short or with a page of zeros is found damaged, never swapped in, and the start's
// sentence names the newest backup to restore from.
TEST_F(ConTienda, UnArchivoDanadoSeRechazaAlArrancarYAlImportar)
{
    const QString sana = carpeta.filePath("sana.db");
    db->respaldar_a(sana);
    EXPECT_EQ(mantenimiento::falla_de_integridad(sana), QString());
    QFile f(sana);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    const int pagina = 4096;
    ASSERT_GT(bytes.size(), 8 * pagina);

    // Shares its data with bytes until the non-const begin below detaches it, so zeroing the page
    // leaves bytes whole for the other cases and the backups.
    QByteArray en_ceros = bytes;
    // Whole-number division lands the offset on a page start: 41 pages would give 41 / 2 = 20,
    // then 20 * 4096 = 81920. Cutting there drops whole pages, while keeping 1000 bytes more
    // leaves a page cut in two.
    const int media = int(bytes.size() / pagina / 2) * pagina;
    std::fill(en_ceros.begin() + media, en_ceros.begin() + media + pagina, '\0');
    struct Caso
    {
        const char *nombre;
        QByteArray contenido;
    };
    const Caso casos[] = {
        {"truncado a la mitad", bytes.left(media)},
        {"truncado a media página", bytes.left(media + 1000)},
        {"una página en ceros", en_ceros},
    };
    const QString respaldos_ = carpeta.filePath("respaldos");
    QDir().mkpath(respaldos_);
    escribir(respaldos_ + "/velostra_respaldo_20260101_080000.db", bytes);
    escribir(respaldos_ + "/velostra_respaldo_20260102_080000.db", bytes);
    const QStringList antes = volcado(*db);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString danada = carpeta.filePath("danada.db");
        escribir(danada, c.contenido);
        const QString falla = mantenimiento::falla_de_integridad(danada);
        // SQLite's quick check, in its own words.
        EXPECT_EQ(falla, "database disk image is malformed");
        const QString aviso = mantenimiento::aviso_de_archivo_danado(falla, respaldos_);
        EXPECT_TRUE(aviso.startsWith("La base de datos de la tienda está dañada")) << aviso.toStdString();
        EXPECT_TRUE(aviso.contains("velostra_respaldo_20260102_080000.db")) << aviso.toStdString();
        EXPECT_FALSE(aviso.contains("20260101")) << aviso.toStdString();

        const QString temporal = mantenimiento::ruta_de_importacion(ruta);
        mantenimiento::copiar_archivo(danada, temporal);
        try {
            // reemplazar_bd checks the copy itself and does not rely on the caller having asked
            // falla_de_integridad first. As each refusal leaves the data untouched, the same db
            // serves the next case.
            mantenimiento::reemplazar_bd(*db, temporal, ruta);
            ADD_FAILURE() << "se importó un archivo dañado";
        } catch (const std::runtime_error &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("El archivo elegido está dañado"));
        }
        EXPECT_FALSE(QFileInfo::exists(temporal));
        EXPECT_EQ(volcado(*db), antes);
    }
    // This folder is never created, so a missing folder must read as one without backups and not
    // as an error.
    const QString vacia = carpeta.filePath("sin_respaldos");
    EXPECT_TRUE(mantenimiento::aviso_de_archivo_danado("x", vacia)
                    .contains("No hay respaldos automáticos"));
}
