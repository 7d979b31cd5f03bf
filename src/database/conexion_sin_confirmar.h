#pragma once
// Stands for a real connection while one piece of work runs on it (a phone's operation, a
// collections tray's operation): every commit waits for the one final commit of the whole piece,
// and a rollback really rolls back and is remembered, so that the piece can refuse to commit
// what came after it.

#include "database/conexion.h"

class ConexionSinConfirmar : public Conexion
{
public:
    explicit ConexionSinConfirmar(const Conexion &real) : Conexion(nucleo_de(real)) {}
    void commit() override {}
    void rollback() override
    {
        revertida = true;
        Conexion::rollback();
    }
    bool revertida = false;
};
