/*
 * Carries values between database variants, JSON records and text. json_de_variant and
 * variant_de_json are not exact inverses: flags come back as integers and byte arrays as text.
 * json_con_espacios starts the recursive escribir, which appends to one shared string.
 */
#include "nucleo/registro.h"
#include "nucleo/numeros.h"

#include <cmath>

std::optional<double> numero_del_texto(const QString &texto)
{
    return leer_numero(texto);
}

std::optional<qint64> entero_del_texto(const QString &texto)
{
    bool ok = false;
    // The whole text must be a decimal integer within 64 bits; "12.5" or an overflow clears `ok`
    // and gives nothing.
    const qint64 v = texto.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

Registro json_de_variant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return nullptr;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QByteArray:
        // JSON text must be UTF-8, which raw bytes may not be, hence Base64.
        return a_std(QString::fromLatin1(v.toByteArray().toBase64()));
    default:
        return a_std(v.toString());
    }
}

QVariant variant_de_json(const Registro &j)
{
    if (j.is_null())
        return QVariant();
    if (j.is_boolean())
        return QVariant(qlonglong(j.get<bool>() ? 1 : 0));
    // Must come before is_number, which is also true for integers and would turn 3 into 3.0.
    if (j.is_number_integer())
        return QVariant(qlonglong(j.get<qint64>()));
    if (j.is_number())
        return QVariant(j.get<double>());
    if (j.is_string())
        return QVariant(de_std(j.get<std::string>()));
    // Lists and objects become their compact JSON text.
    return QVariant(de_std(j.dump()));
}

namespace {
// Containers are written by hand because dump puts no space after separators on one line:
// {"a":[1,2]} comes out as {"a": [1, 2]}.
void escribir(const Registro &j, std::string &salida, bool solo_ascii)
{
    if (j.is_object()) {
        salida += '{';
        bool primero = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!primero)
                salida += ", ";
            primero = false;
            // Wrapping the key as a JSON value lets dump quote and escape it.
            salida += Registro(it.key()).dump(-1, ' ', solo_ascii);
            salida += ": ";
            escribir(it.value(), salida, solo_ascii);
        }
        salida += '}';
    } else if (j.is_array()) {
        salida += '[';
        bool primero = true;
        for (const auto &e : j) {
            if (!primero)
                salida += ", ";
            primero = false;
            escribir(e, salida, solo_ascii);
        }
        salida += ']';
    } else {
        salida += j.dump(-1, ' ', solo_ascii);
    }
}
} // namespace

std::string json_con_espacios(const Registro &j, bool solo_ascii)
{
    std::string salida;
    escribir(j, salida, solo_ascii);
    return salida;
}
