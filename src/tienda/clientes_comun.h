#pragma once
// Rules of the customers screen without windows: the contact snapshot a form takes when it
// opens, what changed in it since (a phone may correct a customer meanwhile), and the country
// stored on a customer's record.

#include "database/fila.h"

#include <QList>
#include <QString>
#include <optional>

class Database;

namespace clientes {

// One field of the contact snapshot, in the store's order of contact fields.
struct DatoDeContacto
{
    QString campo;
    QString etiqueta;
    QString valor;
};
using Contacto = QList<DatoDeContacto>;

// Name, phone and address trimmed, and the phone country through pais_o_mexico.
Contacto _contacto_de(const Fila &cliente);

struct CambioDeContacto
{
    QString campo;
    QString etiqueta;
    QString antes;
    QString despues;
};
// The fields whose value differs, in field order.
QList<CambioDeContacto> cambios_de_contacto(const Contacto &antes, const Contacto &ahora);
// The warning shown when the customer was corrected while the form was open.
QString aviso_de_cambios(const QList<CambioDeContacto> &cambios);

// The country stored on the row; read again by id when the row has no such column; nothing when
// the customer is gone. Never substitutes Mexico.
std::optional<QString> pais_de_la_ficha(Database &db, const Fila &cliente);

} // namespace clientes
