#pragma once
// Records of the stock-movement, purchase and shopping-list operations of the store.

#include "database/fila.h"

#include <optional>

// A purchase with its lines, as `obtener_compra` reads it back.
struct CompraConDetalle
{
    std::optional<Fila> compra; // empty when no purchase has that number
    Filas renglones;            // in the order they were written
};

// A shopping list with its lines, as `obtener_lista_compra` reads it back.
struct ListaCompraConDetalle
{
    std::optional<Fila> lista; // empty when no list has that number
    Filas renglones;           // in the order they were written
};
