#pragma once
// The all-or-nothing wrapper of one piece of device work (see movil.h).

#include "database/database.h"

#include <functional>

namespace movil {

template <typename T>
T _en_una_transaccion(Database &db, const std::function<T()> &trabajo)
{
    // The write lock is taken before the work reads anything: what it reads (the stock a phone
    // sale warns about, the state it checks) stays true until it commits.
    EscrituraAgrupada grupo(db);
    T resultado = trabajo();
    grupo.commit();
    return resultado;
}

} // namespace movil
