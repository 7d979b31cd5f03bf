/*
 * Makes up a stationery catalogue and shows it in a table screen that can search it in two ways.
 * Both screens share columns, colours, buttons and footer, and differ in buscar: ListaDeMuestra
 * filters the rows it was given, while ListaDeMuestraSql queries the demo_articulos table. That
 * table must be written with llenar before the second screen searches. Cells are read by column
 * name, so the names used by the generator, the table and the column definitions have to agree.
 */
#pragma once
// A demo list screen over a made-up catalogue, shared by the table benchmark and the screenshot
// program: searches in memory, or through SQLite with LIKE like the real screens.

#include "database/database.h"
#include "nucleo/numeros.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_tabla_qt.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <memory>

// Every value is computed from the row number, so the same count gives the same catalogue. Row i =
// 165 is "Regla Scribe #2", code 750101155, price 31.75 and stock 45.
inline Filas catalogo_de_muestra(int cuantos)
{
    static const char *articulos[] = {"Cuaderno profesional",
                                      "Lápiz",
                                      "Pluma de gel",
                                      "Goma",
                                      "Sacapuntas",
                                      "Regla",
                                      "Tijeras",
                                      "Pegamento en barra",
                                      "Hojas de colores",
                                      "Carpeta",
                                      "Marcatextos",
                                      "Compás",
                                      "Cartulina",
                                      "Papel crepé",
                                      "Colores",
                                      "Plastilina"};
    static const char *marcas[] = {"Scribe", "Norma", "Bic",   "Pelikan",   "Maped",
                                   "Baco",   "Dixon", "Pritt", "Barrilito", "Crayola"};
    static const char *categorias[] = {"Escolar", "Oficina", "Arte", "Papelería"};
    // One list of names shared by all the rows; the values given to each Fila below must follow
    // this order.
    auto columnas = std::make_shared<const QStringList>(
        QStringList{"id", "codigo", "nombre", "categoria", "precio", "existencia"});
    Filas filas;
    filas.reserve(cuantos);
    for (int i = 0; i < cuantos; ++i) {
        // The article changes on every row, the brand every 16 rows and the number every 160 (16
        // articles x 10 brands), so no name repeats.
        const QString nombre =
            QStringLiteral("%1 %2 #%3")
                .arg(QString::fromUtf8(articulos[i % 16]), QString::fromUtf8(marcas[(i / 16) % 10]))
                .arg(i / 160 + 1);
        filas.append(
            Fila(columnas, {qlonglong(i + 1), QStringLiteral("750%1").arg(100000 + i * 7), nombre,
                            QString::fromUtf8(categorias[i % 4]),
                            redondear2(5.5 + (i * 37 % 1000) / 4.0), double((i * 13) % 60)}));
    }
    return filas;
}

inline QList<Columna> columnas_de_muestra()
{
    // The designated initialisers must follow the order in which Columna declares its members.
    // Price and stock are drawn as text but give ordenar the number itself, since as text 100
    // would come before 20.
    return {
        Columna{.etiqueta = "Código",
                .dibujar = [](const Fila &f) { return f["codigo"]; },
                .ancho = 130},
        Columna{.etiqueta = "Artículo",
                .dibujar = [](const Fila &f) { return f["nombre"]; },
                .ancho = 320},
        Columna{.etiqueta = "Categoría",
                .dibujar = [](const Fila &f) { return f["categoria"]; },
                .ancho = 140},
        Columna{
            .etiqueta = "Precio",
            .dibujar = [](const Fila &f) { return QVariant(formato_dinero(f.numero("precio"))); },
            .ancho = 120,
            .ordenar = [](const Fila &f) { return f["precio"]; },
            .centrada = true},
        Columna{
            .etiqueta = "Existencia",
            .dibujar = [](const Fila &f) { return QVariant(texto_corto(f.numero("existencia"))); },
            .ancho = 110,
            .ordenar = [](const Fila &f) { return f["existencia"]; },
            .centrada = true,
            .color =
                [](const Fila &f) {
                    // Stocks of 0 to 4 are drawn in the danger colour, which is 5 of every 60 rows
                    // of the sample; an empty string asks for no special colour.
                    return f.numero("existencia") < 5 ? QString(PELIGRO) : QString();
                }},
    };
}

