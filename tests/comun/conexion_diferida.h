#pragma once
// A connection that stands in for the store's own, as a phone operation's does: every commit
// waits for the one final commit of the whole operation, and a rollback is remembered.

#include "database/conexion.h"

class ConexionDiferida : public Conexion
{
public:
    explicit ConexionDiferida(const Conexion &real) : Conexion(nucleo_de(real)) {}
    void commit() override {}
    void rollback() override
    {
        deshecha = true;
        Conexion::rollback();
    }
    bool deshecha = false;
};
