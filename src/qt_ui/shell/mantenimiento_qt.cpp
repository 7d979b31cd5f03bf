/*
 * Runs the export, import and sample-data removal as conversations with the user: pick or count,
 * check, confirm, act, report. The work on files and rows is done by the mantenimiento functions
 * and by Database; the code here decides the order and turns exceptions into message boxes. A
 * false result covers cancelling, having nothing to do and failing alike, and only a failure shows
 * an error box. In the import, every check and the copy come before the step that touches the live
 * database.
 */
#include "qt_ui/shell/mantenimiento_qt.h"

#include "database/database.h"
#include "qt_ui/kit/dialogos_qt.h"

#include <QFileInfo>

namespace {

const QString FILTRO = QStringLiteral("Base de datos SQLite (*.db);;Todos los archivos (*.*)");

// The same file, even when reached by another path.
bool es_el_mismo_archivo(const QString &a, const QString &b)
{
    // canonicalFilePath() resolves links and "..", so "/a/../b/x.db" and "/b/x.db" compare equal.
    // It gives an empty text for a file that does not exist; without the isEmpty() test two
    // missing files would count as the same one.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

QString usuario_de(const EmpleadoGetter &empleado_getter)
{
    // Calling an empty std::function throws, so the getter is tested first.
    return empleado_getter ? empleado_getter() : QString();
}

bool exportar_bd(QWidget *padre, Database &db)
{
    const QString ruta =
        pedir_archivo_para_guardar(padre, QStringLiteral("Exportar base de datos"),
                                   mantenimiento::nombre_de_exportacion(), FILTRO,
                                   QStringLiteral("db"));
    if (ruta.isEmpty())
        return false;
    try {
        // The copy would take the open file's name while the connection keeps writing to the
        // old one, and everything written afterwards would be lost.
        if (es_el_mismo_archivo(ruta, ruta_de(db)))
            throw std::runtime_error(
                "Ese archivo es la base de datos que está abierta; elige otro nombre o carpeta.");
        db.respaldar_a(ruta);
    } catch (const std::exception &e) {
        // The refusal thrown above and a failed copy both end here, so they share one box and one
        // return path.
        showerror(QStringLiteral("Error al exportar"),
                  QStringLiteral("No se pudo exportar la base de datos:\n%1").arg(texto_del_error(e)),
                  padre);
        return false;
    }
    showinfo(QStringLiteral("Exportación completa"),
             QStringLiteral("Base de datos exportada a:\n%1").arg(ruta), padre);
    return true;
}

// Up to the call of antes_de_cerrar each exit leaves the open database as it was. Keep new checks
// before that point.
bool importar_bd(QWidget *padre, Database &db, const std::function<void()> &antes_de_cerrar)
{
    const QString elegido = pedir_archivo_para_abrir(
        padre, QStringLiteral("Importar base de datos"), QString(), FILTRO);
    if (elegido.isEmpty())
        return false;

    QStringList tablas;
    try {
        // Listing the tables doubles as the test that the file can be read as a database: an
        // exception means that it cannot. The list then feeds the next check.
        tablas = mantenimiento::tablas_del_archivo(elegido);
    } catch (const std::exception &e) {
        showerror(QStringLiteral("Error"),
                  QStringLiteral("El archivo seleccionado no es una base de datos válida:\n%1")
                      .arg(texto_del_error(e)),
                  padre);
        return false;
    }
    if (!mantenimiento::es_de_este_sistema(tablas)) {
        showerror(QStringLiteral("Error"),
                  QStringLiteral(
                      "El archivo seleccionado no parece ser una base de datos de este sistema."),
                  padre);
        return false;
    }
    // The function returns the description of the damage, and an empty text when it found none. It
    // runs before the confirmation, so the user is never asked to replace good data with a damaged
    // file.
    if (const QString falla = mantenimiento::falla_de_integridad(elegido); !falla.isEmpty()) {
        showerror(QStringLiteral("Error"),
                  QStringLiteral("El archivo seleccionado está dañado y no se puede importar:\n%1")
                      .arg(falla),
                  padre);
        return false;
    }
    if (!askyesno(QStringLiteral("Confirmar importación"),
                  QStringLiteral("Se va a reemplazar TODA la información del sistema por la del "
                                 "archivo elegido.\n\nLo que haya ahora se pierde. ¿Continuar?"),
                  padre))
        return false;

    // The temporary path is derived from the destination so that the copy lies beside it; the
    // final rename then stays within one folder instead of crossing drives.
    const QString destino = ruta_de(db);
    const QString temporal = mantenimiento::ruta_de_importacion(destino);
    try {
        // Copying first means that an unreadable source, such as a removed USB drive, is
        // discovered while the current database is still open and in use.
        mantenimiento::copiar_archivo(elegido, temporal);
    } catch (const std::exception &e) {
        showerror(QStringLiteral("Error al importar"),
                  QStringLiteral("No se pudo leer el archivo:\n%1\n\nNo se cambió nada; el "
                                 "sistema sigue con su información de siempre.")
                      .arg(texto_del_error(e)),
                  padre);
        return false;
    }

    // Must run after the copy and before the swap: earlier, a failed copy would leave the caller's
    // services stopped for nothing; later, they would still hold the file being replaced.
    if (antes_de_cerrar)
        antes_de_cerrar();
    try {
        mantenimiento::reemplazar_bd(db, temporal, destino);
    } catch (const std::exception &e) {
        // From here on the caller's services are already stopped, so the message asks for a
        // restart instead of promising that nothing changed.
        showerror(QStringLiteral("Error al importar"),
                  QStringLiteral("No se pudo reemplazar la base de datos:\n%1\n\nCierra el "
                                 "sistema y vuelve a abrirlo.")
                      .arg(texto_del_error(e)),
                  padre);
        return false;
    }
    showinfo(QStringLiteral("Importación completa"),
             QStringLiteral("La base de datos se reemplazó.\n\nEl sistema se va a cerrar: ábrelo "
                            "de nuevo para trabajar con la información importada."),
             padre);
    return true;
}

bool eliminar_bd_ejemplo(QWidget *padre, Database &db, const EmpleadoGetter &empleado_getter)
{
    QStringList lineas;
    try {
        // Tables without sample rows are left out. The name is shown with only its first letter in
        // upper case: 12 rows in "PRODUCTOS" become "· Productos: 12".
        for (const mantenimiento::EjemplosDeTabla &t : mantenimiento::contar_datos_de_ejemplo(db)) {
            if (t.filas > 0)
                lineas.append(QStringLiteral("· %1: %2")
                                  .arg(t.tabla.left(1).toUpper() + t.tabla.mid(1).toLower())
                                  .arg(t.filas));
        }
    } catch (const std::exception &e) {
        showerror(
            QStringLiteral("Error"),
            QStringLiteral("No se pudieron contar los datos de ejemplo:\n%1").arg(texto_del_error(e)),
            padre);
        return false;
    }
    // No lines means no sample rows, so it ends before the question and returns false: the caller
    // has nothing to refresh.
    if (lineas.isEmpty()) {
        showinfo(QStringLiteral("Nada que eliminar"),
                 QStringLiteral("No quedan datos de ejemplo en el sistema."), padre);
        return false;
    }
    if (!askyesno(QStringLiteral("Eliminar datos de ejemplo"),
                  QStringLiteral("Se van a quitar los datos que vinieron de fábrica:\n\n%1\n\nLo "
                                 "que hayas agregado o editado tú NO se toca. ¿Continuar?")
                      .arg(lineas.join(QLatin1Char('\n'))),
                  padre))
        return false;
    try {
        // The acting user's name goes along with the request; without a getter it is a null text.
        db.eliminar_bd_ejemplo(usuario_de(empleado_getter));
    } catch (const ErrorValidacion &e) {
        showerror(QStringLiteral("No se pudo eliminar"), e.mensaje(), padre);
        return false;
    } catch (const std::exception &e) {
        showerror(
            QStringLiteral("No se pudo eliminar"),
            QStringLiteral("No se pudieron quitar los datos de ejemplo:\n%1").arg(texto_del_error(e)),
            padre);
        return false;
    }
    showinfo(QStringLiteral("Listo"), QStringLiteral("Se quitaron los datos de ejemplo."), padre);
    return true;
}
