#pragma once
// The catalogue the LAN benchmarks measure against: 2,000 products of ten variants each (20,000
// articles, stock without end) written in one transaction, and a shift open; and one request of
// a device in its envelope.

#include "database/database.h"
#include "red/sincronizacion.h"

#include <httplib.h>
#include <stdexcept>
#include <vector>

inline std::vector<qint64> llenar_tienda_de_medicion(Database &db)
{
    std::vector<qint64> variantes;
    Conexion &c = *db.conn;
    c.ejecutar_script("BEGIN");
    for (int p = 1; p <= 2000; ++p) {
        c.ejecutar("INSERT INTO productos (nombre, categoria, precio_costo, precio_venta) "
                   "VALUES (?, 'Papelería', 5, 12.5)",
                   {QString("Producto %1").arg(p)});
        const qint64 pid = c.ultimo_id();
        for (int v = 0; v < 10; ++v) {
            c.ejecutar("INSERT INTO variantes (producto_id, talla, codigo, stock) "
                       "VALUES (?, ?, ?, 1000000000)",
                       {pid, QString("T%1").arg(v), QString("C%1-%2").arg(p).arg(v)});
            variantes.push_back(c.ultimo_id());
        }
    }
    c.ejecutar_script("COMMIT");
    db.abrir_turno("ana", 0.0);
    return variantes;
}

// `datos` posted to 127.0.0.1:`puerto` in an envelope under `llave`; the answer opened.
inline nlohmann::json pedir_en_sobre(int puerto, const QString &llave, const char *ruta,
                                     const nlohmann::json &datos)
{
    httplib::Client cliente("127.0.0.1", puerto);
    cliente.set_read_timeout(60, 0);
    const std::string cuerpo =
        nlohmann::json(sincronizacion::envolver_con_llave("caja_peticion", datos, llave)).dump();
    auto r = cliente.Post(ruta, cuerpo, "application/json");
    if (!r || r->status != 200)
        throw std::runtime_error("sin respuesta");
    return sincronizacion::abrir_con_llave(nlohmann::json::parse(r->body), llave);
}
