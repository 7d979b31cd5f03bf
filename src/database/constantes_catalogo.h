#pragma once
// Types that the catalogue and expiry-date operations of Database take in their declarations.

#include <QDate>
#include <QList>

// The copy of the searchable catalogue behind `buscar_variantes` (one per Database).
class BuscadorDeVariantes;
