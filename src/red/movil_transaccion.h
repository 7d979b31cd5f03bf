#pragma once
// The all-or-nothing wrapper of one piece of device work (see movil.h).

#include "database/conexion_sin_confirmar.h"
#include "database/database.h"
#include "nucleo/errores.h"

#include <exception>
#include <functional>
#include <stdexcept>
#include <memory>

namespace movil {

// A part of the work rolled back and the work went on: not a refusal of the operation but a
// failure of the whole piece of work.
class ErrorDeshechaAMedias : public std::runtime_error
{
public:
    ErrorDeshechaAMedias() : std::runtime_error("Una parte de la operación se deshizo a medias.") {}
};

template <typename T>
T _en_una_transaccion(Database &db, const std::function<T()> &trabajo)
{
    const std::shared_ptr<Conexion> real = db.conn;
    const auto envoltura = std::make_shared<ConexionSinConfirmar>(*real);
    db.conn = envoltura;
    try {
        T resultado = trabajo();
        if (envoltura->revertida)
            throw ErrorDeshechaAMedias();
        db.conn = real;
        real->commit();
        return resultado;
    } catch (...) {
        db.conn = real;
        try {
            real->rollback();
        } catch (...) {
        }
        throw;
    }
}

} // namespace movil
