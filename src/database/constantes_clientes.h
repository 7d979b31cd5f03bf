#pragma once
// Phone countries and the contact fields of a customer, shared by the store, the customer
// screens, the messaging links and the collections exchange.

#include <QString>
#include <array>
#include <optional>

struct PaisTelefono
{
    const char *clave;
    const char *nombre;
    const char *codigo; // dialling code, without "+"
};

inline constexpr std::array<PaisTelefono, 2> PAISES_TELEFONO{{
    {"MX", "México", "52"},
    {"US", "Estados Unidos", "1"},
}};
inline constexpr const char *PAIS_TELEFONO_POR_OMISION = PAISES_TELEFONO[0].clave;

struct CampoDeContacto
{
    const char *campo;
    const char *etiqueta;
};

inline constexpr std::array<CampoDeContacto, 4> CAMPOS_DE_CONTACTO{{
    {"nombre", "nombre"},
    {"telefono", "teléfono"},
    {"direccion", "dirección"},
    {"telefono_pais", "país del teléfono"},
}};

// The country key trimmed and upper-cased when it is one of PAISES_TELEFONO ("us" → "US"),
// else nothing. It never falls back to Mexico: a caller that wants that says so itself.
std::optional<QString> pais_telefono_valido(const QString &pais);
