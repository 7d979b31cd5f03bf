#pragma once
// Another register holding the shop file: a second connection to the same file inside an
// immediate transaction keeps the write lock until it is let go or destroyed.

#include "database/database.h"

#include <QString>

class CandadoAjeno
{
public:
    explicit CandadoAjeno(const QString &ruta) : otra_(ruta)
    {
        otra_.conn->ejecutar_script(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~CandadoAjeno() { soltar(); }
    CandadoAjeno(const CandadoAjeno &) = delete;
    CandadoAjeno &operator=(const CandadoAjeno &) = delete;
    void soltar()
    {
        if (otra_.conn->en_transaccion())
            otra_.conn->ejecutar_script(QStringLiteral("ROLLBACK"));
    }

private:
    Database otra_;
};