// Filters the rows in memory, ASCII letters without regard to case, as LIKE does.
class ListaDeMuestra : public PantallaTabla
{
public:
    // The base is built before todas_, so its constructor runs without the rows and cannot reach
    // the overrides below.
    ListaDeMuestra(Database &db, Filas todas, bool oscuro = false)
        : PantallaTabla(db, {}, oscuro), todas_(std::move(todas))
    {
    }

protected:
    QList<Columna> columnas() override { return columnas_de_muestra(); }
    Filas buscar(const QString &texto) override
    {
        // Spaces around the text are ignored, and a text left empty brings back the whole
        // catalogue in its original order.
        const QString t = texto.trimmed();
        if (t.isEmpty())
            return todas_;
        // Goes through every row on each search, keeping catalogue order. A row matches on its
        // name, whatever the case, or on any part of its code.
        Filas r;
        for (const Fila &f : todas_)
            if (f.texto("nombre").contains(t, Qt::CaseInsensitive) || f.texto("codigo").contains(t))
                r.append(f);
        return r;
    }
    void poner_botones(QHBoxLayout *barra) override
    {
        barra->addWidget(boton(QStringLiteral("+ Nuevo"), QString(EXITO)));
        barra->addWidget(boton(QStringLiteral("✏ Editar"), QString(AZUL_SUAVE), PRIMARIO_OSCURO()));
        barra->addWidget(boton(QStringLiteral("🗑 Eliminar"), QString(PELIGRO)));
    }
    QString texto_pie(const Filas &filas) override
    {
        return QStringLiteral("%1 artículo(s). Doble clic para editar.").arg(filas.size());
    }
    QString titulo() const override { return QStringLiteral("📦 Inventario de papelería"); }
    QString ayuda_busqueda() const override { return QStringLiteral("(nombre o código)"); }
    QString fondo_fila(const Fila &f) const override
    {
        // Only a stock of exactly 0 tints the whole row, in a shade for the dark or the light
        // theme; stocks of 1 to 4 keep the plain background and just the coloured figure.
        return f.numero("existencia") == 0
                   ? (oscuro ? QStringLiteral("#4a2c2c") : QStringLiteral("#fdecea"))
                   : QString();
    }

private:
    // The full catalogue, which searches read but never narrow. It stays empty in
    // ListaDeMuestraSql, whose rows come from the table.
    Filas todas_;
};

// The same screen searching a SQLite table on every keystroke.
class ListaDeMuestraSql : public ListaDeMuestra
{
public:
    ListaDeMuestraSql(Database &db, bool oscuro = false) : ListaDeMuestra(db, {}, oscuro) {}

    // Static, so the table can be filled before any screen exists. The rows bring their own ids as
    // primary key, so writing the same catalogue twice into one database breaks the key's
    // uniqueness: an existing table is kept, not emptied.
    static void llenar(Database &db, const Filas &filas)
    {
        db.conn->ejecutar(
            "CREATE TABLE IF NOT EXISTS demo_articulos (id INTEGER PRIMARY KEY, "
            "codigo TEXT, nombre TEXT, categoria TEXT, precio REAL, existencia REAL)");
        for (const Fila &f : filas)
            db.conn->ejecutar(
                "INSERT INTO demo_articulos VALUES (?, ?, ?, ?, ?, ?)",
                {f["id"], f["codigo"], f["nombre"], f["categoria"], f["precio"], f["existencia"]});
        db.conn->commit();
    }

protected:
    Filas buscar(const QString &texto) override
    {
        // An empty text becomes "%%", which matches every name, so the whole catalogue needs no
        // case of its own. The leading % rules out an index lookup by prefix, so each search has
        // to examine the rows one by one.
        const QString patron = QLatin1Char('%') + texto.trimmed() + QLatin1Char('%');
        // The same pattern is bound twice, for name and code. Rows come back sorted by name,
        // unlike the in-memory screen, which keeps the order of the catalogue.
        return db.conn->consultar(
            "SELECT * FROM demo_articulos WHERE nombre LIKE ? OR codigo LIKE ? "
            "ORDER BY nombre COLLATE NOCASE",
            {patron, patron});
    }
};
