#pragma once
// The error families of the program: broken business rules and failures of the database.

#include <QString>
#include <stdexcept>

// A business rule was broken; carries the finished Spanish sentence that screens show unchanged.
class ErrorValidacion : public std::runtime_error
{
public:
    explicit ErrorValidacion(const QString &mensaje)
        : std::runtime_error(mensaje.toStdString())
        , mensaje_(mensaje)
    {}
    // The sentence as given: `what()` is a C string and would stop at a NUL inside a value.
    QString mensaje() const { return mensaje_; }

private:
    QString mensaje_;
};

// A debt changed while someone had it open for correction.
class DeudaCambiada : public ErrorValidacion
{
public:
    using ErrorValidacion::ErrorValidacion;
};

// A failure of SQLite itself; `codigo()` is SQLite's extended result code.
class ErrorBaseDatos : public std::runtime_error
{
public:
    ErrorBaseDatos(const QString &mensaje, int codigo)
        : std::runtime_error(mensaje.toStdString())
        , codigo_(codigo)
    {}
    int codigo() const { return codigo_; }
    QString mensaje() const { return QString::fromUtf8(what()); }
    bool es_unicidad() const;
    bool es_llave_foranea() const;
    bool es_bloqueo() const;

private:
    int codigo_;
};

// What to tell the owner about a failure: the finished sentence of a broken rule; for the usual
// failures of the database file (not a database, damaged, disk full, read-only file or folder,
// locked) a Spanish sentence, followed by "Detalle: " and SQLite's own text; anything else as it
// came.
QString texto_del_error(const std::exception &e);
