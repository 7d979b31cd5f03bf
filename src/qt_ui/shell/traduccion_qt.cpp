/*
 * Gives Qt's built-in file dialogs Mexican Spanish wording over whatever Spanish Qt itself ships.
 * A fixed table pairs a context and an English source text with its replacement; translate() looks
 * a text up there and answers with a null string when it is not found. instalar_traducciones()
 * puts Qt's own catalogue in first, when one loads for the language, and this table after it: Qt
 * asks the latest installed translator first, so swapping the two would let the catalogue's
 * wording win.
 */
#include "qt_ui/shell/traduccion_qt.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QPair>

namespace {

using Clave = QPair<QByteArray, QByteArray>;

// Filled on the first call and only read afterwards, so later lookups cost one hash search each.
const QHash<Clave, QString> &textos()
{
    static const QHash<Clave, QString> t = [] {
        QHash<Clave, QString> m;
        // The key is the context plus the exact English source, with its ampersand, line breaks
        // and %1: "&Open" and "Open" are two entries, and a source text that differs in one
        // character is not found.
        const auto poner = [&m](const char *contexto, const char *ingles, const char *mexicano) {
            m.insert(Clave(contexto, ingles), QString::fromUtf8(mexicano));
        };
        const char *const D = "QFileDialog";
        poner(D, "File &name:", "&Nombre del archivo:");
        poner(D, "Files of type:", "Tipo de archivo:");
        poner(D, "Look in:", "Buscar en:");
        poner(D, "Directory:", "Carpeta:");
        poner(D, "&Open", "&Abrir");
        poner(D, "&Save", "&Guardar");
        poner(D, "&Choose", "&Elegir");
        poner(D, "Open", "Abrir");
        poner(D, "Save As", "Guardar como");
        poner(D, "Find Directory", "Buscar carpeta");
        poner(D, "All Files (*)", "Todos los archivos (*)");
        poner(D, "Files", "Archivos");
        poner(D, "Directories", "Carpetas");
        poner(D, "Show &hidden files", "Mostrar archivos &ocultos");
        poner(D, "Parent Directory", "Carpeta superior");
        poner(D, "Go to the parent directory", "Ir a la carpeta superior");
        poner(D, "Create New Folder", "Crear carpeta nueva");
        poner(D, "Create a New Folder", "Crear una carpeta nueva");
        poner(D, "New Folder", "Carpeta nueva");
        poner(D, "&New Folder", "Carpeta &nueva");
        poner(D, "List View", "Vista de lista");
        poner(D, "Change to list view mode", "Ver como lista");
        poner(D, "Detail View", "Vista de detalles");
        poner(D, "Change to detail view mode", "Ver con detalles");
        poner(D, "Back", "Atrás");
        poner(D, "Go back", "Ir atrás");
        poner(D, "Forward", "Adelante");
        poner(D, "Go forward", "Ir adelante");
        poner(D, "Sidebar", "Panel lateral");
        poner(D, "List of places and bookmarks", "Lugares y marcadores");
        poner(D, "Recent Places", "Lugares recientes");
        poner(D, "&Rename", "&Cambiar nombre");
        poner(D, "&Delete", "&Borrar");
        poner(D, "Are you sure you want to delete '%1'?", "¿Seguro que quieres borrar «%1»?");
        // The %1 has to survive in the replacement, because Qt puts the file name there after
        // translating.
        poner(D, "%1 already exists.\nDo you want to replace it?",
              "%1 ya existe.\n¿Quieres reemplazarlo?");
        poner(D, "%1\nFile not found.\nPlease verify the correct file name was given.",
              "%1\nNo se encontró el archivo.\nRevisa que el nombre del archivo sea correcto.");
        poner(D, "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
              "%1\nNo se encontró la carpeta.\nRevisa que el nombre de la carpeta sea correcto.");
        const char *const M = "QFileSystemModel";
        poner(M, "Name", "Nombre");
        poner(M, "Size", "Tamaño");
        // Qt words this column "Kind" on macOS and "Type" elsewhere, so both sources lead to the
        // same word.
        poner(M, "Type", "Tipo");
        poner(M, "Kind", "Tipo");
        poner(M, "Date Modified", "Última modificación");
        poner(M, "Computer", "Equipo");
        poner(M, "My Computer", "Equipo");
        const char *const I = "QAbstractFileIconProvider";
        poner(I, "File", "Archivo");
        poner(I, "%1 File", "Archivo %1");
        poner(I, "Folder", "Carpeta");
        poner(I, "File Folder", "Carpeta");
        poner(I, "Drive", "Unidad");
        poner(I, "Unknown", "Desconocido");
        return m;
    }();
    return t;
}

} // namespace

// Disambiguation and plural count are ignored: a context and source text have one wording here.
QString TraduccionMexicana::translate(const char *contexto, const char *texto, const char *,
                                      int) const
{
    if (!contexto || !texto)
        return QString();
    // An empty answer sends Qt on to the next translation.
    return textos().value(Clave(contexto, texto));
}

QList<QTranslator *> instalar_traducciones(QCoreApplication &app, const QLocale &idioma)
{
    QList<QTranslator *> puestas;
    auto *de_qt = new QTranslator(&app);
    // For es_MX this tries the regional file name first and then falls back to the plain language,
    // qtbase_es.
    if (de_qt->load(idioma, QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(de_qt);
        puestas << de_qt;
    } else {
        delete de_qt;
    }
    // Installed last, so it answers first.
    auto *mexicana = new TraduccionMexicana(&app);
    QCoreApplication::installTranslator(mexicana);
    // The list holds one or two translators in installation order, this one last.
    puestas << mexicana;
    return puestas;
}
