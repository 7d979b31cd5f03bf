#pragma once
// The provider's arithmetic over one concept of an invoice, as its stand-ins check it.
#include "nucleo/registro.h"

#include <cmath>
#include <string>

inline qint64 centavos_de_texto(const Registro &v)
{
    return std::llround(std::stod(v.get<std::string>()) * 100.0);
}

// What the provider checks of each concept it receives: Quantity × UnitPrice is the Subtotal to
// the cent (rounded either way), Subtotal − Discount the base of the VAT, the VAT 16 % of that base to within a cent,
// and base plus VAT the concept's Total. A fault is described; an empty text means it adds up.
inline std::string falla_del_concepto(const Registro &c)
{
    const double cantidad = std::stod(c["Quantity"].get<std::string>());
    const double unitario = std::stod(c["UnitPrice"].get<std::string>());
    const qint64 subtotal = centavos_de_texto(c["Subtotal"]);
    const qint64 descuento = c.contains("Discount") ? centavos_de_texto(c["Discount"]) : 0;
    const qint64 base = centavos_de_texto(c["Taxes"][0]["Base"]);
    const qint64 iva = centavos_de_texto(c["Taxes"][0]["Total"]);
    const qint64 total = centavos_de_texto(c["Total"]);
    // The provider allows the rounding of the product either way, never more.
    if (std::abs(cantidad * unitario * 100.0 - double(subtotal)) > 0.5 + 1e-6)
        return "Quantity × UnitPrice ≠ Subtotal en " + c.dump();
    if (descuento < 0 || subtotal - descuento != base)
        return "Subtotal − Discount ≠ Base en " + c.dump();
    if (std::llabs(std::llround(double(base) * 0.16) - iva) > 1)
        return "el IVA no es el 16 % de la base en " + c.dump();
    if (base + iva != total)
        return "Base + IVA ≠ Total en " + c.dump();
    return {};
}

