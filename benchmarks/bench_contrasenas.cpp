// Cost of one employee password hash (paid at every login and every password change) and of the
// login check, which hashes once more with the stored salt.
#include "database/contrasenas.h"

#include <benchmark/benchmark.h>

static void HashDeUnaContrasena(benchmark::State &estado)
{
    for (auto _ : estado)
        benchmark::DoNotOptimize(_hash_password(QStringLiteral("contraseña de caja")));
}
BENCHMARK(HashDeUnaContrasena)->Unit(benchmark::kMillisecond);

static void VerificarUnaContrasena(benchmark::State &estado)
{
    const QString guardada = _hash_password(QStringLiteral("contraseña de caja"));
    for (auto _ : estado)
        benchmark::DoNotOptimize(
            _verificar_password(QStringLiteral("contraseña de caja"), guardada));
}
BENCHMARK(VerificarUnaContrasena)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
