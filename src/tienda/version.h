#pragma once
// The installed version, the maker's addresses and the query of the published catalogue.

#include "nucleo/registro.h"

#include <QString>

namespace version {

inline constexpr const char *VERSION = "1.0.1";
inline constexpr const char *ID_SISTEMA = "velostra";
// The maker's site; the catalogue address can be replaced by the settings key below.
inline constexpr const char *SITIO = "https://www.quorvel.com";
inline constexpr const char *URL_CATALOGO = "https://www.quorvel.com/assets/data/sistemas.json";
inline constexpr const char *PAGINA_DEL_SISTEMA = "https://www.quorvel.com/sistema/velostra";
inline constexpr const char *PAGINA_DESCARGAS = "https://www.quorvel.com/sistemas.html#velostra";
inline constexpr int ESPERA_MAXIMA = 8; // seconds
// Settings key that replaces the catalogue address (default: URL_CATALOGO).
inline constexpr const char *CLAVE_URL_CATALOGO = "url_catalogo_versiones";

struct Consulta
{
    bool ok = false;
    // On success: "version", "url", "peso_mb". On failure: "error".
    Registro datos = Registro::object();
};

// Asks the published catalogue for this product's entry. Never throws.
Consulta consultar_ultima_version(const QString &url = QString::fromLatin1(URL_CATALOGO),
                                  const QString &id_sistema = QString::fromLatin1(ID_SISTEMA),
                                  int espera_segundos = ESPERA_MAXIMA);

// True when `publicada` is later than `instalada` (numbers between dots, digits only).
bool hay_version_nueva(const QString &instalada, const QString &publicada);

// Only addresses over HTTPS are ever handed to the browser.
bool es_direccion_segura(const QString &url);

} // namespace version
