#pragma once
// A connection that stands in for the store's own, as a phone operation's does: every commit
// waits for the one final commit of the whole operation, and a rollback is remembered.

#include "database/conexion_sin_confirmar.h"

using ConexionDiferida = ConexionSinConfirmar;
