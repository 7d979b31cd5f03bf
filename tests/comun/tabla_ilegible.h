#pragma once
// A table of the shop file out of reach, as a damaged file or a half-finished change by another
// program would leave it: a second connection renames it, and gives it back when this goes.

#include "database/database.h"

#include <QString>

class TablaIlegible
{
public:
    TablaIlegible(const QString &ruta, const QString &tabla)
        : otra_(ruta), tabla_(tabla), aparte_(tabla + QStringLiteral("_aparte"))
    {
        otra_.conn->ejecutar_script(
            QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(tabla_, aparte_));
    }
    ~TablaIlegible() { devolver(); }
    TablaIlegible(const TablaIlegible &) = delete;
    TablaIlegible &operator=(const TablaIlegible &) = delete;
    void devolver()
    {
        if (devuelta_)
            return;
        devuelta_ = true;
        otra_.conn->ejecutar_script(
            QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(aparte_, tabla_));
    }

private:
    Database otra_;
    QString tabla_;
    QString aparte_;
    bool devuelta_ = false;
};
