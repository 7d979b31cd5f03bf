// Readers of an import report.
#include "red/bandeja/reporte.h"

#include "nucleo/numeros.h"

namespace sincronizacion::bandeja {

// The names must match those the handlers give to hecho and negado, letter by letter, since
// entries are looked up by this text.
const std::array<const char *, 11> LISTAS{"clientes_nuevos",    "clientes_ya_existian",
                                          "deudas_nuevas",      "clientes_modificados",
                                          "deudas_modificadas", "modificaciones_rechazadas",
                                          "abonos_aplicados",   "abonos_parciales",
                                          "abonos_rechazados",  "ya_importadas",
                                          "invalidas"};

// Returns copies; a missing key or a value that is not an array gives an empty vector.
std::vector<Registro> entradas(const Registro &r, const char *clave)
{
    std::vector<Registro> v;
    auto it = r.find(clave);
    if (it != r.end() && it->is_array())
        for (const Registro &e : *it)
            v.push_back(e);
    return v;
}

qsizetype cuantas(const Registro &r, const char *clave)
{
    auto it = r.find(clave);
    return it != r.end() && it->is_array() ? qsizetype(it->size()) : 0;
}

QString t(const Registro &e, const char *clave)
{
    return texto_de(e, clave);
}

double n(const Registro &e, const char *clave)
{
    return numero_de(e, clave);
}

// The debt is tested first because a debt payment's entry carries venta_id as well.
QString cuenta(const Registro &e)
{
    if (!es_nulo_en(e, "deuda_id"))
        return QStringLiteral("Deuda anterior #") + t(e, "deuda_id");
    return QStringLiteral("Venta #") + t(e, "venta_id");
}

double dinero_completo(const Registro &r)
{
    double s = 0;
    for (const Registro &e : entradas(r, "abonos_aplicados"))
        s += n(e, "monto");
    return redondear2(s);
}

// Adds what was applied, not what was handed over: 500 paid on a balance of 300 counts as 300, and
// the 200 left over stays out.
double dinero_a_medias(const Registro &r)
{
    double s = 0;
    for (const Registro &e : entradas(r, "abonos_parciales"))
        s += n(e, "monto_aplicado");
    return redondear2(s);
}

// Partial payments and ya_importadas are not counted here.
qsizetype por_revisar(const Registro &r)
{
    return cuantas(r, "abonos_rechazados") + cuantas(r, "invalidas") +
           cuantas(r, "clientes_ya_existian") + cuantas(r, "modificaciones_rechazadas");
}

// Zero takes the ending too: 0 and 2 give "s", 1 gives nothing.
QString plural(qsizetype cuantos)
{
    return cuantos == 1 ? QString() : QStringLiteral("s");
}

} // namespace sincronizacion::bandeja
