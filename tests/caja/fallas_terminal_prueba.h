#pragma once
// The failures both terminal clients must report the same way: each one put on the next create
// request of the stand-in, then the answer checked for its text and for the credential.

#include "caja/cobros_comun.h"
#include "comun/terminales_prueba.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct CasoFallaTerminal
{
    std::optional<TerminalesDePrueba::Falla> falla;
    bool credencial_mala;
    std::string texto; // exact, or the beginning when `prefijo`
    bool prefijo;
    bool sin_respuesta;
    bool rechazada = false; // a refusal the service explained: it did nothing
};

// `crear(credencial_mala)` makes one create request; its answer must fail with the case's text,
// say whether the service answered and whether it refused for sure, hold only the error, and
// never show `secreto`.
inline void comprobar_fallas(TerminalesDePrueba &servicio, std::span<const CasoFallaTerminal> casos,
                             const std::function<cobros_comun::RespuestaTerminal(bool)> &crear,
                             const std::vector<std::string> &secretos)
{
    for (const CasoFallaTerminal &c : casos) {
        if (c.falla)
            servicio.fallar(TerminalesDePrueba::CREAR, *c.falla);
        const auto r = crear(c.credencial_mala);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.sin_respuesta, c.sin_respuesta) << c.texto;
        EXPECT_EQ(r.rechazada, c.rechazada) << c.texto;
        const std::string e = r.error().toStdString();
        if (c.prefijo)
            EXPECT_EQ(e.rfind(c.texto, 0), 0u) << e;
        else
            EXPECT_EQ(e, c.texto);
        EXPECT_EQ(r.datos.size(), 1u);
        for (const std::string &secreto : secretos)
            EXPECT_EQ(e.find(secreto), std::string::npos) << e;
    }
}
